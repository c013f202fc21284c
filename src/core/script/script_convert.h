// Simplified Chinese text in Traditional script, by OpenCC's tables and in OpenCC's manner:
// the text is cut into the longest Simplified phrases the phrase table knows (the rest runs
// between them), and each piece is converted on its own, longest phrase first, then
// character by character, so that 头发 gives 頭髮 where the characters alone give 頭發.
// Taiwan's script then takes its own phrases (軟件 → 軟體) and variants (為), Hong Kong's
// its variants (户) within the same pieces. Everything else (learning, names, the model)
// stays in Simplified text: only what is shown and typed goes through here.
//
// The tables come from data/script.bin, mapped and read in place (written by
// tools/datagen/script_table.py), little-endian, every section 8-aligned:
//   header (48 bytes): "KVRSC\0\0\0", u32 version (1), u32 tables T, u32 records R,
//     u32 string bytes S, u64 file size, u64 FNV-1a 64 checksum of everything after the
//     header, 8 bytes zero;
//   T table entries {u32 first record, u32 records, u32 longest key in characters, u32 0};
//   R records {u32 key offset, u32 value offset, u16 key bytes, u16 value bytes}, each
//     table's keys unique and in UTF-8 byte order; padded to 8;
//   S bytes of UTF-8 keys and values; padded to 8.
// Loading checks the header and the table ranges; a record whose text would leave the file
// reads as empty, so a damaged file converts wrongly but never reads out of bounds.
// verifyChecksum() reads every byte (tests call it; start-up does not).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/fs_map.h"
#include "core/settings.h"

namespace kavri {

inline constexpr char kScriptFileName[] = "script.bin";

// The tables of script.bin, in the file's order.
enum class ScriptTable : uint32_t {
  stPhrases,     // Simplified phrases in Traditional characters
  stCharacters,  // Simplified characters in Traditional ones
  twPhrases,     // Traditional phrases as Taiwan writes them
  twVariants,    // Taiwan's forms of characters
  hkVariants,    // Hong Kong's forms of characters
};
inline constexpr uint32_t kScriptTableCount = 5;

class ScriptConverter {
 public:
  ScriptConverter() = default;
  ScriptConverter(ScriptConverter&&) noexcept = default;
  ScriptConverter& operator=(ScriptConverter&&) noexcept = default;

  // Maps the file; false, with the reason in why, when it cannot be read or is not sound (the
  // converter is then empty and leaves text as it is).
  bool load(const std::string& pathUtf8, std::string& why);
  // Takes the bytes of a table file held in memory (tests build small ones).
  bool loadBytes(std::string bytes, std::string& why);
  bool empty() const { return records_ == nullptr; }
  bool verifyChecksum() const;

  // The Simplified text in the script; as it is for Simplified or while nothing is loaded.
  std::string convert(std::string_view text, OutputScript script) const;

  // The value of the longest key of the table that text starts with, and that key's length
  // in bytes; a length of 0 when no key matches.
  struct Match {
    std::string_view value;
    size_t keyBytes = 0;
  };
  Match longestPrefix(ScriptTable table, std::string_view text) const;

 private:
  struct Record {
    uint32_t keyOffset;
    uint32_t valueOffset;
    uint16_t keyBytes;
    uint16_t valueBytes;
  };
  struct Range {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t longest = 0;  // characters
  };
  bool adopt(FileText file, std::string& why);
  std::string_view text(uint32_t offset, uint16_t bytes) const;
  // One piece through the chain of the script.
  void convertPiece(std::string_view piece, OutputScript script, std::string& out) const;
  // Each position of text takes the longest key of the first table that has one there.
  std::string applyTables(std::string_view text, std::initializer_list<ScriptTable> tables) const;

  FileText file_;
  Range ranges_[kScriptTableCount];
  const Record* records_ = nullptr;
  const char* strings_ = nullptr;
  uint32_t stringBytes_ = 0;
};

}  // namespace kavri
