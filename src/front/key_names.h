// The one vocabulary of keys outside the system: their names and text form ("Shift+Enter"),
// the US layout (which key and Shift type which character), and the key scripts that the
// tests and the console tool type, such as "nihao{Space}" or "{Ctrl+a}x".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

namespace vk {
inline constexpr uint32_t kCapital = 0x14;
inline constexpr uint32_t kLWin = 0x5B;
inline constexpr uint32_t kLControl = 0xA2;
}  // namespace vk

// A key with the modifiers held around it.
struct KeyChord {
  uint32_t vk = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const KeyChord&) const = default;
};

// A key and whether Shift is needed for it to type a character.
struct UsKey {
  uint32_t vk = 0;
  bool shift = false;
  bool operator==(const UsKey&) const = default;
};

// What the key types on the US layout with this Shift state; 0 when it types nothing.
char usChar(uint32_t vk, bool shift);
// The key and Shift state that type c on the US layout, if any.
std::optional<UsKey> usKeyOf(char c);

// The key's name: a letter, "Kp3", a special key's name ("Esc", "PgUp"), the US character
// it types with this Shift state, or "vk<code>".
std::string keyName(uint32_t vk, bool shift = false);
// The key a name or a single US character stands for, with the Shift that character needs.
std::optional<UsKey> keyByName(std::string_view name);

// The text form of a chord, "Ctrl+Shift+A"; its key is named without Shift.
std::string formatKey(const KeyChord& chord);
// A chord from its text form: modifiers in any order, then a key name; a character's own
// Shift is not added ("Ctrl+A" is Ctrl with the A key). Nothing for an unknown name.
std::optional<KeyChord> parseKey(std::string_view text);

// One step of a key script.
struct KeyStep {
  enum class Kind { press, down, up, wait };
  Kind kind = Kind::press;
  KeyChord chord;       // press: the modifiers go down, the key is tapped, they come up
  uint64_t waitMs = 0;  // wait
  bool operator==(const KeyStep&) const = default;
};

// A script: each character is typed as on a US keyboard (with Shift where it needs it);
// {Name} presses a named key, {Shift+x}/{Ctrl+x}/{Alt+x} a chord, {Shift} taps Shift,
// {down:K}/{up:K} is one event, {+N} waits N ms. Nothing for a script that names an
// unknown key or leaves a brace open; the offending part goes to *error.
std::optional<std::vector<KeyStep>> parseKeyScript(std::string_view script,
                                                   std::string* error = nullptr);

}  // namespace kavri
