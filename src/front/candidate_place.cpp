#include "front/candidate_place.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "front/candidate_layout.h"

namespace kavri {

namespace {

// Caret reports outside this range are garbage from applications that park the caret.
constexpr long kCaretMin = -1999;
constexpr long kCaretMax = 19999;
// A text line of the usual 9-point interface font at 96 DPI, with its leading.
constexpr int kLineHeight96 = 20;

void logf(PlaceSources& src, const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  src.log(buf);
}

bool inCaretRange(PlacePoint p) {
  return p.x >= kCaretMin && p.x <= kCaretMax && p.y >= kCaretMin && p.y <= kCaretMax;
}

bool contains(const PlaceRect& r, PlacePoint p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

PlaceRect workAreaAt(PlaceSources& src, PlacePoint p) {
  PlaceRect bounds, work;
  if (!src.monitorInfo(src.monitorOfPoint(p), bounds, work)) return {};
  return work;
}

bool win32Caret(PlaceSources& src, PlacePoint& out, long& height) {
  PlaceRect rc;
  if (!src.caretRect(rc)) return false;
  if (rc.right == rc.left && rc.bottom == rc.top) return false;  // a point is no caret
  out = src.caretToScreen({rc.left, rc.bottom});
  height = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
  return inCaretRange(out);
}

// A quarter of the focused control's height above its bottom edge, a little in from
// its left edge: where single-line edit fields keep their text.
bool focusRectAnchor(PlaceSources& src, const void* fg, int dpi, PlacePoint& out) {
  const void* target = src.focusWindow();
  if (!target) target = fg;
  PlaceRect r;
  if (!src.windowRect(target, r) || r.right <= r.left || r.bottom <= r.top) return false;
  PlaceRect bounds, work;
  if (src.monitorInfo(src.monitorOfWindow(target), bounds, work)) {
    r.left = std::max(r.left, work.left);
    r.top = std::max(r.top, work.top);
    r.right = std::min(r.right, work.right);
    r.bottom = std::min(r.bottom, work.bottom);
  }
  out = {r.left + mulDiv(4, dpi, 96), r.bottom - (r.bottom - r.top) / 4};
  return true;
}

// Keeps the window on the application's monitor when a caret report points elsewhere.
PlacePoint correctMonitor(PlaceSources& src, PlacePoint anchor, int dpi) {
  const void* fg = src.foreground();
  if (!fg) return anchor;
  const MonitorId fgMon = src.monitorOfWindow(fg);
  const MonitorId ptMon = src.monitorOfPoint(anchor);
  if (!fgMon || !ptMon || fgMon == ptMon) return anchor;
  PlaceRect bounds, work;
  if (!src.monitorInfo(fgMon, bounds, work)) return anchor;
  PlaceRect fgRect;
  if (src.windowRect(fg, fgRect) && (fgRect.left < bounds.left || fgRect.right > bounds.right)) {
    return anchor;
  }
  const long margin = mulDiv(8, dpi, 96);
  anchor.x = std::max(anchor.x, work.left + margin);
  anchor.x = std::min(anchor.x, work.right - margin);
  anchor.y = std::max(anchor.y, work.top + margin);
  anchor.y = std::min(anchor.y, work.bottom - margin);
  return anchor;
}

// Steps 1 to 6 of the source order; false when none gave a point.
bool chooseAnchor(PlaceSources& src, const void* fg, int dpi, PlacePoint& p, long& height) {
  // Sources that give a point only: the line is taken to be of the usual height.
  height = defaultLineHeight(dpi);
  if (fg && src.loadThreadInfo(fg)) {
    if (win32Caret(src, p, height)) {
      logf(src, "INPUT branch=caret fg=%p pt=%ld,%ld", fg, p.x, p.y);
      return true;
    }
    if (src.caretLocator(fg, p)) {
      logf(src, "INPUT branch=UIA fg=%p pt=%ld,%ld", fg, p.x, p.y);
      return true;
    }
    PlaceRect fgRect;
    if (src.cursorPos(p) && src.windowRect(fg, fgRect) && contains(fgRect, p)) {
      logf(src, "INPUT branch=MOUSE fg=%p pt=%ld,%ld", fg, p.x, p.y);
      return true;
    }
    if (focusRectAnchor(src, fg, dpi, p)) {
      logf(src, "INPUT branch=FOCUSRECT fg=%p pt=%ld,%ld", fg, p.x, p.y);
      return true;
    }
  }
  if (src.cursorPos(p)) {
    logf(src, "INPUT branch=MOUSE-FINAL fg=%p pt=%ld,%ld", fg, p.x, p.y);
    return true;
  }
  return false;
}

}  // namespace

long defaultLineHeight(int dpi) {
  return mulDiv(kLineHeight96, dpi, 96);
}

PlacePoint finalPosition(PlacePoint anchor, int w, int h, const PlaceRect& work, int dpi,
                         long caretHeight) {
  const long margin = mulDiv(6, dpi, 96);
  PlacePoint pos;
  pos.x = anchor.x + w <= work.right ? anchor.x : work.right - w;
  pos.y = anchor.y + margin;
  // Above, the window must clear the whole line being typed, not only its baseline.
  if (pos.y + h > work.bottom) pos.y = anchor.y - caretHeight - h - margin;
  pos.y = std::max(pos.y, work.top);
  pos.x = std::max(pos.x, work.left);
  return pos;
}

Placement placeCandidate(PlaceSources& src, int w, int h, int dpi) {
  Placement out;
  const void* fg = src.foreground();
  PlaceRect work;
  if (chooseAnchor(src, fg, dpi, out.anchor, out.caretHeight)) {
    out.found = true;
    out.anchor = correctMonitor(src, out.anchor, dpi);
    work = workAreaAt(src, out.anchor);
  } else {
    logf(src, "INPUT branch=NONE fg=%p", fg);
    work = workAreaAt(src, {0, 0});
    out.anchor = {work.right - 60, work.bottom - 120};
  }
  const PlacePoint pos = finalPosition(out.anchor, w, h, work, dpi, out.caretHeight);
  out.x = pos.x;
  out.y = pos.y;
  logf(src, "PLACE pt=%ld,%ld ok=%d -> x=%ld y=%ld w=%d h=%d wa=(%ld,%ld)-(%ld,%ld)", out.anchor.x,
       out.anchor.y, out.found ? 1 : 0, out.x, out.y, w, h, work.left, work.top, work.right,
       work.bottom);
  return out;
}

}  // namespace kavri
