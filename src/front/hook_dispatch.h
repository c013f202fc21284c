// Key dispatch of the keyboard front end: decides for every key press of the desktop
// whether it drives the input method (and is swallowed) or reaches the application.
// Works on an abstract key event so that whole typing sessions run without Windows.
#pragma once

#include <cstdint>

#include "front/hook_output.h"

namespace kavri {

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

struct KeyEvent {
  uint32_t vk = 0;
  bool down = true;
  bool injected = false;  // synthesized input, our own output among it
  bool altDown = false;   // the system's Alt-held flag of the event
};

enum class KeyAction { pass, swallow };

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

class KeyDispatch {
 public:
  explicit KeyDispatch(FrontEnd& fe) : fe_(fe) {}
  KeyAction handle(const KeyEvent& ev);
  const HookState& state() const { return s_; }

 private:
  KeyAction keyUp(uint32_t key);
  KeyAction shiftKeyDown(uint32_t key);
  void noteOtherKeyDown(uint32_t key);
  KeyAction keyDown(const KeyEvent& ev);
  KeyAction altSequenceKey(const KeyEvent& ev);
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
  KeyAction punctOrPass(uint32_t key);
  KeyAction turnOrPunct(int delta, uint32_t punctKey);
  KeyAction turn(int delta);
  size_t digitIndex(uint32_t key) const;
  size_t pageStart() const;
  void log(const char* what, uint32_t key);

  FrontEnd& fe_;
  HookState s_;
};

}  // namespace kavri
