// The system word list in compact form: the file text is kept as read and each word is one
// small row of offsets into it, with the folded lookup keys in one shared buffer. Loading
// allocates nothing per line, and the list is never changed once loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bulk_alloc.h"
#include "core/content_stamp.h"
#include "core/entry.h"
#include "core/fs_map.h"
#include "core/pinyin.h"
#include "core/table_image.h"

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

// Writes the folded key of a pinyin text (its syllables normalized, spaces dropped) to d,
// which has room for pinyin.size() bytes; returns its length.
size_t writeKey(char* d, std::string_view pinyin, const FuzzyOptions& fuzzy);
// The same, appended to key.
void appendKey(std::string& key, std::string_view pinyin, const FuzzyOptions& fuzzy);

// Freq sums per syllable as written (before normalizing) over the pinyin of many words,
// for the syllable statistics: a syllable of up to seven bytes is kept as a packed integer
// in a small open-addressing table, anything else aside. Sums saturate, so they come out
// the same however the words are grouped or ordered.
class SyllableSums {
 public:
  // Adds freq to each space-separated syllable of pinyin.
  void add(std::string_view pinyin, uint32_t freq);
  void merge(const SyllableSums& other);
  void clear();
  // Calls f(syllable, sum) for each syllable seen, in no particular order.
  template <typename F>
  void forEach(F f) const {
    std::string raw;
    for (const auto& [packed, sum] : slots_) {
      if (packed == 0) continue;
      raw.clear();
      size_t len = static_cast<size_t>(packed & 0xFF);
      for (size_t b = 0; b < len; ++b) raw += static_cast<char>(packed >> (56 - 8 * b));
      f(std::string_view(raw), sum);
    }
    for (const auto& [syl, sum] : rest_) f(std::string_view(syl), sum);
  }

 private:
  static constexpr size_t kSlots = 1024;  // distinct syllables, kept at most half full
  void addOne(std::string_view raw, uint32_t freq);
  void addPacked(uint64_t packed, uint32_t freq, std::string_view raw);

  std::vector<std::pair<uint64_t, uint32_t>> slots_;
  size_t used_ = 0;
  std::unordered_map<std::string, uint32_t> rest_;
};

class SystemWords {
 public:
  // Takes the text of a dictionary file; sorted by key, equal keys by freq descending.
  void load(FileText text, const FuzzyOptions& fuzzy);
  // Adds one word in its place in the order (after its equals): for small hand-made lists.
  void add(std::string_view word, std::string_view pinyin, uint32_t freq, uint8_t type = kTypeWord,
           int64_t lastUsed = 0, uint8_t cat = 0);
  void clear();
  // Adds the list's tables to an image as its sections: rows, keys and indexes as they stand.
  void addTo(TableImageWriter& image) const;
  // Takes the list from an image made from text (the caller has checked that it was): the
  // rows, keys and indexes are read in place, nothing is parsed or sorted. False, with the
  // reason in why, the list empty and text left as it was, when a section is missing or
  // mis-sized.
  bool loadImage(FileText&& text, const TableImage& image, std::string& why);

  size_t size() const { return rowCount_; }
  bool empty() const { return rowCount_ == 0; }
  // Changes whenever the list does.
  uint64_t stamp() const { return stamp_.value(); }
  std::string_view keyAt(size_t i) const { return keyOfRow(rowData_[i]); }
  uint8_t typeAt(size_t i) const { return rowData_[i].type; }
  // at(i).lastUsed without the rest: only a row with more than a freq can have a date.
  int64_t lastUsedAt(size_t i) const {
    const Row& r = rowData_[i];
    return r.rare == 0 ? 0 : rareData_[r.rare - 1].lastUsed;
  }
  // Every row lies inside the text it was made from: its views are taken without the checks
  // of substr, on the path of every word matched.
  WordView at(size_t i) const {
    const Row& r = rowData_[i];
    const char* text = text_.view().data();
    if (r.rare == 0) {
      return {std::string_view(text + r.word, r.wordLen),
              std::string_view(text + r.word + r.wordLen + 1u, r.pinyinLen),
              r.freq,
              r.type,
              0,
              0};
    }
    const Rare& x = rareData_[r.rare - 1];
    return {std::string_view(text + r.word, x.wordLen),
            std::string_view(text + r.word + x.wordLen + 1u, x.pinyinLen),
            r.freq,
            r.type,
            x.cat,
            x.lastUsed};
  }
  // The first row whose key is not less than key.
  size_t lowerBound(std::string_view key) const;
  // The freq sums per syllable of all words, gathered as they are loaded or added.
  const SyllableSums& syllableSums() const { return sylSums_; }
  // The rows whose word is at most kShortWord bytes (one character at most), in order: an
  // input of one or two letters lists single characters only, and walks just these.
  static constexpr size_t kShortWord = 4;
  const std::vector<uint32_t>& shortRows() const { return shortRows_; }

