// Packed pair counts: the key string is split as one character, one side byte, one
// character and the syllable (the rest), the way every key of the shipped file reads.
#include "core/dict_pairs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/text.h"

namespace kavri {

namespace {

// Ids run from 0 to 65535 so that each fits a uint16_t; addSyllable refuses the syllable after
// that.
constexpr size_t kMaxSyllableIds = std::numeric_limits<uint16_t>::max() + size_t{1};
// Must be a power of two: home() takes its bit count and the probes wrap with size - 1. grow()
// only doubles it, which keeps that true.
constexpr size_t kFirstSlots = 256;
// Tables grow past seven tenths full, where linear probing still finds a key in a few steps.
constexpr size_t kLoadNum = 7;
// With 256 slots, 179 keys fit (1790 <= 1792); the next at() call then doubles the table, even
// when its key is already there.
constexpr size_t kLoadDen = 10;
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;  // 2^64 / golden ratio

// The packed parts of a key string; false when it is too short for them.
struct KeyParts {
  uint32_t ch = 0;
  char dir = 0;
  uint32_t nb = 0;
  // Points into the key given to splitKey, so the parts must not outlive that string.
  std::string_view syl;
};

// For a 3-byte character, a side byte, a 3-byte neighbour and "ma", the side is at byte 3, the
// neighbour at 4 to 6 and the syllable starts at 7. An empty syllable is accepted.
bool splitKey(std::string_view key, KeyParts& parts) {
  if (key.empty()) return false;
  size_t chLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[0])));
  // The side byte and the neighbour's first byte must both exist before the latter is read below.
  if (key.size() < chLen + 2) return false;
  size_t nbLen = static_cast<size_t>(utf8Len(static_cast<unsigned char>(key[chLen + 1])));
  if (key.size() < chLen + 1 + nbLen) return false;
  PairCounts::charCode(key.substr(0, chLen), parts.ch);
  parts.dir = key[chLen];
  PairCounts::charCode(key.substr(chLen + 1, nbLen), parts.nb);
  parts.syl = key.substr(chLen + 1 + nbLen);
  return true;
}

// A syllable of at most seven bytes as an integer: its bytes and its length.
bool packSyllable(std::string_view syl, uint64_t& packed) {
  // Seven bytes and the length byte fill the 64 bits. "ma" becomes 0x6D6102; the length keeps
  // apart syllables that differ only in leading zero bytes.
  if (syl.size() > 7) return false;
  packed = 0;
  for (char c : syl) packed = (packed << 8) | static_cast<unsigned char>(c);
  packed = (packed << 8) | syl.size();
  return true;
}

// The syllable id takes bits 0 to 15, the side byte 16 to 23 and the character the bits from 24
// up: 0x41, 'L' and id 5 give 0x414C0005. The side goes through unsigned char because a negative
// char would otherwise spread ones over the character's bits.
uint64_t packGroup(uint32_t ch, char dir, uint16_t syl) {
  return (static_cast<uint64_t>(ch) << 24) |
         (static_cast<uint64_t>(static_cast<unsigned char>(dir)) << 16) | syl;
}

}  // namespace

bool PairCounts::charCode(std::string_view c, uint32_t& code) {
  return packChar(c, code);
}

PairCounts& PairCounts::operator=(
    std::initializer_list<std::pair<const std::string, uint32_t>> init) {
  // A key repeated in the list keeps its first count here, since the map ignores later ones; add()
  // keeps the last.
  assign(std::unordered_map<std::string, uint32_t>(init));
  return *this;
}

PairCounts::PairCounts(const PairCounts& other) {
  *this = other;
}

PairCounts& PairCounts::operator=(const PairCounts& other) {
  if (this == &other) return *this;
  rows_ = other.rows_;
  image_ = other.image_;
  // Rows of an image are shared with the other object, but owned rows were just copied, so the
  // pointer must aim at this object's own vector and not at the other's.
  rowData_ = image_ ? other.rowData_ : rows_.data();
  rowCount_ = other.rowCount_;
  groups_ = other.groups_;
  pending_ = other.pending_;
  shortSyllableIds_ = other.shortSyllableIds_;
  syllableIds_ = other.syllableIds_;
  odd_ = other.odd_;
  stamp_ = other.stamp_;
  return *this;
}

PairCounts::KeyTable& PairCounts::KeyTable::operator=(const KeyTable& other) {
  if (this == &other) return *this;
  slots_ = other.slots_;
  mapped_ = other.mapped_;
  used_ = other.used_;
  // The same rule as for the rows: a mapped view is shared, an owned one must be aimed at the
  // slots copied here.
  if (mapped_) {
    view_ = other.view_;
    count_ = other.count_;
  } else {
    viewOwned();
  }
  return *this;
}

