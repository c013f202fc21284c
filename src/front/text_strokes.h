// The keystrokes that type a text: what the Win32 glue hands to SendInput in one call, so
// that the system never slips the user's own keys in between, and the marks that tell
// kavri's own synthesized keys from everyone else's.
#pragma once

#include <cstdint>
#include <vector>

#include "front/candidate_layout.h"

namespace kavri {

// One keystroke carrying a UTF-16 unit; a character beyond the BMP is two units, each
// pressed and released in turn, high surrogate first.
struct UnitStroke {
  wchar_t unit = 0;
  bool up = false;
};

std::vector<UnitStroke> unitStrokes(const WideText& units);

// The extra information of every key kavri synthesizes: its hook passes these at once
// and treats every other synthesized key (an on-screen keyboard's) as typing.
inline constexpr uint64_t kOwnInputMark = 0x6B617672;  // "kavr"
// A key that only tests whether the hook is still called; the hook swallows it.
inline constexpr uint64_t kHookProbeMark = 0x6B617670;  // "kavp"

}  // namespace kavri
