// Word-context weights (word_pairs.txt): for pairs of words that often stand together, how
// much likelier the second word is after the first than on its own, as log10 of that ratio,
// and for the words a language model knows, log10 of their own probability in each reading. A pair
// not listed backs off to the second word's own probability, which its edge score already carries,
// so it adds nothing. For triples of words, what the third gains after the first two beyond its
// pair with the second. The sentence decoder reads this on every word and seam. Beside them, for
// characters, how much likelier a clause begins or ends with the character than its share of
// the text would say (the letters typed at once are mostly one clause).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/content_stamp.h"
#include "core/diag.h"

namespace kavri {

// Which end of a clause a boundary lift is for.
enum class ClauseSide : uint8_t { Start, End };

class WordPairs {
 public:
  // Reads word<TAB>word<TAB>tenths lines (pairs), word<TAB>pinyin<TAB>twentieths lines
  // (a reading's negated log10 probability; told apart by the Latin letters of the pinyin),
  // word<TAB>word<TAB>word<TAB>tenths lines (triples), <s><TAB>char<TAB>tenths and
  // char<TAB></s><TAB>tenths lines (a clause's first or last character, signed tenths), and
  // <s>char<TAB>char</s><TAB>tenths lines (a clause's first and last character); false
  // when the file cannot be read or lists nothing. The packed form beside it (the same
  // name ending in .bin) is mapped instead when it is sound; a damaged one is told to diag.
  bool load(const std::string& pathUtf8, const DiagSink& diag = {});
  // Parses the text only, as the packer does.
  bool loadText(const std::string& pathUtf8);
  // Maps a packed file; false, with the reason in why, when it is not sound (the table is then
  // empty).
  bool loadPacked(const std::string& pathUtf8, std::string& why);
  // The packed form of the table: a header and the slot arrays as they stand, so that mapping
  // it gives back the very same lookups.
  std::string packed() const;
  // Lists a pair with its weight (log10 units, stored in tenths up to 25.5); for tests.
  void add(std::string_view first, std::string_view second, float weight);
  // Lists a reading's log10 probability (stored in twentieths down to -12.75); for tests.
  void addWord(std::string_view word, std::string_view pinyin, float logProb);
  // Lists what a third word gains after two (stored in tenths up to 25.5); for tests.
  void addTriple(std::string_view first, std::string_view second, std::string_view third,
                 float gain);
  // Lists a character's lift at a clause's start or end (stored in tenths within ±12.7); for
  // tests.
  void addBoundary(std::string_view ch, ClauseSide side, float lift);
  // Lists the lift of a clause's last character given its first (tenths within ±12.7); for
  // tests.
  void addFrame(std::string_view first, std::string_view last, float lift);
  void clear();

  bool empty() const {
    return used_ == 0 && words_.used == 0 && bounds_.used == 0 && triples_.used == 0;
  }
  size_t size() const { return used_; }
  // Changes whenever the table does.
  uint64_t stamp() const { return stamp_.value(); }
  // The highest weight listed (0 when empty).
  float maxWeight() const { return static_cast<float>(maxTenths_) * 0.1f; }
  // The highest weight of a pair ending in the word with this number (0 when none): a bound
  // that lets the decoder skip paths no seam onto the word can lift far enough.
  float maxBefore(uint64_t second) const;
  // Whether any pair begins with the word with this number.
  bool startsPairs(uint64_t first) const { return firsts_.find(first == 0 ? 1 : first) != 0; }

  // A word's number for find(); equal words always get equal numbers.
  static uint64_t wordKey(std::string_view word);
  // The weight of the pair of words with these numbers, 0 when it is not listed.
  float find(uint64_t first, uint64_t second) const;

  // Start loading what find() and findTriple() will read. The tables are far larger than the
  // caches, so nearly every question misses: the decoder announces a batch of questions
  // first, and their misses overlap instead of coming one after another.
  void prefetchPair(uint64_t first, uint64_t second) const {
    pairs_.prefetch(pairKey(first, second));
  }
  void prefetchTriple(uint64_t history, uint64_t third) const {
    triples_.prefetch(tripleKey(history, third));
  }

  // Whether any word's own probability is listed: the decoder then scores words by it.
  bool hasWordScores() const { return words_.used != 0; }
  // A reading's number for wordScore(): the word with its pinyin (syllables and spaces).
  static uint64_t readingKey(std::string_view word, std::string_view pinyin);
  // log10 of the probability of the reading with this number; false when it is not listed.
  bool wordScore(uint64_t reading, float& logProb) const;