// find() reads mapped slots in place, but at() hands out a reference to write through, so it calls
// this first to get a copy of its own.
void PairCounts::KeyTable::own() {
  if (!mapped_) return;
  slots_.assign(view_, view_ + count_);
  mapped_ = false;
  viewOwned();
}

// Reads the slots where they lie, without copying. On failure the table stays empty; zero slots
// are refused too, as 0 is not a power of two.
bool PairCounts::KeyTable::view(std::string_view bytes, size_t used) {
  clear();
  size_t count = bytes.size() / sizeof(Slot);
  if (bytes.size() % sizeof(Slot) != 0 || !std::has_single_bit(count) || used >= count)
    return false;  // a full table has no end to a probe
  view_ = reinterpret_cast<const Slot*>(bytes.data());
  count_ = count;
  mapped_ = true;
  used_ = used;
  return true;
}

void PairCounts::ownMapped() {
  if (!image_) return;
  rows_.assign(rowData_, rowData_ + rowCount_);
  rowData_ = rows_.data();
  image_.reset();
}

void PairCounts::clear() {
  stamp_.touch();
  image_.reset();
  rows_.clear();
  rowData_ = nullptr;
  rowCount_ = 0;
  groups_.clear();
  pending_.clear();
  syllableIds_.clear();
  shortSyllableIds_.clear();
  odd_.clear();
}

void PairCounts::assign(const std::unordered_map<std::string, uint32_t>& table) {
  clear();
  pending_.reserve(table.size());
  for (const auto& [key, value] : table) addKey(key, value);
  finish();
}

// A repeated key takes its last count. Call finish() before reading any counts: until then groups_
// holds group numbers, which groupOf would take for row ranges.
void PairCounts::add(std::string_view ch, std::string_view dir, std::string_view nb,
                     std::string_view syl, uint32_t count) {
  stamp_.touch();
  ownMapped();
  // Pieces of the shipped shape split the concatenation exactly where they meet.
  uint32_t chCode = 0;
  uint32_t nbCode = 0;
  if (dir.size() == 1 && charCode(ch, chCode) && charCode(nb, nbCode) &&
      addPacked(chCode, dir[0], nbCode, syl, count))
    return;
  std::string key;
  key.reserve(ch.size() + dir.size() + nb.size() + syl.size());
  key.append(ch).append(dir).append(nb).append(syl);
  // Pieces of another shape may still form a packable key once joined, so the whole string is
  // split again before it goes to the odd ones.
  addKey(key, count);
}

void PairCounts::addKey(std::string_view key, uint32_t count) {
  KeyParts parts;
  if (splitKey(key, parts) && addPacked(parts.ch, parts.dir, parts.nb, parts.syl, count)) return;
  // A single odd key makes group() give up, sends count() through the joined string and keeps the
  // table out of an image.
  odd_.insert_or_assign(std::string(key), count);
}

bool PairCounts::addPacked(uint32_t ch, char dir, uint32_t nb, std::string_view syl,
                           uint32_t count) {
  uint16_t id = 0;
  // Comes before any other change, so a refused syllable leaves no group or record behind and the
  // caller can store the key as odd.
  if (!addSyllable(syl, id)) return false;
  uint64_t& group = groups_.at(packGroup(ch, dir, id));
  // Until finish() a group's value is its number plus one, because 0 means an empty slot. at() has
  // already counted the new key, so the first group stores 1 and its records carry 0.
  if (group == 0) group = groups_.size();
  pending_.push_back(Pending{static_cast<uint32_t>(group - 1), nb, count});
  return true;
}

size_t PairCounts::KeyTable::home(uint64_t key) const {
  // Multiplicative hashing: the top bits of the product index the slots.
  int bits = std::countr_zero(count_);
  // With 256 slots bits is 8, and the shift by 56 leaves an index from 0 to 255.
  return static_cast<size_t>((key * kHashMultiplier) >> (64 - bits));
}

// Returns 0 for an absent key, which is why stored values must never be 0. The probe ends at the
// key or at the first empty slot.
uint64_t PairCounts::KeyTable::find(uint64_t key) const {
  if (count_ == 0) return 0;
  size_t mask = count_ - 1;
  for (size_t i = home(key);; i = (i + 1) & mask) {
    const Slot& s = view_[i];
    if (s.value == 0 || s.key == key) return s.value;
  }
}

