// The input session: the one owner of what the keys change (Chinese or English input,
// delete mode, symbol mode, the candidate page) over the engine, which owns the
// composition and its candidates. Every key event of the desktop enters through handle();
// the reply says whether the key was used, what to type, what the candidate window shows
// and what the shell must do. Nothing here calls back into the window or the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/predict/next_words.h"
#include "core/script/script_convert.h"
#include "front/candidate_layout.h"

namespace kavri {

class Engine;
class Symbols;
struct DemoRequest;

// Win32 virtual-key codes the dispatch tests.
namespace vk {
inline constexpr uint32_t kBack = 0x08;
inline constexpr uint32_t kTab = 0x09;
inline constexpr uint32_t kReturn = 0x0D;
inline constexpr uint32_t kEscape = 0x1B;
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kLeft = 0x25;
inline constexpr uint32_t kUp = 0x26;
inline constexpr uint32_t kRight = 0x27;
inline constexpr uint32_t kDown = 0x28;
inline constexpr uint32_t kDelete = 0x2E;
inline constexpr uint32_t kNumpad0 = 0x60;
inline constexpr uint32_t kNumpad9 = 0x69;
inline constexpr uint32_t kAdd = 0x6B;
inline constexpr uint32_t kSubtract = 0x6D;
inline constexpr uint32_t kLShift = 0xA0;
inline constexpr uint32_t kRShift = 0xA1;
inline constexpr uint32_t kLMenu = 0xA4;
inline constexpr uint32_t kRMenu = 0xA5;
inline constexpr uint32_t kOemPlus = 0xBB;
inline constexpr uint32_t kOemComma = 0xBC;
inline constexpr uint32_t kOemMinus = 0xBD;
inline constexpr uint32_t kOemPeriod = 0xBE;
inline constexpr uint32_t kOem4 = 0xDB;  // [ {
inline constexpr uint32_t kOem6 = 0xDD;  // ] }
inline constexpr uint32_t kOem7 = 0xDE;  // ' "
}  // namespace vk

// One key event with the keyboard state the system reported beside it, taken once at the
// edge so that the session never asks the system anything.
struct KeyEvent {
  uint32_t vk = 0;
  bool down = true;
  bool injected = false;  // kavri's own synthesized output (other programs' is typing)
  bool altDown = false;   // the system's Alt-held flag of the event
  bool shift = false;     // Shift held
  bool capsLock = false;
  bool numLock = false;
  bool modifier = false;  // Ctrl, Alt or a Windows key held
  uint64_t timeMs = 0;    // a monotonic clock in milliseconds
  // What the key types on the user's own keyboard layout with this Shift state: 0 when it
  // types nothing, or is a dead key waiting for the next one. Punctuation follows it.
  char16_t ch = 0;
};

// A window the keys go to, as the system names it; only compared, never looked into.
using TargetWindow = const void*;

enum class KeyAction { pass, swallow };

// What the candidate window does after a reply.
enum class WindowChange { none, show, hide };

struct Reply {
  KeyAction action = KeyAction::pass;
  // UTF-16 units to type into the focused application, in order. A window to hide goes
  // away before they are typed; a window to show is placed after them (at the new caret).
  WideText typed;
  WindowChange window = WindowChange::none;
  CandSnapshot view;             // what to show when window is show
  bool modeChanged = false;      // Chinese/English switched: the tray icon follows
  bool saveDue = false;          // enough commits since the last save: save the user data
  std::vector<std::string> log;  // debug lines
};

// The tap and sequence state kept between key events.
struct HookState {
  bool shiftDown = false;
  bool shiftUsed = false;  // another key went down while Shift was held
  bool shiftIsRight = false;
  uint64_t shiftTick = 0;
  bool altDown = false;
  bool altUsed = false;
  bool altSeq = false;  // access keys pass to the application while it is open
  uint64_t altSeqTick = 0;
  uint64_t altSeqTtl = 2500;
  bool lastDigit = false;  // the last passed key-down typed a digit
  uint32_t lastArrowVk = 0;
  uint64_t lastArrowTick = 0;
};

// A Shift press shorter than this (ms) with no other key is a tap.
inline constexpr uint64_t kShiftTapMaxMs = 349;
// Second press of the same arrow within this many ms enters edit mode.
inline constexpr uint64_t kDoubleArrowMaxMs = 399;
// Lifetime of an Alt sequence after an Alt tap, and after Alt with a letter or digit.
inline constexpr uint64_t kAltTapSeqMs = 1200;
inline constexpr uint64_t kAltKeySeqMs = 2500;
// Commits after which the user data is saved.
inline constexpr int32_t kCommitsPerSave = 10;

// The Chinese punctuation for the character a key types; 0 when it has none.
char16_t punctFor(char16_t ch);

// Which key table a key goes to, in the order the states take precedence.
// nextWords: the next words after a commit are listed, nothing is composed.
enum class InputMode { idle, composing, edit, radical, deleting, stroke, symbol, nextWords };

class InputSession {
 public:
  InputSession(Engine& eng, Symbols& symbols) : eng_(eng), sym_(symbols) {}
  InputSession(const InputSession&) = delete;
  InputSession& operator=(const InputSession&) = delete;

