// The next words after a commit (联想): a table of the likeliest followers of each word the
// language model knows, read in place from next_words.bin (made by the data generator), and
// the user's own history of what followed a word, merged into one short list.
//
// The file, little-endian, every section 4-aligned, the whole padded to 8:
//   header (48 bytes): "KVRNW\0\0\0", u32 version (1), u32 words W, u32 follower entries E,
//     u32 string bytes S, u64 file size, u64 FNV-1a 64 checksum of everything after the
//     header, 8 bytes zero;
//   W+1 u32 string offsets (the words in UTF-8 byte order, so a word is found by bisection);
//   W+1 u32: where each word's followers begin;
//   E u32 word indexes of the followers, likeliest first;
//   S bytes of word text; padded to 8.
// Loading checks the header, the sizes against the file and the ends of the index arrays;
// every read stays in bounds whatever the arrays hold. verifyChecksum() reads every byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/fs_map.h"

namespace kavri {

// Most characters a word of the table or the history has: longer suffixes are not tried.
inline constexpr size_t kMaxNextWordKeyChars = 8;

class NextWordTable {
 public:
  // false, with the reason in why, when the file cannot be read or is not sound (the table is
  // then empty).
  bool load(const std::string& pathUtf8, std::string& why);
  bool loadBytes(std::string bytes, std::string& why);
  void clear();
  bool empty() const { return words_ == 0; }
  bool verifyChecksum() const;

  uint32_t wordCount() const { return words_; }
  // The table lists the word (with followers or as one).
  bool knows(std::string_view word) const { return find(word) < words_; }
  // Its followers, likeliest first; empty when it has none.
  std::vector<std::string_view> followers(std::string_view word) const;

 private:
  bool adopt(FileText file, std::string& why);
  uint32_t find(std::string_view word) const;  // words_ when absent
  std::string_view text(uint32_t index) const;

  FileText file_;
  uint32_t words_ = 0, entries_ = 0, stringBytes_ = 0;
  const uint32_t* offsets_ = nullptr;
  const uint32_t* starts_ = nullptr;
  const uint32_t* entryIds_ = nullptr;
  const char* strings_ = nullptr;
};

// The bytes of a table file for these lists (a word, then its followers likeliest first);
// a word listed twice keeps its first list.
using NextWordLists = std::vector<std::pair<std::string, std::vector<std::string>>>;
std::string nextWordTableBytes(const NextWordLists& lists);

// What the user typed right after a word, in this session: the most often followed first, then
// the most recent. Bounded per word, so a long session stays small.
class NextWordHistory {
 public:
  void note(std::string_view word, std::string_view next);
  bool knows(std::string_view word) const { return byWord_.count(std::string(word)) != 0; }
  std::vector<std::string> followers(std::string_view word) const;
  bool empty() const { return byWord_.empty(); }

 private:
  struct Follow {
    std::string word;
    uint32_t count = 0;
    uint64_t seq = 0;  // when it was last typed, in notes
  };
  std::unordered_map<std::string, std::vector<Follow>> byWord_;
  uint64_t seq_ = 0;
};

// Most followers the history keeps for one word.
inline constexpr size_t kMaxOwnFollowers = 8;

struct NextWord {
  std::string word;
  bool own = false;  // from the user's history
};

struct NextWordList {
  std::string after;  // the word of the committed text they follow
  std::vector<NextWord> words;
};

// The last word of a committed text: its longest suffix (at most kMaxNextWordKeyChars
// characters) that the table or the history knows; empty when none.
std::string lastKnownWord(std::string_view text, const NextWordTable& table,
                          const NextWordHistory& own);
// The word a committed text starts with, as the history keeps it: its longest prefix the
// table knows, else the whole text when it is short enough to be one word; empty otherwise.
std::string firstKnownWord(std::string_view text, const NextWordTable& table);
// The next words after a committed text: the user's own first, then the table's, each once,
// at most limit.
NextWordList nextWordsAfter(std::string_view text, const NextWordTable& table,
                            const NextWordHistory& own, size_t limit);

}  // namespace kavri