// A new key comes back with value 0 and the caller must store something else there: the key is
// already counted, but its slot still reads as empty. The reference holds only until the next
// at(), which may move the slots.
uint64_t& PairCounts::KeyTable::at(uint64_t key) {
  own();
  if ((used_ + 1) * kLoadDen > slots_.size() * kLoadNum) grow();
  size_t mask = slots_.size() - 1;
  size_t i = home(key);
  while (slots_[i].value != 0 && slots_[i].key != key) i = (i + 1) & mask;
  if (slots_[i].value == 0) {
    slots_[i].key = key;
    ++used_;
  }
  return slots_[i].value;
}

void PairCounts::KeyTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, Slot{});
  // home() depends on count_, so the view must show the new size before any key is placed again.
  viewOwned();
  size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.value == 0) continue;
    size_t i = home(s.key);
    while (slots_[i].value != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void PairCounts::KeyTable::clear() {
  slots_.clear();
  mapped_ = false;
  viewOwned();
  used_ = 0;
}

bool PairCounts::findSyllable(std::string_view syl, uint16_t& id) const {
  uint64_t packed = 0;
  if (packSyllable(syl, packed)) {
    uint64_t v = shortSyllableIds_.find(packed);
    if (v == 0) return false;
    // Ids are stored plus one, so that id 0 differs from an absent key.
    id = static_cast<uint16_t>(v - 1);
    return true;
  }
  auto it = syllableIds_.find(std::string(syl));
  if (it == syllableIds_.end()) return false;
  id = it->second;
  return true;
}

bool PairCounts::addSyllable(std::string_view syl, uint16_t& id) {
  if (findSyllable(syl, id)) return true;
  // Short and long syllables share one numbering, so the next id is the sum of both tables' sizes.
  size_t known = shortSyllableIds_.size() + syllableIds_.size();
  if (known >= kMaxSyllableIds) return false;
  id = static_cast<uint16_t>(known);
  uint64_t packed = 0;
  if (packSyllable(syl, packed))
    shortSyllableIds_.at(packed) = uint64_t{id} + 1;
  else
    syllableIds_.emplace(std::string(syl), id);
  return true;
}

void PairCounts::finish() {
  stamp_.touch();
  if (pending_.empty()) return;
  // Place the records group by group in the order they came, so that sorting each run by
  // neighbour without reordering equals leaves a repeated key's last count at the end.
  size_t groupCount = groups_.size();
  // A counting sort: records of groups 0, 1, 0 make start {0, 2, 3}, so group 0 owns rows 0 and 1
  // and group 1 owns row 2. next is a moving copy, as start is needed again below.
  std::vector<uint32_t> start(groupCount + 1, 0);
  for (const Pending& p : pending_) ++start[p.group + 1];
  for (size_t g = 0; g < groupCount; ++g) start[g + 1] += start[g];
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  rows_.resize(pending_.size());
  for (const Pending& p : pending_) rows_[next[p.group]++] = Row{p.neighbour, p.count};
  pending_ = {};

  auto byNeighbour = [](const Row& a, const Row& b) { return a.neighbour < b.neighbour; };
  auto notAfter = [](const Row& a, const Row& b) { return a.neighbour >= b.neighbour; };
  std::vector<uint64_t> runs(groupCount);
  size_t kept = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    Row* b = rows_.data() + start[g];
    Row* e = rows_.data() + start[g + 1];
    // A run already strictly rising has neither disorder nor repeats and skips the sort.
    if (std::adjacent_find(b, e, notAfter) != e) std::stable_sort(b, e, byNeighbour);
    // A run is packed as its first row in the high half and its end in the low half. The rows are
    // compacted in place; kept never passes the row being read, so nothing unread is overwritten.
    runs[g] = uint64_t{kept} << 32;
    for (Row* r = b; r != e; ++r)
      if (r + 1 == e || r[1].neighbour != r->neighbour) rows_[kept++] = *r;
    runs[g] |= kept;
  }
  rows_.resize(kept);
  rowData_ = rows_.data();
  rowCount_ = rows_.size();
  // Group numbers give way to runs. A group is created along with a record, so its end is above 0
  // and the value cannot look like an empty slot.
  groups_.forEachValue([&runs](uint64_t& v) { v = runs[v - 1]; });
}

bool PairCounts::groupKey(uint32_t ch, char dir, std::string_view syl, uint64_t& key) const {
  uint16_t id = 0;
  if (!findSyllable(syl, id)) return false;
  key = packGroup(ch, dir, id);
  return true;
}

PairCounts::Group PairCounts::groupOf(uint64_t key) const {
  Group g;
  g.valid = true;
  // A run of 0x0000000200000005 covers rows 2 to 4. An unknown key gives a valid group without
  // rows.
  if (uint64_t run = groups_.find(key); run != 0) {
    g.begin = rowData_ + (run >> 32);
    g.end = rowData_ + (run & 0xFFFFFFFFu);
  }
  return g;
}

