// Text output of the keyboard front end: the Chinese punctuation table, the commit
// sequences the key dispatch runs (commit a candidate, flush the composition, commit a
// symbol, accept an edit-mode word) and the periodic save of the user data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "front/candidate_layout.h"

namespace kavri {

// The application record shared by the front end, the candidate window and the tray.
struct App {
  bool chineseMode = true;  // Chinese input on; a Shift tap or the tray menu toggles it
  bool deleteMode = false;  // the next digit deletes a learned candidate
  std::wstring userDir;
  std::wstring dataDir;
  int32_t commitCount = 0;  // counted commits since the user data was last saved
};
extern App g_app;

// Everything the key dispatch does outside the engine and symbol mode: the window,
// typing into the focused application, the tray, the keyboard state and the clock.
// Win32 implements it over the real window and SendInput; tests record the calls.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Types UTF-16 units into the focused application, one press and release per unit.
  virtual void typeUnits(const WideText& units) = 0;
  virtual void candUpdate() = 0;
  // Hides the window; also ends symbol mode, stroke mode, the radical filter and delete mode.
  virtual void candHide() = 0;
  virtual bool candTurnPage(int delta) = 0;
  virtual int candPage() const = 0;
  virtual int candPageCount() const = 0;
  virtual void updateTrayTip() = 0;
  virtual bool shiftHeld() const = 0;
  virtual bool capsLockOn() const = 0;
  virtual bool numLockOn() const = 0;
  // Ctrl, Alt or a Windows key held.
  virtual bool modifierHeld() const = 0;
  virtual uint64_t nowMs() const = 0;
  virtual void debugLog(const std::string& line) = 0;
};

// Commits after which the user data is written.
inline constexpr int32_t kCommitsPerSave = 10;

// The Chinese punctuation for a key code with or without Shift; 0 when the key has none.
char16_t punctFor(uint32_t vk, bool shift);

// Types UTF-8 text; nothing for an empty text.
void sendTextUtf8(FrontEnd& fe, std::string_view text);

// Counts a commit and saves the user data at every tenth.
void countCommit();

// Punctuation for `vk` with the current Shift state: commits what is pending, types the
// mark and returns true; false (and no effect at all) for a key without one. A period
// right after a typed digit stays ASCII; `lastDigit` is the dispatch's digit memory.
bool tryPunct(FrontEnd& fe, uint32_t vk, bool& lastDigit);

void finishCommit(FrontEnd& fe, size_t index);
void flushComposition(FrontEnd& fe);
void endInputForRawKey(FrontEnd& fe);
void symbolCommitAt(FrontEnd& fe, size_t index);
void editAccept(FrontEnd& fe, size_t index);

}  // namespace kavri
