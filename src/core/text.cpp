/*
 * Stateless helpers that cut, trim and count within UTF-8 byte strings, parse numbers and read
 * whole files. The character functions look only at lead and continuation bytes and never reject
 * malformed text, so results are clipped to the string instead of failing.
 */
#include "core/text.h"

#include <fstream>
#include <system_error>

namespace kavri {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != sep) continue;
    out.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  // Runs even when s ends in sep, so "a," split at a comma gives "a" and an empty piece.
  out.push_back(s.substr(start));
  return out;
}

std::string trimWs(const std::string& s) {
  auto isWs = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = s.size();
  while (b < e && isWs(s[b])) ++b;
  while (e > b && isWs(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Steps by the length each lead byte announces; a stray continuation byte counts as one character.
std::string firstChars(const std::string& s, size_t k) {
  size_t pos = 0;
  for (size_t n = 0; n < k && pos < s.size(); ++n) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    size_t len = 1;
    if (b >= 0xC0 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF7) {
      len = 4;
    }
    pos += len;
  }
  // A truncated last character can carry pos past the end.
  return s.substr(0, pos < s.size() ? pos : s.size());
}

// Walks back over continuation bytes (10xxxxxx) to each lead byte, so no character is cut in half.
std::string lastChars(const std::string& s, size_t k) {
  size_t pos = s.size();
  for (size_t n = 0; n < k && pos > 0; ++n) {
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  }
  return s.substr(pos);
}

std::filesystem::path pathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

uint64_t parseUnsigned(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    // Tested before multiplying, as the product itself could wrap. After 1844674407370955161 a
    // digit 5 still fits exactly, while a 6 saturates.
    if (v > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    v = v * 10 + digit;
  }
  return v;
}

bool readAvailable(const std::string& path, std::string& data) {
  std::filesystem::path p = pathFromUtf8(path);
  std::ifstream in(p, std::ios::binary);
  // data keeps its old content when the file cannot be opened.
  if (!in) return false;
  data.clear();
  // Sized up front so that a large list is not copied as the string grows; the size is only
  // a hint, the loop reads whatever the file holds.
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  if (!ec) data.reserve(static_cast<size_t>(size));
  char buf[1 << 16];
  // The last, short read fails yet has delivered bytes, so gcount decides whether there is still
  // something to append.
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    data.append(buf, static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace kavri