 private:
  // Most words are short and carry no more than a freq: their row is all there is. The
  // others (a used date, a category, a field over 255 bytes) keep the rest aside. Both are
  // read in place from an image: their layouts have no hidden padding.
  struct Row {
    uint32_t word;  // offset of the word in text_; its pinyin follows after one tab
    uint32_t key;   // offset of the folded key in keys_
    uint32_t freq;
    uint32_t rare;  // 1 + index into rare_, or 0
    uint8_t wordLen;
    uint8_t pinyinLen;
    uint8_t keyLen;
    uint8_t type;
  };
  struct Rare {
    int64_t lastUsed;
    uint32_t wordLen;
    uint32_t pinyinLen;
    uint32_t keyLen;
    uint8_t cat;
    uint8_t pad[3] = {};
  };
  // The rows and keys of one stretch of the text being loaded.
  struct Run {
    std::string_view text;
    size_t keyBase = 0;  // where its keys start in keys_
    char* keys = nullptr;
    Row* rows = nullptr;
    size_t count = 0;
    size_t keyUsed = 0;
    std::vector<Rare> rare;
    SyllableSums sylSums;
  };
  std::string_view keyOfRow(const Row& r) const {
    return std::string_view(keyData_ + r.key,
                            r.rare == 0 ? r.keyLen : rareData_[r.rare - 1].keyLen);
  }
  std::string_view keyOfRun(const Run& run, const Row& r) const;
  static Row makeRow(const WordView& w, uint32_t wordOffset, uint32_t keyOffset, size_t keyLen,
                     std::vector<Rare>& rare);
  // Two runs may be parsed at once: each writes only its own rows and keys.
  void parseRun(Run& run, const FuzzyOptions& fuzzy);
  bool rowLess(const Row& a, const Row& b) const;
  void indexShortRows();
  void indexKeyPairs();
  static bool rowsFit(const Row* rows, size_t rowCount, const Rare* rare, size_t rareCount,
                      size_t textSize, size_t keySize);
  // Points the views at the owned arrays, after they changed or moved.
  void viewOwned();
  // Copies mapped tables into the owned arrays, before the list changes.
  void ownMapped();

  FileText text_;
  std::vector<char, BulkAllocator<char>> keys_;
  std::vector<Row, BulkAllocator<Row>> rows_;
  std::vector<Rare> rare_;
  std::vector<uint32_t> shortRows_;
  // Per first two key bytes (as b0 * 256 + b1), the first row whose key is not below them;
  // one more entry holds the row count.
  static constexpr size_t kPairs = size_t{1} << 16;
  std::vector<uint32_t> pairStart_;
  SyllableSums sylSums_;
  // What the lookups read: the owned arrays above, or the sections of a mapped image.
  const Row* rowData_ = nullptr;
  size_t rowCount_ = 0;
  const char* keyData_ = nullptr;
  size_t keyCount_ = 0;
  const Rare* rareData_ = nullptr;
  size_t rareCount_ = 0;
  const uint32_t* pairData_ = nullptr;
  std::shared_ptr<const FileText> image_;
  ContentStamp stamp_;
};

}  // namespace kavri
