// Hand-made script.bin tables for tests, written as tools/datagen/script_table.py writes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kavri::test {

// One table of script.bin: std::map keeps the keys in byte order, as the file wants them.
using ScriptTableMap = std::map<std::string, std::string>;

inline void putU32(std::string& b, uint32_t v) {
  // Copies the value in the host's byte order, so the bytes depend on the machine.
  b.append(reinterpret_cast<const char*>(&v), 4);
}

inline void putU64(std::string& b, uint64_t v) {
  b.append(reinterpret_cast<const char*>(&v), 8);
}

inline void padTo8(std::string& b) {
  // The outer remainder keeps an aligned length unchanged: 13 bytes gain 3 zeros, 16 gain none.
  b.append((8 - b.size() % 8) % 8, '\0');
}

inline size_t charCount(const std::string& s) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so the six bytes of 头发 count as 2.
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A table file as tools/datagen/script_table.py writes it.
inline std::string scriptTableFile(const std::vector<ScriptTableMap>& tables) {
  std::string ranges, records, strings;
  uint32_t count = 0;
  for (const ScriptTableMap& t : tables) {
    size_t longest = 0;
    for (const auto& [k, v] : t) longest = std::max(longest, charCount(k));
    // The running count is this table's first record index: after a table of four entries, the
    // next starts at 4.
    putU32(ranges, count);
    putU32(ranges, static_cast<uint32_t>(t.size()));
    putU32(ranges, static_cast<uint32_t>(longest));
    putU32(ranges, 0);
    for (const auto& [k, v] : t) {
      // Offsets count from the start of the strings block, the value directly after its key; they
      // must be taken before the append below.
      putU32(records, static_cast<uint32_t>(strings.size()));
      putU32(records, static_cast<uint32_t>(strings.size() + k.size()));
      // Lengths are cut to 16 bits, so a key or value must stay under 65536 bytes.
      const uint16_t lens[2] = {static_cast<uint16_t>(k.size()), static_cast<uint16_t>(v.size())};
      records.append(reinterpret_cast<const char*>(lens), 4);
      strings += k + v;
      ++count;
    }
  }
  // Taken before padding, so the header's figure leaves out the filler zeros.
  const uint32_t stringBytes = static_cast<uint32_t>(strings.size());
  padTo8(ranges);
  padTo8(records);
  padTo8(strings);
  const std::string body = ranges + records + strings;
  uint64_t sum = 1469598103934665603ull;
  // The sum covers the padding too; the cast stops bytes from 0x80 up being sign-extended where
  // char is signed.
  for (char c : body) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  // The explicit length keeps the trailing NULs.
  std::string file("KVRSC\0\0\0", 8);
  putU32(file, 1);
  putU32(file, static_cast<uint32_t>(tables.size()));
  putU32(file, count);
  putU32(file, stringBytes);
  // The whole file's size: the header is 8 + 4 * 4 + 3 * 8 = 48 bytes.
  putU64(file, 48 + body.size());
  putU64(file, sum);
  putU64(file, 0);
  return file + body;
}

}  // namespace kavri::test
