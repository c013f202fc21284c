/*
 * Checks the UTF-8 and UTF-16 conversions both ways: the lenient functions put U+FFFD in place of
 * bad input, and the strict one has to round-trip.
 */
#include "core/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

TEST(Utf, Utf8ToUtf16ReplacesEachMalformedByte) {
  EXPECT_EQ(utf16FromUtf8(""), L"");
  EXPECT_EQ(utf16FromUtf8("a中"), L"a中");
  const std::wstring pair = utf16FromUtf8("\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0], static_cast<wchar_t>(0xD83D));
  EXPECT_EQ(pair[1], static_cast<wchar_t>(0xDE00));
  // FF starts no sequence and E4 B8 is a three-byte character cut short, so three bad bytes give
  // three U+FFFD.
  EXPECT_EQ(utf16FromUtf8("a\xFF\xE4\xB8"), (std::wstring{L'a', 0xFFFD, 0xFFFD, 0xFFFD}));
  // These bytes would encode the surrogate U+D800, which UTF-8 forbids.
  EXPECT_EQ(utf16FromUtf8("\xED\xA0\x80"), (std::wstring{0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(Utf, Utf16ToUtf8) {
  struct Case {
    std::wstring units;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"a中", "a中"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83D, L'x'}, "\xEF\xBF\xBDx"},  // high surrogate without its pair
      {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{0xD83D}, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8FromUtf16(c.units), c.utf8);
}

TEST(Utf, RoundTripOverEveryPlane) {
  // The first and last code point of each encoded length, one to four bytes.
  for (unsigned cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    appendUtf8(s, static_cast<char32_t>(cp));
    EXPECT_TRUE(isValidUtf8(s)) << cp;
    std::wstring w;
    ASSERT_TRUE(utf8ToUtf16Strict(s, w)) << cp;
    EXPECT_EQ(utf8FromUtf16(w), s) << cp;
  }
  // C0 AF is an overlong form of '/'.
  EXPECT_FALSE(isValidUtf8("ok\xC0\xAF"));
}

}  // namespace
}  // namespace kavri
