#include "front/key_names.h"

#include <array>
#include <charconv>

#include "front/hook_session.h"

namespace kavri {

namespace {

struct UsChar {
  char c;
  uint32_t vk;
  bool shift;
};

// The US layout beyond the letters: digits, the OEM keys and the whitespace keys.
constexpr std::array<UsChar, 45> kUsChars{{
    {'0', 0x30, false},       {')', 0x30, true},          {'1', 0x31, false},
    {'!', 0x31, true},        {'2', 0x32, false},         {'@', 0x32, true},
    {'3', 0x33, false},       {'#', 0x33, true},          {'4', 0x34, false},
    {'$', 0x34, true},        {'5', 0x35, false},         {'%', 0x35, true},
    {'6', 0x36, false},       {'^', 0x36, true},          {'7', 0x37, false},
    {'&', 0x37, true},        {'8', 0x38, false},         {'*', 0x38, true},
    {'9', 0x39, false},       {'(', 0x39, true},          {';', 0xBA, false},
    {':', 0xBA, true},        {'=', 0xBB, false},         {'+', 0xBB, true},
    {',', 0xBC, false},       {'<', 0xBC, true},          {'-', 0xBD, false},
    {'_', 0xBD, true},        {'.', 0xBE, false},         {'>', 0xBE, true},
    {'/', 0xBF, false},       {'?', 0xBF, true},          {'`', 0xC0, false},
    {'~', 0xC0, true},        {'[', 0xDB, false},         {'{', 0xDB, true},
    {'\\', 0xDC, false},      {'|', 0xDC, true},          {']', 0xDD, false},
    {'}', 0xDD, true},        {'\'', 0xDE, false},        {'"', 0xDE, true},
    {' ', vk::kSpace, false}, {'\n', vk::kReturn, false}, {'\t', vk::kTab, false},
}};

struct NamedKey {
  std::string_view name;
  uint32_t vk;
};

constexpr std::array<NamedKey, 23> kNames{{
    {"Esc", vk::kEscape},
    {"Enter", vk::kReturn},
    {"Space", vk::kSpace},
    {"Tab", vk::kTab},
    {"Back", vk::kBack},
    {"Del", vk::kDelete},
    {"Up", vk::kUp},
    {"Down", vk::kDown},
    {"Left", vk::kLeft},
    {"Right", vk::kRight},
    {"PgUp", 0x21},
    {"PgDn", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"KpAdd", vk::kAdd},
    {"KpSub", vk::kSubtract},
    {"LShift", vk::kLShift},
    {"RShift", vk::kRShift},
    {"Alt", vk::kLMenu},
    {"Ctrl", vk::kLControl},
    {"Win", vk::kLWin},
    {"Caps", vk::kCapital},
    {"F5", 0x74},
}};

bool isLetterKey(uint32_t key) {
  return key >= 'A' && key <= 'Z';
}

std::optional<uint32_t> numberAfter(std::string_view text, std::string_view prefix) {
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return {};
  uint32_t n = 0;
  const char* first = text.data() + prefix.size();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last) return {};
  return n;
}

bool stripPrefix(std::string_view& text, std::string_view prefix) {
  // A modifier needs a key after it: "Shift+" alone is no chord.
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

char usChar(uint32_t key, bool shift) {
  if (isLetterKey(key)) return static_cast<char>(shift ? key : key + 0x20);
  for (const UsChar& u : kUsChars)
    if (u.vk == key && u.shift == shift) return u.c;
  return 0;
}

std::optional<UsKey> usKeyOf(char c) {
  if (c >= 'a' && c <= 'z') return UsKey{static_cast<uint32_t>(c - 0x20), false};
  if (c >= 'A' && c <= 'Z') return UsKey{static_cast<uint32_t>(c), true};
  for (const UsChar& u : kUsChars)
    if (u.c == c) return UsKey{u.vk, u.shift};
  return {};
}

std::string keyName(uint32_t key, bool shift) {
  if (isLetterKey(key)) return std::string(1, static_cast<char>(key));
  if (key >= vk::kNumpad0 && key <= vk::kNumpad9) return "Kp" + std::to_string(key - vk::kNumpad0);
  for (const NamedKey& n : kNames)
    if (n.vk == key) return std::string(n.name);
  if (const char c = usChar(key, shift); c != 0) return std::string(1, c);
  return "vk" + std::to_string(key);
}

std::optional<UsKey> keyByName(std::string_view name) {
  if (name.size() == 1) return usKeyOf(name[0]);
  if (const auto d = numberAfter(name, "Kp"); d && *d <= 9 && name.size() == 3)
    return UsKey{vk::kNumpad0 + *d, false};
  for (const NamedKey& n : kNames)
    if (n.name == name) return UsKey{n.vk, false};
  if (const auto code = numberAfter(name, "vk"); code && *code > 0 && *code < 0x100)
    return UsKey{*code, false};
  return {};
}

std::string formatKey(const KeyChord& chord) {
  std::string text;
  if (chord.shift) text += "Shift+";
  if (chord.ctrl) text += "Ctrl+";
  if (chord.alt) text += "Alt+";
  return text + keyName(chord.vk);
}

std::optional<KeyChord> parseKey(std::string_view text) {
  KeyChord chord;
  for (;;) {
    if (stripPrefix(text, "Shift+")) {
      chord.shift = true;
    } else if (stripPrefix(text, "Ctrl+")) {
      chord.ctrl = true;
    } else if (stripPrefix(text, "Alt+")) {
      chord.alt = true;
    } else {
      break;
    }
  }
  const auto key = keyByName(text);
  if (!key) return {};
  chord.vk = key->vk;
  return chord;
}

namespace {

// One {token} of a script, its braces removed.
std::optional<KeyStep> tokenStep(std::string_view t) {
  KeyStep step;
  if (!t.empty() && t[0] == '+') {
    const auto ms = numberAfter(t, "+");
    if (!ms) return {};
    step.kind = KeyStep::Kind::wait;
    step.waitMs = *ms;
    return step;
  }
  const bool down = t.substr(0, 5) == "down:";
  const bool up = t.substr(0, 3) == "up:";
  if (down || up) {
    const auto key = keyByName(t.substr(down ? 5 : 3));
    if (!key) return {};
    step.kind = down ? KeyStep::Kind::down : KeyStep::Kind::up;
    step.chord.vk = key->vk;
    return step;
  }
  if (t == "Shift") {
    step.chord.vk = vk::kLShift;
    return step;
  }
  // A name alone is pressed with the Shift its character needs; a chord names its key.
  if (const auto key = keyByName(t)) {
    step.chord = KeyChord{key->vk, key->shift};
    return step;
  }
  const auto chord = parseKey(t);
  if (!chord) return {};
  step.chord = *chord;
  return step;
}

}  // namespace

std::optional<std::vector<KeyStep>> parseKeyScript(std::string_view script, std::string* error) {
  std::vector<KeyStep> steps;
  const auto fail = [&](std::string_view part) -> std::optional<std::vector<KeyStep>> {
    if (error) *error = std::string(part);
    return {};
  };
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      const auto key = usKeyOf(script[i]);
      if (!key) return fail(script.substr(i, 1));
      steps.push_back(KeyStep{KeyStep::Kind::press, KeyChord{key->vk, key->shift}});
      continue;
    }
    const size_t end = script.find('}', i + 1);
    if (end == std::string_view::npos) return fail(script.substr(i));
    const std::string_view token = script.substr(i + 1, end - i - 1);
    const auto step = tokenStep(token);
    if (!step) return fail(token);
    steps.push_back(*step);
    i = end;
  }
  return steps;
}

}  // namespace kavri
