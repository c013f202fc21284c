/*
 * Checks the conversions between key chords, their text names, US-layout characters and key
 * scripts. Chords are formatted and parsed back, characters are mapped to keys in both directions,
 * and a script string is expanded into press, down, up and wait steps. Each test calls free
 * functions on literal values, so no state is shared and order does not matter.
 */
#include "front/key_names.h"

#include <gtest/gtest.h>

#include "front/hook_session.h"

namespace kavri {
namespace {

TEST(KeyNames, TextFormRoundTrips) {
  // After the key code the flags are Shift, Ctrl and Alt, in that order; omitted ones are false.
  const KeyChord chords[] = {
      {vk::kReturn, true},
      {'A', false, true},
      {'F', false, false, true},
      {vk::kSpace},
      {vk::kNumpad0 + 7},
      {0xBA, true},
      {0xDE},
      {vk::kLShift},
      {vk::kEscape, true, true, true},
      {0x74},
      {0xE2},
      {vk::kOemPlus, false, true},
  };
  for (const KeyChord& k : chords) {
    const std::string text = formatKey(k);
    EXPECT_EQ(parseKey(text), k) << text;
  }
}

TEST(KeyNames, TextForms) {
  EXPECT_EQ(formatKey({vk::kReturn, true}), "Shift+Enter");
  EXPECT_EQ(formatKey({'A', false, true}), "Ctrl+A");
  EXPECT_EQ(formatKey({0xBA, true}), "Shift+;");
  EXPECT_EQ(formatKey({vk::kNumpad0 + 3}), "Kp3");
  // A key without a name falls back to its decimal code: 0xE2 is 226. Parsing takes this form
  // back, but refuses vk0 and vk999.
  EXPECT_EQ(formatKey({0xE2}), "vk226");
  // A character names its key: its own Shift is not part of the chord.
  EXPECT_EQ(parseKey("Ctrl+:"), (KeyChord{0xBA, false, true}));
  EXPECT_EQ(parseKey("Alt+Ctrl+x"), (KeyChord{'X', false, true, true}));
  // Only the first plus separates; the last one is the key itself.
  EXPECT_EQ(parseKey("Ctrl++"), (KeyChord{vk::kOemPlus, false, true}));
  for (const char* bad : {"", "Shift+", "Hyper+a", "Kp10", "vk0", "vk999", "ab"})
    EXPECT_EQ(parseKey(bad), std::nullopt) << bad;
}

TEST(KeyNames, UsLayout) {
  struct Case {
    char c;
    uint32_t vk;
    bool shift;
  };
  const Case cases[] = {{'a', 'A', false},         {'Z', 'Z', true},    {'1', '1', false},
                        {'!', '1', true},          {')', '0', true},    {';', 0xBA, false},
                        {'?', 0xBF, true},         {'\'', 0xDE, false}, {'"', 0xDE, true},
                        {'|', 0xDC, true},         {'~', 0xC0, true},   {' ', vk::kSpace, false},
                        {'\n', vk::kReturn, false}};
  for (const Case& t : cases) {
    EXPECT_EQ(usChar(t.vk, t.shift), t.c) << t.c;
    EXPECT_EQ(usKeyOf(t.c), (UsKey{t.vk, t.shift})) << t.c;
  }
  // Zero means the key types no character, so Space counts only without Shift.
  EXPECT_EQ(usChar(vk::kSpace, true), 0);
  EXPECT_EQ(usChar(vk::kEscape, false), 0);
  EXPECT_EQ(usChar(0xE2, false), 0);  // the key beside left Shift is not on US keyboards
  EXPECT_EQ(usKeyOf('\x1b'), std::nullopt);
}

TEST(KeyNames, Scripts) {
  using K = KeyStep::Kind;
  const auto steps = parseKeyScript("aA{Space}{Shift}{Ctrl+a}{down:K}{up:LShift}{+250}{Kp1}");
  ASSERT_TRUE(steps.has_value());
  // A bare capital carries Shift, while the letter in {Ctrl+a} gives the same key code without it.
  // A wait has an empty chord and its number in the third member.
  const std::vector<KeyStep> want = {{K::press, {'A'}},
                                     {K::press, {'A', true}},
                                     {K::press, {vk::kSpace}},
                                     {K::press, {vk::kLShift}},
                                     {K::press, {'A', false, true}},
                                     {K::down, {'K'}},
                                     {K::up, {vk::kLShift}},
                                     {K::wait, {}, 250},
                                     {K::press, {vk::kNumpad0 + 1}}};
  EXPECT_EQ(*steps, want);
  // A braced character still needs its Shift; a chord's key does not add one.
  EXPECT_EQ(parseKeyScript("{!}")->front().chord, (KeyChord{'1', true}));
  EXPECT_EQ(parseKeyScript("{Alt+F}")->front().chord, (KeyChord{'F', false, false, true}));
  std::string bad;
  EXPECT_EQ(parseKeyScript("ni{Hyper}", &bad), std::nullopt);
  EXPECT_EQ(bad, "Hyper");
  EXPECT_EQ(parseKeyScript("ni{Space", &bad), std::nullopt);
  // An unknown name is reported without its braces, an unclosed one with its opening brace.
  EXPECT_EQ(bad, "{Space");
  EXPECT_EQ(parseKeyScript("{+x}"), std::nullopt);
}

}  // namespace
}  // namespace kavri