  Reply handle(const KeyEvent& ev);
  // Page turn by the mouse (click or wheel) on the candidate window.
  Reply turnPage(int delta);
  // Chinese input on or off from the tray menu; the composition stays as it is.
  Reply setChineseMode(bool on);
  // A demonstration state (main_demo.h), reached as if typed in Chinese mode; the reply
  // shows it as a key's would.
  Reply demo(const DemoRequest& request);
  // The keys now go to another window: what was composed for the old one is cancelled as
  // Esc cancels it, so that none of it lands in the new one. The same window again does
  // nothing; a state no key has typed (a demonstration) stays for the first window.
  Reply focusMoved(TargetWindow window);
  // Drops whatever is being composed in any mode and hides the window, as Esc does: the
  // keys now go somewhere kavri stands aside from.
  Reply cancelInput();
  TargetWindow targetWindow() const { return target_; }
  // Something is being composed or chosen: a composition, or symbol, stroke or delete mode,
  // or the next words after a commit.
  bool inputActive() const;
  // The next words listed after the last commit; empty when none are.
  const std::vector<Candidate>& nextWords() const { return nextWords_; }
  // What the user typed after which word in this session.
  const NextWordHistory& ownNextWords() const { return ownNext_; }

  bool chineseMode() const { return chineseMode_; }
  // The key table the next key goes to; English mode types through the idle table.
  InputMode mode() const;
  bool deleteMode() const { return deleteMode_; }
  bool symbolMode() const;
  int page() const { return layout_.page; }
  int pageCount() const { return layout_.pageCount; }
  int commitCount() const { return commitCount_; }
  const HookState& state() const { return s_; }
  // What the window shows for the current state and page.
  CandSnapshot snapshot() const;
  // The same data as plain fields, for the console tool and tests.
  CandView view() const;
  Engine& engine() { return eng_; }
  const Engine& engine() const { return eng_; }
  // The window's fonts and the screen's width, so that a page holds only what fits;
  // without it every page holds nine. Owned by the caller, outliving the session.
  void setFit(const CandFit* fit) { fit_ = fit; }
  // Maps the Traditional-script tables of the data directory, once at start-up; without
  // them candidates and typed text stay Simplified whatever the setting says.
  bool loadScript(const std::string& dataDirUtf8, std::string& why);
  // Simplified text as the setting's script writes it: what the window shows and the
  // application gets, while the engine learns and keeps the Simplified word.
  std::string inScript(std::string_view simplified) const;

 private:
  // Key tables.
  KeyAction keyUp(uint32_t key);
  KeyAction shiftKeyDown(uint32_t key);
  void noteOtherKeyDown(uint32_t key);
  KeyAction keyDown();
  KeyAction altSequenceKey();
  KeyAction byState(uint32_t key);
  KeyAction idleKey(uint32_t key);
  enum class From { top, enterRow, modifierCheck };
  KeyAction composingKey(uint32_t key, From from);
  KeyAction arrowKey(uint32_t key);
  KeyAction deleteModeKey(uint32_t key);
  KeyAction editModeKey(uint32_t key);
  KeyAction radicalKey(uint32_t key);
  KeyAction strokeKey(uint32_t key);
  KeyAction symbolKey(uint32_t key);
  KeyAction nextWordKey(uint32_t key);
  KeyAction punctOrPass(uint32_t key);
  KeyAction turnOrPunct(int delta, uint32_t punctKey);
  KeyAction turn(int delta);
  size_t digitIndex(uint32_t key) const;
  size_t pageStart() const;
  void log(const char* what, uint32_t key);

  // Output and commit sequences.
  void type(std::string_view utf8);
  // Chinese text the engine handed out, typed in the script of the setting.
  void typeText(std::string_view simplified);
  void typeChar(char16_t c);
  void countCommit();
  char16_t pairedQuote(bool isDouble);
  bool tryPunct(uint32_t vk);
  // With listNext false (a mark or a raw key follows at once) no next words are listed.
  void finishCommit(size_t index, bool listNext = true);
  void flushComposition();
  void endInputForRawKey();
  void symbolCommitAt(size_t index);
  void editAcceptAt(size_t index);
  // A commit has been typed: the history learns what followed the previous one, and with the
  // setting on (and listNext) the next words after it are listed.
  void afterCommit(std::string_view text, bool listNext = true);
  void chooseNextWord(size_t index);

  // The window: shown for the state on page 0, hidden (which ends the transient modes),
  // or turned to another page.
  void update();
  void hide();
  // The candidates as shown: the engine's own in Simplified script, else converted ones,
  // kept while the engine's list, the edit context and the script stay the same.
  const std::vector<Candidate>* shownCandidates() const;
  // The next words as shown: in the chosen script, their Simplified words kept for learning.
  const std::vector<Candidate>* shownNextWords() const;
  bool turnLayout(int delta);
  void beginReply();
  Reply finishReply(KeyAction action);
  void dropInput();

  Engine& eng_;
  Symbols& sym_;
  HookState s_;
  KeyEvent ev_;
  Layout layout_;
  bool chineseMode_ = true;
  bool deleteMode_ = false;
  int32_t commitCount_ = 0;
  bool singleQuoteOpen_ = false;  // the last single quote typed opened a pair
  bool doubleQuoteOpen_ = false;
  const CandFit* fit_ = nullptr;
  ScriptConverter script_;
  struct Shown {
    OutputScript script = OutputScript::simplified;
    std::vector<std::string> from;  // the engine's words the list was made of
    std::string prefixFrom, suffixFrom;
    std::vector<Candidate> candidates;
    std::string prefix, suffix;  // the edit context, converted
  };
  mutable Shown shown_;
  mutable std::vector<Candidate> shownNext_;  // the next words in the chosen script
  TargetWindow target_ = nullptr;             // where the keys went last
  std::vector<Candidate> nextWords_;          // listed after the last commit; cleared by hide()
  std::string nextAfter_;                     // the word of that commit they follow
  // The last word of the last commit while nothing has gone to the application since: what
  // is committed next followed it.
  std::string lastCommitWord_;
  NextWordHistory ownNext_;
  Reply reply_;
};

}  // namespace kavri
