// Small UTF-8 and text helpers shared by the dictionary, the engine and the tools.
// Everything works on UTF-8 byte strings; positions and lengths are bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

// Byte length announced by a UTF-8 lead byte (1 for ASCII, continuation or invalid bytes).
inline int utf8Len(unsigned char leadByte) {
  if (leadByte < 0x80) return 1;
  if ((leadByte & 0xE0) == 0xC0) return 2;
  if ((leadByte & 0xF0) == 0xE0) return 3;
  if ((leadByte & 0xF8) == 0xF0) return 4;
  return 1;
}
// Number of characters, stepping by utf8Len; a truncated last character still counts.
inline size_t utf8Chars(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();
       i += static_cast<size_t>(utf8Len(static_cast<unsigned char>(s[i]))))
    ++count;
  return count;
}
// Syllables of a reading, which separates them by single spaces ("zhong guo": 2, "": 0).
inline size_t syllableCount(std::string_view pinyin) {
  if (pinyin.empty()) return 0;
  return static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), ' ')) + 1;
}
// utf8Chars(word) == 1 without walking the word: its lead byte's length covers all of it.
// Asked of nearly every word matched: the sizes no lead byte can cover are told first (an
// empty word wraps round to a large size).
inline bool isSingleChar(std::string_view word) {
  if (word.size() - 1 > 3) return false;
  return static_cast<size_t>(utf8Len(static_cast<unsigned char>(word[0]))) >= word.size();
}
// Pieces between occurrences of sep, empty pieces kept; an empty s gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep);
// s without leading and trailing space, tab, CR and LF.
std::string trimWs(const std::string& s);
// The first k characters of s (clipped to the end of s).
std::string firstChars(const std::string& s, size_t k);
// The last k characters of s (the whole string when it has fewer).
std::string lastChars(const std::string& s, size_t k);
// A file-system path from UTF-8 text, so that non-ASCII directories work on every platform.
std::filesystem::path pathFromUtf8(const std::string& utf8);
// Leading decimal digits after optional blanks and '+'; 0 if none; saturates instead of
// wrapping so a corrupt number cannot turn into a small or huge unrelated value.
uint64_t parseUnsigned(std::string_view s);
// The bytes of c packed into an integer when c is exactly one character by its lead byte
// (the lead byte fixes the length, so equal codes mean equal strings); false otherwise.
inline bool packChar(std::string_view c, uint32_t& code) {
  if (c.empty() || c.size() != static_cast<size_t>(utf8Len(static_cast<unsigned char>(c[0]))))
    return false;
  code = 0;
  for (char b : c) code = (code << 8) | static_cast<unsigned char>(b);
  return true;
}
// Splits line at tabs into cols (views into line), keeping empty fields; returns how many
// fields the line has, which may be more than cols holds (the rest are only counted).
template <size_t N>
size_t splitTabs(std::string_view line, std::string_view (&cols)[N]) {
  // Fields are short: a plain scan beats a library search call per field.
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '\t') continue;
    if (count < N) cols[count] = line.substr(start, i - start);
    ++count;
    start = i + 1;
  }
  return count;
}
// What a file holds, read in binary (a file cut short gives what was read); false when it
// cannot be opened.
bool readAvailable(const std::string& path, std::string& data);
// How many lines forEachLine gives for text: one per line end, and one for a last line
// without an end.
inline size_t lineCount(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}
// Calls f with each line of text, without its line end ("\n", "\r\n").
template <typename F>
void forEachLine(std::string_view text, F f) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
  }
}

}  // namespace kavri
