// Where the candidate window goes: the anchor point from the best source available
// (Win32 caret, caret locator, pointer over the active window, focused control, pointer
// anywhere, fixed corner), the pull onto the active window's monitor, and the final
// position below (or above) the caret inside the work area. The window system sits
// behind PlaceSources so the arithmetic runs and is tested anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace kavri {

struct PlacePoint {
  long x = 0;
  long y = 0;
};

struct PlaceRect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};

// A monitor handle as the window system gives it; 0 means none.
using MonitorId = std::uintptr_t;

// Answers of the window system, asked lazily and in the order of the sources.
class PlaceSources {
 public:
  virtual ~PlaceSources() = default;
  virtual const void* foreground() = 0;  // the foreground window, null when none
  // The GUI thread information of fg's thread; false when the thread is unknown or
  // the call fails. The caret and focus answers below refer to this call.
  virtual bool loadThreadInfo(const void* fg) = 0;
  // The caret rectangle in its window's client coordinates; false when no caret window.
  virtual bool caretRect(PlaceRect& client) = 0;
  virtual PlacePoint caretToScreen(PlacePoint client) = 0;
  virtual bool caretLocator(const void* fg, PlacePoint& out) = 0;
  virtual bool cursorPos(PlacePoint& out) = 0;
  virtual bool windowRect(const void* window, PlaceRect& out) = 0;
  virtual const void* focusWindow() = 0;  // the thread's focus window, may be null
  virtual MonitorId monitorOfWindow(const void* window) = 0;
  virtual MonitorId monitorOfPoint(PlacePoint p) = 0;
  virtual bool monitorInfo(MonitorId monitor, PlaceRect& bounds, PlaceRect& work) = 0;
  virtual void log(const std::string& line) = 0;
};

struct Placement {
  PlacePoint anchor;     // the bottom left of the caret
  long caretHeight = 0;  // how far the caret's line reaches above the anchor
  bool found = false;    // false only for the fixed corner
  long x = 0;
  long y = 0;
};

// Chooses the anchor and the window's top-left corner for a window of w x h pixels,
// margins scaled to dpi. Logs one line for the branch taken and one for the result.
Placement placeCandidate(PlaceSources& src, int w, int h, int dpi);

// Final step alone: below the anchor, else above the caret line that reaches caretHeight
// pixels above the anchor, inside `work`.
PlacePoint finalPosition(PlacePoint anchor, int w, int h, const PlaceRect& work, int dpi,
                         long caretHeight = 0);

// The height of a text line at dpi, for anchors that come as a point without a caret.
long defaultLineHeight(int dpi);

}  // namespace kavri
