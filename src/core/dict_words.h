// The system word list in compact form: the file text is kept as read and each word is one
// small row of offsets into it, with the folded lookup keys in one shared buffer. Loading
// allocates nothing per line, and the list is never changed once loaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/pinyin.h"

namespace kavri {

// A read-only look at one word of either list; valid while its list is unchanged.
struct WordView {
  std::string_view word;
  std::string_view pinyin;
  uint32_t freq = 0;
  uint8_t type = kTypeWord;
  uint8_t cat = 0;
  int64_t lastUsed = 0;

  static WordView of(const Entry& e) {
    return {e.word, e.pinyin, e.freq, e.type, e.cat, e.lastUsed};
  }
  Entry toEntry() const {
    return {std::string(word), std::string(pinyin), freq, type, lastUsed, cat};
  }
};

// Parses one dictionary line (word, pinyin, freq and optionally lastUsed, type, cat, tab-
// separated; a line end may remain); false for lines the reader skips. The views point
// into line.
bool parseWordLine(std::string_view line, bool isUser, WordView& out);

// Appends the folded key of a pinyin text (its syllables normalized, spaces dropped).
void appendKey(std::string& key, std::string_view pinyin, const FuzzyOptions& fuzzy);

class SystemWords {
 public:
  // Takes the text of a dictionary file; sorted by key, equal keys by freq descending.
  void load(std::string text, const FuzzyOptions& fuzzy);
  // Adds one word in its place in the order (after its equals): for small hand-made lists.
  void add(std::string_view word, std::string_view pinyin, uint32_t freq, uint8_t type = kTypeWord,
           int64_t lastUsed = 0, uint8_t cat = 0);
  void clear();

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  std::string_view keyAt(size_t i) const {
    const Row& r = rows_[i];
    return std::string_view(keys_).substr(r.key, r.keyLen);
  }
  WordView at(size_t i) const {
    const Row& r = rows_[i];
    std::string_view text(text_);
    return {text.substr(r.word, r.pinyin - 1 - r.word),
            text.substr(r.pinyin, r.end - r.pinyin),
            r.freq,
            r.type,
            r.cat,
            r.extra == 0 ? 0 : lastUsed_[r.extra - 1]};
  }
  // The first row whose key is not less than key.
  size_t lowerBound(std::string_view key) const;

 private:
  struct Row {
    uint32_t word;    // offset of the word in text_; the pinyin follows after one tab
    uint32_t pinyin;  // offset of the pinyin
    uint32_t end;     // end of the pinyin
    uint32_t key;     // offset of the folded key in keys_
    uint32_t keyLen;
    uint32_t freq;
    uint32_t extra;  // 1 + index into lastUsed_, 0 when never used (the usual case)
    uint8_t type;
    uint8_t cat;
  };
  bool addRow(const WordView& w, uint32_t wordOffset, const FuzzyOptions& fuzzy);
  bool rowLess(const Row& a, const Row& b) const;

  std::string text_;
  std::string keys_;
  std::vector<Row> rows_;
  std::vector<int64_t> lastUsed_;
};

}  // namespace kavri