  // The number of the two words before a third, for findTriple(); 0 when no triple begins
  // with them, so that a path asks no further.
  uint64_t tripleHistory(uint64_t first, uint64_t second) const;
  // What the word with number third gains after the history (0 when not listed).
  float findTriple(uint64_t history, uint64_t third) const;
  // The highest gain of a triple ending in the word with this number (0 when none).
  float maxTripleBefore(uint64_t third) const;
  bool hasTriples() const { return triples_.used != 0; }

  // log10 of how much likelier a clause begins (ends) with the character with this number
  // (wordKey of the character) than its share of the text; 0 when not listed.
  float boundaryLift(uint64_t ch, ClauseSide side) const;
  // log10 of how much likelier a clause of two or more words that begins with the character
  // first ends with the character last than clauses do at all (当 ... 时); 0 when not listed.
  float frameLift(uint64_t first, uint64_t last) const;

 private:
  static uint64_t pairKey(uint64_t first, uint64_t second);
  void put(uint64_t first, uint64_t second, uint8_t tenths);
  static uint64_t boundaryKey(uint64_t ch, ClauseSide side);
  static uint64_t tripleKey(uint64_t history, uint64_t third);
  void putTriple(uint64_t first, uint64_t second, uint64_t third, uint8_t tenths);
  void putBoundary(uint64_t ch, ClauseSide side, int tenths);
  static uint64_t frameKey(uint64_t first, uint64_t last);
  void putSigned(uint64_t key, int tenths);
  float signedLift(uint64_t key) const;

  // Open addressing over a power of two of slots. A slot holds its key with the low byte
  // cleared and the value in that byte, so that a lookup touches one cache line, not two; 0
  // marks a free slot. Keys are hashes, and 56 of their bits tell them apart.
  //
  // A table whose keys are mostly asked in vain (nearly all the word pairs the decoder asks
  // are not listed) keeps beside its slots a filter of the keys it holds: blocks of one cache
  // line, three bits set per key, one block for every kSlotsPerBlock slots. A key whose bits
  // are not all set is surely absent, and the filter, a sixteenth of the slots' size, stays in
  // the caches far better than they do.
  struct Table {
    static constexpr size_t kSlotsPerBlock = 128;
    static constexpr size_t kBlockWords = 8;
    static constexpr size_t kMinFilteredSlots = 4096;

    Table() = default;
    explicit Table(bool filteredTable) : filtered(filteredTable) {}

    std::vector<uint64_t> slots;
    // Slots mapped from a packed file, read in place of the owned ones when set.
    const uint64_t* mapped = nullptr;
    size_t mappedSize = 0;
    size_t used = 0;
    bool filtered = false;  // keeps a filter once it has kMinFilteredSlots slots
    std::vector<uint64_t> filter;
    const uint64_t* mappedFilter = nullptr;  // with mapped slots, the filter mapped beside them

    std::span<const uint64_t> view() const {
      return mapped != nullptr ? std::span<const uint64_t>(mapped, mappedSize)
                               : std::span<const uint64_t>(slots);
    }
    // The filter's words for a table of this many slots (0: none).
    size_t filterWordsFor(size_t slotCount) const {
      return filtered && slotCount >= kMinFilteredSlots ? slotCount / kSlotsPerBlock * kBlockWords
                                                        : 0;
    }
    std::span<const uint64_t> filterView() const {
      return mapped != nullptr ? std::span<const uint64_t>(mappedFilter, filterWordsFor(mappedSize))
                               : std::span<const uint64_t>(filter);
    }
    void reset() { *this = Table(filtered); }
    void reserve(size_t entries);
    void set(uint64_t key, uint8_t value);
    uint8_t find(uint64_t key) const;  // 0 when absent
    void prefetch(uint64_t key) const;

   private:
    void addToFilter(uint64_t slotKey);
    bool mayHold(uint64_t slotKey) const;
  };
  // Every table, in the order of the packed file.
  std::array<Table*, 8> tables();
  std::array<const Table*, 8> tables() const;
  Table pairs_{true};
  Table seconds_;          // per second word: its highest pair weight
  Table firsts_;           // per first word: 1
  Table words_;            // per reading: its negated log10 probability in twentieths
  Table bounds_;           // per character and clause side, and per frame: lift in tenths + 128
  Table triples_{true};    // per history and third word: the gain in tenths
  Table histories_{true};  // per history (pair key of the first two words): 1
  Table tripleSeconds_;    // per third word: its highest gain
  size_t used_ = 0;
  uint8_t maxTenths_ = 0;
  // Keeps the mapped slots alive; shared so that a copied table still reads them.
  std::shared_ptr<const void> packedFile_;
  ContentStamp stamp_;
};

}  // namespace kavri
