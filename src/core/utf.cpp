/*
 * Converts between UTF-8 and UTF-16 by way of single code points, and turns the bytes of a text
 * file into UTF-8. decodeUtf8 is the one strict decoder the UTF-8 readers share; they differ in
 * how they treat its 0 result, either putting in kReplacementChar or giving up. Wide strings hold
 * UTF-16 units whatever the width of wchar_t.
 */
#include "core/utf.h"

namespace kavri {

namespace {

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

bool isHighSurrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

// Returns the bytes used, or 0 for a malformed sequence, when cp may already be overwritten. i
// must be below s.size(). E4 B8 AD starts with 4 from the lead byte, becomes 0x138 and then
// 0x4E2D.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t len = 0;
  // The allowed range of the second byte rules out overlong forms, surrogates and code
  // points beyond U+10FFFF without decoding first.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    // ED A0 would begin the surrogates at U+D800.
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The length test comes first, since b(1) may lie beyond the end.
  if (i + len > s.size() || b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 1; k < len; ++k) {
    if (!isContinuation(b(k))) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  return len;
}

bool isValidUtf8(std::string_view s) {
  char32_t cp = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = decodeUtf8(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Does not check cp: a surrogate would be written as three bytes, so callers replace those
// beforehand.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendUtf16(std::wstring& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
    return;
  }
  // U+1F600 leaves 0xF600 here, whose upper bits give D83D and lower ten bits DE00.
  cp -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
}

std::wstring utf16FromUtf8(std::string_view utf8) {
  std::wstring out;
  // Enough for any input: no byte yields more than one unit, and a four-byte character yields two.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(utf8, i, cp);
    appendUtf16(out, len == 0 ? kReplacementChar : cp);
    // Skips just one byte after an error, so a valid character right behind a broken one is kept:
    // E4 41 gives a replacement and then "A".
    i += len == 0 ? 1 : len;
  }
  return out;
}

bool utf8ToUtf16Strict(std::string_view bytes, std::wstring& out) {
  out.clear();
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(bytes, i, cp);
    if (len == 0) {
      // Drops what was converted so far, so a failure never hands back partial text.
      out.clear();
      return false;
    }
    appendUtf16(out, cp);
    i += len;
  }
  return true;
}

std::string utf8FromUtf16(std::wstring_view units) {
  std::string out;
  // A unit needs at most three bytes; a surrogate pair takes four for its two units.
  out.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    // The mask keeps 16 bits where wchar_t is wider or signed.
    const auto u = static_cast<char32_t>(units[i]) & 0xFFFF;
    if (isHighSurrogate(u) && i + 1 < units.size()) {
      const auto lo = static_cast<char32_t>(units[i + 1]) & 0xFFFF;
      if (isLowSurrogate(lo)) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        // Steps over the low half, which the loop would otherwise meet as a lone surrogate.
        ++i;
        continue;
      }
    }
    appendUtf8(out, isHighSurrogate(u) || isLowSurrogate(u) ? kReplacementChar : u);
  }
  return out;
}

namespace {

std::string utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::wstring units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 2D 4E are 0x4E2D in little-endian order and 0x2D4E in big-endian.
    units.push_back(static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  // An odd last byte is half a unit: the file was cut.
  if (bytes.size() % 2 != 0) units.push_back(static_cast<wchar_t>(kReplacementChar));
  return utf8FromUtf16(units);
}

}  // namespace

// A byte order mark selects the encoding and is not copied to text. Without one the bytes must be
// valid UTF-8, else the result is false and text stays empty. The UTF-16 branch always succeeds,
// with replacements for broken units.
bool decodeTextFile(std::string_view bytes, std::string& text) {
  text.clear();
  if (bytes.starts_with("\xEF\xBB\xBF"))
    bytes.remove_prefix(3);
  else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    text = utf16BytesToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    return true;
  }
  if (!isValidUtf8(bytes)) return false;
  text.assign(bytes);
  return true;
}

}  // namespace kavri
