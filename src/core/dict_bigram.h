// Adjacent character pairs inside system words with the highest freq of a word holding
// each. Filled from the whole system dictionary at start-up, so a pair of characters (at
// most eight bytes) is kept as one packed integer in an open-addressing table instead of a
// string node each; any other key is still kept, in a plain map.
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
#include "core/table_image.h"

namespace kavri {

class BigramTable {
 public:
  using Map = std::unordered_map<std::string, uint32_t>;

  BigramTable() = default;
  // A copy of a table taken from an image reads the same image.
  BigramTable(const BigramTable& other) { *this = other; }
  BigramTable& operator=(const BigramTable& other);
  BigramTable(BigramTable&&) noexcept = default;  // the owned arrays keep their place
  BigramTable& operator=(BigramTable&&) noexcept = default;
  BigramTable& operator=(const Map& map);
  BigramTable& operator=(std::initializer_list<std::pair<const std::string, uint32_t>> init);
  operator Map() const;  // NOLINT: a copy for saving and restoring the table

  void clear();
  // Room for about n pairs without growing.
  void reserve(size_t n);
  size_t size() const { return used_ + odd_.size(); }
  bool empty() const { return size() == 0; }

  // Stores max(current, value) under key, inserting it at 0 first.
  void raise(std::string_view key, uint32_t value);
  // raise() for each pair in turn, the keys given by packKey() (pairs under 0 are passed
  // over); the slots of a batch are fetched ahead, which matters when the table is filled
  // from a whole dictionary.
  void raiseAll(const std::vector<std::pair<uint64_t, uint32_t>>& batch);
  // The packed form of a key of exactly two characters by their lead bytes (at most eight
  // bytes): its bytes from the top down. A caller that knows its keys' shape packs them
  // for raiseAll without the checks of raise(); a key packing to 0 goes to raise().
  static uint64_t packKey(std::string_view key) {
    uint64_t packed = 0;
    for (char c : key) packed = (packed << 8) | static_cast<unsigned char>(c);
    return packed << (8 * (8 - key.size()));
  }
  // The value under key, or nullptr.
  const uint32_t* find(std::string_view key) const;
  size_t count(std::string_view key) const { return find(key) ? 1 : 0; }
  // The value under key; throws std::out_of_range when there is none, as a map's at() does.
  uint32_t at(std::string_view key) const;

  // The table as image sections; false (nothing added) when it holds keys outside the
  // packed form.
  bool addTo(TableImageWriter& image) const;
  // Takes the table from an image, read in place; false, with the table empty, when its
  // sections are missing or mis-sized.
  bool loadImage(const TableImage& image);

 private:
  static bool pack(std::string_view key, uint64_t& packed);
  static std::string unpack(uint64_t packed);
  // Whether more keys would fill the table beyond three quarters.
  bool full(size_t more) const;
  size_t home(uint64_t packed) const;
  // The slot holding packed, or the empty slot where it would go; the table must have room.
  size_t slotFor(uint64_t packed) const;
  // Inserts or raises a packed key; the table must have room.
  void insertPacked(uint64_t packed, uint32_t value);
  // Copies mapped arrays before the table changes, and points the views at the owned ones.
  void own();
  void viewOwned();

  // Keys and values in two arrays of the same size (0: an empty slot), a few bytes a pair
  // less than slots of both: the table is filled with about 200,000 pairs at start-up.
  std::vector<uint64_t, BulkAllocator<uint64_t>> keys_;
  std::vector<uint32_t, BulkAllocator<uint32_t>> values_;
  // What the lookups read: the arrays above, or those of a mapped image kept by image_.
  const uint64_t* keyData_ = nullptr;
  const uint32_t* valueData_ = nullptr;
  size_t slots_ = 0;
  std::shared_ptr<const FileText> image_;
  size_t used_ = 0;
  Map odd_;
};

}  // namespace kavri
