// Counts of a character's reading next to a neighbour (char_pinyin_pair.txt), keyed by
// character, side, neighbour and syllable. Looked up on every seam the sentence decoder
// scores, so the counts are held as packed integer keys, the neighbours of each (character,
// side, syllable) in one sorted run; a key that does not fit the packed form is still kept.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bulk_alloc.h"
#include "core/content_stamp.h"
#include "core/table_image.h"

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
  // A copy of counts taken from an image reads the same image.
  PairCounts(const PairCounts& other);
  PairCounts& operator=(const PairCounts& other);
  PairCounts(PairCounts&&) noexcept = default;
  PairCounts& operator=(PairCounts&&) noexcept = default;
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
  size_t size() const { return rowCount_ + odd_.size(); }
  void clear();

  // The counts as image sections; false (nothing added) when they hold keys outside the
  // packed form, which only the text carries.
  bool addTo(TableImageWriter& image) const;
  // Takes the counts from an image, read in place; false, with the reason in why and the
  // counts empty, when its sections are missing or mis-sized.
  bool loadImage(const TableImage& image, std::string& why);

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
    KeyTable() = default;
    KeyTable(const KeyTable& other) { *this = other; }
    KeyTable& operator=(const KeyTable& other);
    KeyTable(KeyTable&&) noexcept = default;  // the owned slots keep their place
    KeyTable& operator=(KeyTable&&) noexcept = default;
    uint64_t find(uint64_t key) const;  // 0 when absent
    // The value of key, a new entry holding 0 until the caller stores a non-zero value.
    uint64_t& at(uint64_t key);
    size_t size() const { return used_; }
    void clear();
    template <typename F>
    void forEachValue(F f) {
      own();
      for (Slot& s : slots_)
        if (s.value != 0) f(s.value);
    }
    template <typename F>
    bool allValues(F f) const {
      for (size_t i = 0; i < count_; ++i)
        if (view_[i].value != 0 && !f(view_[i].value)) return false;
      return true;
    }
    std::string_view bytes() const {
      return {reinterpret_cast<const char*>(view_), count_ * sizeof(Slot)};
    }
    // Reads the slots of bytes in place; false when they are no power of two of slots
    // with a free one among them, holding used keys.
    bool view(std::string_view bytes, size_t used);

   private:
    struct Slot {
      uint64_t key = 0;
      uint64_t value = 0;
    };
    // Copies mapped slots before they change, and points the view at the owned ones.
    void own();
    void viewOwned() {
      view_ = slots_.data();
      count_ = slots_.size();
    }
    size_t home(uint64_t key) const;
    void grow();
    std::vector<Slot> slots_;  // a power of two of them, or none
    // What find() reads: slots_, or the slots of a mapped image.
    const Slot* view_ = nullptr;
    size_t count_ = 0;
    bool mapped_ = false;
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

  // Copies mapped rows and tables before the counts change.
  void ownMapped();

  std::vector<Row> rows_;  // each group's run, sorted by neighbour
  // What the lookups read: rows_, or the rows of a mapped image kept alive by image_.
  const Row* rowData_ = nullptr;
  size_t rowCount_ = 0;
  std::shared_ptr<const FileText> image_;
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
