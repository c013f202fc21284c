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

  bool empty() const { return size() == 0; }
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
  // A group in the open-addressed group table; end == 0 marks a free slot. While filling,
  // begin is the group's number in order of first appearance.
  struct Slot {
    uint64_t key = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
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
  const Slot* findSlot(uint64_t key) const;
  Slot& insertSlot(uint64_t key);
  void growSlots();
  uint32_t countOfKey(std::string_view key) const;

  std::vector<Row> rows_;     // each group's run, sorted by neighbour
  std::vector<Slot> groups_;  // power-of-two size, or empty
  size_t groupCount_ = 0;
  std::vector<Pending> pending_;
  std::unordered_map<std::string, uint16_t> syllableIds_;
  std::unordered_map<uint64_t, uint16_t> shortSyllableIds_;  // the same, packed when short
  std::unordered_map<std::string, uint32_t> odd_;            // keys without a packed form
};

}  // namespace kavri