// A valid empty group means there are no such counts; Group{} means the packed rows alone cannot
// answer, because odd keys exist or the character does not pack.
PairCounts::Group PairCounts::group(std::string_view ch, char dir, std::string_view syl) const {
  uint32_t code = 0;
  if (!odd_.empty() || !charCode(ch, code)) return Group{};
  uint64_t key = 0;
  if (!groupKey(code, dir, syl, key)) return Group{nullptr, nullptr, true};
  return groupOf(key);
}

// Needs the rising neighbour order that finish() leaves. 0 stands for a missing neighbour.
uint32_t PairCounts::countIn(const Group& g, uint32_t neighbour) {
  const Row* it = std::lower_bound(g.begin, g.end, neighbour,
                                   [](const Row& r, uint32_t n) { return r.neighbour < n; });
  return it != g.end && it->neighbour == neighbour ? it->count : 0;
}

uint32_t PairCounts::countOfKey(std::string_view key) const {
  KeyParts parts;
  uint64_t group = 0;
  if (splitKey(key, parts) && groupKey(parts.ch, parts.dir, parts.syl, group)) {
    // A key with a packed form is never also among the odd ones.
    if (uint32_t c = countIn(groupOf(group), parts.nb); c != 0) return c;
  }
  if (odd_.empty()) return 0;
  auto it = odd_.find(std::string(key));
  return it == odd_.end() ? 0 : it->second;
}

uint32_t PairCounts::count(std::string_view ch, char dir, std::string_view nb,
                           std::string_view syl) const {
  uint32_t chCode = 0;
  uint32_t nbCode = 0;
  // With odd keys present, or pieces that do not pack, only the joined string is sure to be looked
  // up the way addKey stored it.
  if (odd_.empty() && charCode(ch, chCode) && charCode(nb, nbCode)) {
    uint64_t key = 0;
    if (!groupKey(chCode, dir, syl, key)) return 0;
    return countIn(groupOf(key), nbCode);
  }
  std::string key;
  key.reserve(ch.size() + 1 + nb.size() + syl.size());
  key.append(ch).append(1, dir).append(nb).append(syl);
  return countOfKey(key);
}

static_assert(std::endian::native == std::endian::little, "image sections are little-endian");

bool PairCounts::addTo(TableImageWriter& image) const {
  // The image has sections only for rows, groups and short syllables, so anything held elsewhere
  // makes this refuse before adding a section.
  if (!odd_.empty() || !syllableIds_.empty() || !pending_.empty()) return false;
  image.add(kImagePairRows,
            std::string_view(reinterpret_cast<const char*>(rowData_), rowCount_ * sizeof(Row)));
  image.add(kImagePairGroups, groups_.bytes());
  image.add(kImagePairSyllables, shortSyllableIds_.bytes());
  std::string used(16, '\0');
  // The order, groups then syllables, is the one loadImage reads back to give each view its used
  // count.
  uint64_t counts[2] = {groups_.size(), shortSyllableIds_.size()};
  std::memcpy(used.data(), counts, sizeof counts);
  image.add(kImagePairUsed, used);
  return true;
}

// Replaces whatever was held; on failure the table is left empty and why says what was wrong.
bool PairCounts::loadImage(const TableImage& image, std::string& why) {
  clear();
  std::string_view rows = image.section(kImagePairRows);
  std::string_view used = image.section(kImagePairUsed);
  uint64_t counts[2] = {};
  if (used.size() == sizeof counts) std::memcpy(counts, used.data(), sizeof counts);
  if (used.size() != sizeof counts || rows.empty() || rows.size() % sizeof(Row) != 0 ||
      !groups_.view(image.section(kImagePairGroups), static_cast<size_t>(counts[0])) ||
      !shortSyllableIds_.view(image.section(kImagePairSyllables), static_cast<size_t>(counts[1]))) {
    why = "the pair counts' sections are missing or mis-sized";
    clear();
    return false;
  }
  rowData_ = reinterpret_cast<const Row*>(rows.data());
  rowCount_ = rows.size() / sizeof(Row);
  // Each group's run lies among the rows: a group is read without checks.
  if (!groups_.allValues([this](uint64_t run) {
        // With 10 rows, a run from 3 to 7 passes and one from 3 to 12 is refused.
        return (run >> 32) <= (run & 0xFFFFFFFFu) && (run & 0xFFFFFFFFu) <= rowCount_;
      })) {
    why = "the pair counts' groups point outside the rows";
    clear();
    return false;
  }
  // Set only after all checks pass; from here on it marks rowData_ as pointing into the image
  // rather than into rows_.
  image_ = image.file();
  return true;
}

}  // namespace kavri
