// Conversions between UTF-8, UTF-16 and code points, shared by the front end (which talks
// UTF-16 to Windows) and the tools. UTF-16 text is held in std::wstring whatever the width
// of wchar_t, one code unit per element.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavri {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the UTF-8 sequence at s[i] into cp and returns its length; 0 when it is malformed,
// truncated, overlong, a surrogate or beyond U+10FFFF (cp is then unspecified).
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp);
// Whole of s is well-formed UTF-8.
bool isValidUtf8(std::string_view s);

void appendUtf8(std::string& out, char32_t cp);
void appendUtf16(std::wstring& out, char32_t cp);

// Each malformed byte becomes U+FFFD, so text from anywhere can be shown.
std::wstring utf16FromUtf8(std::string_view utf8);
// False, with out empty, when bytes are not well-formed UTF-8 (so the caller can try another
// encoding).
bool utf8ToUtf16Strict(std::string_view bytes, std::wstring& out);
// Unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::wstring_view units);

// Text of a file as UTF-8: UTF-8 (a byte-order mark dropped) or UTF-16 little- or big-endian
// with its byte-order mark, as Windows editors save "Unicode" text. False, with text empty,
// when the bytes are neither.
bool decodeTextFile(std::string_view bytes, std::string& text);

}  // namespace kavri
