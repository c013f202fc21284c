// Counts of a character's reading next to a neighbour (char_pinyin_pair.txt), keyed by
// character, side, neighbour and syllable. Looked up on every seam the sentence decoder
// scores, so the counts are held as packed integer keys, the neighbours of each (character,
// side, syllable) in one sorted run; a key that does not fit the packed form is still kept.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bulk_alloc.h"
#include "core/content_stamp.h"

namespace kavri {

class PairCounts {
 public:
  // One neighbour of a (character, side, syllable) group.
  struct Row {
    uint32_t neighbour;  // the neighbour's bytes, packed
    uint32_t count;
  };
  // The rows of one group, sorted by neighbour; usable only when valid.
  struct Group {
    const Row* begin = nullptr;
    const Row* end = nullptr;
    bool valid = false;
  };

  PairCounts() = default;
  // Keys are the four fields concatenated: character, side, neighbour, syllable.
  explicit PairCounts(const std::unordered_map<std::string, uint32_t>& table) { assign(table); }
  PairCounts& operator=(std::initializer_list<std::pair<const std::string, uint32_t>> init);
  void assign(const std::unordered_map<std::string, uint32_t>& table);

  // Filling in file order: add() every record, a repeated key keeping its last count, then
  // finish() once before the first lookup. The key is the concatenation of the four pieces,
  // whatever their lengths.
  void add(std::string_view ch, std::string_view dir, std::string_view nb, std::string_view syl,
           uint32_t count);
  void finish();
  // Room for about this many add() calls; only a hint.
  void reserve(size_t records) { pending_.reserve(records); }

  bool empty() const { return size() == 0; }
  // Changes whenever the counts do.
  uint64_t stamp() const { return stamp_.value(); }
  size_t size() const { return rows_.size() + odd_.size(); }
  void clear();

  // The count stored under the concatenation ch + dir + nb + syl (0 when none).
  uint32_t count(std::string_view ch, char dir, std::string_view nb, std::string_view syl) const;

  // The neighbours of (ch, dir, syl) at once, for scoring one word start against many left
  // neighbours. Not valid when the pieces are not single characters or the table holds keys
  // outside the packed form; count() answers those.
  Group group(std::string_view ch, char dir, std::string_view syl) const;
  // The count of a neighbour within a valid group; charCode gives the neighbour's code.
  static uint32_t countIn(const Group& g, uint32_t neighbour);
  // The packed bytes of a string that is exactly one character by its lead byte, or false.
  static bool charCode(std::string_view c, uint32_t& code);

 private:
  // An open-addressed table from 64-bit keys to non-zero values, 0 marking a free slot: one
  // allocation and no node per entry, for the tables read on every seam.
  class KeyTable {
   public:
    uint64_t find(uint64_t key) const;  // 0 when absent
    // The value of key, a new entry holding 0 until the caller stores a non-zero value.
    uint64_t& at(uint64_t key);
    size_t size() const { return used_; }
    void clear();
    template <typename F>
    void forEachValue(F f) {
      for (Slot& s : slots_)
        if (s.value != 0) f(s.value);
    }

   private:
    struct Slot {
      uint64_t key = 0;
      uint64_t value = 0;
    };
    size_t home(uint64_t key) const;
    void grow();
    std::vector<Slot> slots_;  // a power of two of them, or none
    size_t used_ = 0;
  };
  // A record added but not yet placed in its group.
  struct Pending {
    uint32_t group;
    uint32_t neighbour;
    uint32_t count;
  };

  void addKey(std::string_view key, uint32_t count);
  // False when the syllable cannot get a number, the key then being kept as an odd one.
  bool addPacked(uint32_t ch, char dir, uint32_t nb, std::string_view syl, uint32_t count);
  bool findSyllable(std::string_view syl, uint16_t& id) const;
  bool addSyllable(std::string_view syl, uint16_t& id);
  bool groupKey(uint32_t ch, char dir, std::string_view syl, uint64_t& key) const;
  Group groupOf(uint64_t key) const;
  uint32_t countOfKey(std::string_view key) const;

  std::vector<Row> rows_;  // each group's run, sorted by neighbour
  // Group key to its run, begin << 32 | end; while filling, the group's number in order of
  // first appearance, plus 1.
  KeyTable groups_;
  std::vector<Pending, BulkAllocator<Pending>> pending_;
  KeyTable shortSyllableIds_;  // packed syllable of up to seven bytes to its number plus 1
  std::unordered_map<std::string, uint16_t> syllableIds_;  // longer syllables
  std::unordered_map<std::string, uint32_t> odd_;          // keys without a packed form
  ContentStamp stamp_;
};

}  // namespace kavri
