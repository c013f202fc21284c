/*
 * Stores word-context weights as single bytes in eight hash tables keyed by 64-bit hashes, so that
 * no word text is kept and a lookup must hash its words exactly as the loader did. load() first
 * tries to map a packed file, whose slots are then read in place, and otherwise parses the text
 * line by line into tables it owns. Storing a pair or triple also updates smaller side tables that
 * tell whether a word or history begins anything and how high a weight it can reach. Lookups turn
 * the byte back into a float, with 0 meaning not listed. Loading, clearing and adding touch the
 * stamp, so a reader can notice that the contents changed.
 */
#include "core/dict_wordpairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/fs_map.h"
#include "core/hash_mix.h"
#include "core/text.h"

namespace kavri {

namespace {

// Bytes of one shipped line (two short words, a weight, the separators): the file size
// divided by it sizes the table once.
constexpr size_t kLineBytes = 14;

constexpr uint64_t kValueMask = 0xFF;

// A key as its slot holds it: the low byte cleared, never 0.
uint64_t slotKey(uint64_t key) {
  uint64_t k = key & ~kValueMask;
  // A hash whose upper 56 bits are all zero would look like a free slot, so it takes 256, the
  // smallest key with a clear low byte.
  return k == 0 ? kValueMask + 1 : k;
}

// Reads leading digits and stops at the first other character: "12x" gives 12, an empty field 0.
// Anything above 255 returns 255 at once, which also keeps v from overflowing on a long run of
// digits.
uint8_t parseByte(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 255) return 255;
  }
  return static_cast<uint8_t>(v);
}

// A boundary lift is stored as tenths plus this, so that a signed lift fits the slot's byte
// and 0 still marks a free slot.
constexpr int kBoundaryZero = 128;

// Signed tenths as written in the text ("-12"); false when the field holds none.
bool parseTenths(std::string_view s, int& out) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // The cap keeps a long run of digits from overflowing; it lies far beyond the ±127 that
    // putSigned() keeps, so it changes no stored value.
    v = std::min(v * 10 + (c - '0'), 1000);
  }
  out = negative ? -v : v;
  return true;
}

// The packed file: kHeaderWords little-endian words (magic, format version, highest weight,
// then slot count and used count of each table), then each table's slots in that order, then
// the filters of the filtered tables in that order (their sizes follow from the slot counts).
constexpr uint64_t kPackedMagic = 0x5249415044524F57ull;  // "WORDPAIR"
// loadPacked() refuses any other version and load() then falls back to the text. The file holds
// hashed keys at fixed places, so a change to the key functions, the probing, the filter or the
// table order needs a new number, or old files would load and miss their entries.
constexpr uint64_t kPackedVersion = 4;
constexpr size_t kTables = 8;
// Magic, version and highest weight, then two words for each table: 3 + 2 * 8 = 19 words, or 152
// bytes before the first slot.
constexpr size_t kHeaderWords = 3 + 2 * kTables;
// No table comes near this; it keeps the size sums far from overflowing.
constexpr uint64_t kMaxSlots = uint64_t{1} << 32;

void appendWord(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Assembles the word byte by byte, so it needs no alignment and can read the header before the
// alignment check. The cast to unsigned char stops a high byte from spreading its sign over the
// rest.
uint64_t readWord(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

uint64_t WordPairs::wordKey(std::string_view word) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : word) {
    // Where char is signed, a UTF-8 byte above 0x7F would extend its sign into the hash without
    // this cast, and the numbers would not match those in a packed file made elsewhere.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

// The two words are mixed differently, so the pair in reverse order gets another key. The result
// is never 0, which lets tripleHistory() use 0 for no history.
uint64_t WordPairs::pairKey(uint64_t first, uint64_t second) {
  uint64_t k = mix64(first * 0x9E3779B97F4A7C15ull + mix64(second));
  return k == 0 ? 1 : k;
}

// The filter's block for a slot key and the three bits it sets there: from another mix of
// the key than the slot's place, so that keys crowding one stretch of slots spread over the
// blocks.
struct FilterBits {
  size_t block;
  std::array<uint32_t, 3> bits;  // of the block's 512
};

// The block is picked with a mask, so blocks must be a power of two. It is, because the slot count
// is one and is divided by 128: 4096 slots give 32 blocks.
FilterBits filterBitsOf(uint64_t slotKey, size_t blocks) {
  uint64_t h = slotKey * 0x9E3779B97F4A7C15ull;
  return {static_cast<size_t>(h >> 32) & (blocks - 1),
          {static_cast<uint32_t>(h & 511), static_cast<uint32_t>((h >> 9) & 511),
           static_cast<uint32_t>((h >> 18) & 511)}};
}

void WordPairs::Table::addToFilter(uint64_t k) {
  if (filter.empty()) return;
  FilterBits f = filterBitsOf(k, filter.size() / kBlockWords);
  // A block is eight 64-bit words, so bit 130, for instance, is bit 2 of the block's word 2.
  for (uint32_t b : f.bits) filter[f.block * kBlockWords + b / 64] |= uint64_t{1} << (b % 64);
}

// False is certain, true only means that the slots must be probed. A table without a filter
// answers true for that reason.
bool WordPairs::Table::mayHold(uint64_t k) const {
  std::span<const uint64_t> words = filterView();
  if (words.empty()) return true;
  FilterBits f = filterBitsOf(k, words.size() / kBlockWords);
  const uint64_t* block = words.data() + f.block * kBlockWords;
  return std::all_of(f.bits.begin(), f.bits.end(),
                     [&](uint32_t b) { return (block[b / 64] >> (b % 64) & 1) != 0; });
}

// Picks the smallest power of two from 1024 up that the entries fill to at most three quarters:
// for 1000 entries, 1024 is too small (3072 < 4000) and 2048 is taken. It never shrinks the table.
void WordPairs::Table::reserve(size_t entries) {
  size_t want = 1024;
  while (want * 3 < entries * 4) want *= 2;
  if (want <= slots.size()) return;
  std::vector<uint64_t> old(want, 0);
  old.swap(slots);
  // The filter depends on the slot count and bits cannot be moved over, so it starts empty at its
  // new size before the loop below; set() fills it again and counts used up from 0.
  filter.assign(filterWordsFor(want), 0);
  used = 0;
  for (uint64_t slot : old)
    if (slot != 0) set(slot & ~kValueMask, static_cast<uint8_t>(slot & kValueMask));
}

// Inserts the key or overwrites its value. The value should not be 0: such an entry would occupy a
// slot yet read as absent in find().
void WordPairs::Table::set(uint64_t key, uint8_t value) {
  if (mapped != nullptr) {  // a mapped table becomes its own before it changes
    // filterView() looks at mapped to choose its source, so the filter must be copied before the
    // mapped pointers are cleared.
    std::span<const uint64_t> mappedWords = filterView();
    filter.assign(mappedWords.begin(), mappedWords.end());
    slots.assign(mapped, mapped + mappedSize);
    mapped = nullptr;
    mappedFilter = nullptr;
    mappedSize = 0;
  }
  // Growing before the probe keeps at least a quarter of the slots free, which is what ends the
  // unbounded loop below. A table of 1024 slots holding 768 keys goes to 2048 here; an empty one
  // starts at 2048.
  if ((used + 1) * 4 > slots.size() * 3) reserve(std::max<size_t>(1024, used * 2));
  uint64_t k = slotKey(key);
  size_t mask = slots.size() - 1;
  // The low byte of k is always clear, so it is shifted out; masking k itself would start every
  // probe at a multiple of 256 and crowd the table.
  size_t i = static_cast<size_t>(k >> 8) & mask;
  while (slots[i] != 0 && (slots[i] & ~kValueMask) != k) i = (i + 1) & mask;
  if (slots[i] == 0) {
    ++used;
    addToFilter(k);
  }
  slots[i] = k | value;
}

uint8_t WordPairs::Table::find(uint64_t key) const {
  // Besides saving work, this keeps a table without slots from reaching the mask below, where a
  // size of 0 would wrap around.
  if (used == 0) return 0;
  std::span<const uint64_t> s = view();
  uint64_t k = slotKey(key);
  if (!mayHold(k)) return 0;
  size_t mask = s.size() - 1;
  // Bounded by the size: a packed file without a free slot must not loop forever.
  size_t i = static_cast<size_t>(k >> 8) & mask;
  for (size_t n = 0; n < s.size() && s[i] != 0; ++n, i = (i + 1) & mask)
    if ((s[i] & ~kValueMask) == k) return static_cast<uint8_t>(s[i] & kValueMask);
  return 0;
}

void WordPairs::Table::prefetch(uint64_t key) const {
  if (used == 0) return;
  uint64_t k = slotKey(key);
  std::span<const uint64_t> words = filterView();
  if (!words.empty()) {
    // find() reads the filter block first and goes on to the slots only if its bits are set, so
    // only the block is fetched. Without a filter, the key's first slot is fetched instead.
    __builtin_prefetch(words.data() +
                       filterBitsOf(k, words.size() / kBlockWords).block * kBlockWords);
    return;
  }
  std::span<const uint64_t> s = view();
  __builtin_prefetch(s.data() + (static_cast<size_t>(k >> 8) & (s.size() - 1)));
}

// The order is that of the packed file, for loadPacked() and packed() alike; moving an entry makes
// existing files load into the wrong tables.
std::array<WordPairs::Table*, kTables> WordPairs::tables() {
  return {&pairs_, &seconds_, &firsts_, &words_, &bounds_, &triples_, &histories_, &tripleSeconds_};
}

std::array<const WordPairs::Table*, kTables> WordPairs::tables() const {
  return {&pairs_, &seconds_, &firsts_, &words_, &bounds_, &triples_, &histories_, &tripleSeconds_};
}

void WordPairs::clear() {
  for (Table* t : tables()) t->reset();
  used_ = 0;
  maxTenths_ = 0;
  // Released after the tables are reset, so that no table still points into the mapping when it
  // goes.
  packedFile_.reset();
  stamp_.touch();
}

void WordPairs::put(uint64_t first, uint64_t second, uint8_t tenths) {
  pairs_.set(pairKey(first, second), tenths);  // a repeated pair keeps its last weight
  used_ = pairs_.used;
  uint64_t second1 = second == 0 ? 1 : second;
  // Keeps the highest weight seen. If a repeated pair replaces its weight with a lower one, this
  // and maxTenths_ stay at the old value, so they remain upper bounds but may not be exact.
  seconds_.set(second1, std::max(seconds_.find(second1), tenths));
  firsts_.set(first == 0 ? 1 : first, 1);
  maxTenths_ = std::max(maxTenths_, tenths);
}

void WordPairs::add(std::string_view first, std::string_view second, float weight) {
  // Rounds to tenths: 1.23 is stored as 12 and read back as 1.2, 30 is held at 255. A weight that
  // rounds to 0 or below is not stored, since an unlisted pair already reads as 0.
  float t = std::clamp(std::round(weight * 10.0f), 0.0f, 255.0f);
  if (t > 0) put(wordKey(first), wordKey(second), static_cast<uint8_t>(t));
  stamp_.touch();
}

void WordPairs::addWord(std::string_view word, std::string_view pinyin, float logProb) {
  // A log probability of -3.2 is stored as 64 and read back as -3.2. The lower limit is 1, not 0,
  // so that a reading of probability 1 still counts as listed.
  float t = std::clamp(std::round(-logProb * 20.0f), 1.0f, 255.0f);
  words_.set(readingKey(word, pinyin), static_cast<uint8_t>(t));
  stamp_.touch();
}

uint64_t WordPairs::tripleKey(uint64_t history, uint64_t third) {
  uint64_t k = mix64(history * 0xD6E8FEB86659FD93ull + mix64(third ^ 0x5851F42D4C957F2Dull));
  return k == 0 ? 1 : k;
}

void WordPairs::putTriple(uint64_t first, uint64_t second, uint64_t third, uint8_t tenths) {
  uint64_t history = pairKey(first, second);
  triples_.set(tripleKey(history, third), tenths);
  // Lets tripleHistory() settle with one lookup whether any triple starts with these two words,
  // before any third word is tried.
  histories_.set(history, 1);
  uint64_t third1 = third == 0 ? 1 : third;
  tripleSeconds_.set(third1, std::max(tripleSeconds_.find(third1), tenths));
}

void WordPairs::addTriple(std::string_view first, std::string_view second, std::string_view third,
                          float gain) {
  float t = std::clamp(std::round(gain * 10.0f), 0.0f, 255.0f);
  if (t > 0) putTriple(wordKey(first), wordKey(second), wordKey(third), static_cast<uint8_t>(t));
  stamp_.touch();
}

uint64_t WordPairs::tripleHistory(uint64_t first, uint64_t second) const {
  if (histories_.used == 0) return 0;
  uint64_t history = pairKey(first, second);
  return histories_.find(history) != 0 ? history : 0;
}

float WordPairs::findTriple(uint64_t history, uint64_t third) const {
  return static_cast<float>(triples_.find(tripleKey(history, third))) * 0.1f;
}

float WordPairs::maxTripleBefore(uint64_t third) const {
  return static_cast<float>(tripleSeconds_.find(third == 0 ? 1 : third)) * 0.1f;
}

// Each side adds its own constant, so one character can hold a start lift and an end lift in the
// same table.
uint64_t WordPairs::boundaryKey(uint64_t ch, ClauseSide side) {
  uint64_t k =
      mix64(ch + (side == ClauseSide::Start ? 0x2545F4914F6CDD1Dull : 0x61C8864680B583EBull));
  return k == 0 ? 1 : k;
}

// Frames share the boundary table under keys of their own: no new table, so the packed
// format stays as it is.
uint64_t WordPairs::frameKey(uint64_t first, uint64_t last) {
  uint64_t k = mix64(mix64(first + 0x7F4A7C15F39CC060ull) ^ (last + 0xD1B54A32D192ED03ull));
  return k == 0 ? 1 : k;
}

void WordPairs::putSigned(uint64_t key, int tenths) {
  // Limits the lift to -127..127, so the stored byte is 1..255: -12 becomes 116 and reads back as
  // -1.2.
  int v = std::clamp(tenths, 1 - kBoundaryZero, 255 - kBoundaryZero);
  bounds_.set(key, static_cast<uint8_t>(v + kBoundaryZero));
}

float WordPairs::signedLift(uint64_t key) const {
  uint8_t v = bounds_.find(key);
  // Absence must be tested before the offset is taken off, or an unlisted key would read as a lift
  // of -12.8.
  if (v == 0) return 0.0f;
  return static_cast<float>(static_cast<int>(v) - kBoundaryZero) * 0.1f;
}

void WordPairs::putBoundary(uint64_t ch, ClauseSide side, int tenths) {
  putSigned(boundaryKey(ch, side), tenths);
}

void WordPairs::addBoundary(std::string_view ch, ClauseSide side, float lift) {
  putBoundary(wordKey(ch), side, static_cast<int>(std::lround(lift * 10.0f)));
  stamp_.touch();
}

void WordPairs::addFrame(std::string_view first, std::string_view last, float lift) {
  putSigned(frameKey(wordKey(first), wordKey(last)), static_cast<int>(std::lround(lift * 10.0f)));
  stamp_.touch();
}

float WordPairs::boundaryLift(uint64_t ch, ClauseSide side) const {
  return signedLift(boundaryKey(ch, side));
}

float WordPairs::frameLift(uint64_t first, uint64_t last) const {
  if (bounds_.used == 0) return 0.0f;
  return signedLift(frameKey(first, last));
}

bool WordPairs::load(const std::string& pathUtf8, const DiagSink& diag) {
  constexpr std::string_view kText = ".txt";
  if (pathUtf8.ends_with(kText)) {
    std::string bin = pathUtf8.substr(0, pathUtf8.size() - kText.size()) + ".bin";
    std::string why;
    if (loadPacked(bin, why)) return true;
    // why stays empty when there is simply no packed file, so only one that exists but was refused
    // is reported.
    if (!why.empty()) diagReport(diag, bin + ": " + why + "; reading the text instead");
  }
  return loadText(pathUtf8);
}

bool WordPairs::loadPacked(const std::string& pathUtf8, std::string& why) {
  // Cleared before anything is checked, so each early return below leaves the table empty.
  clear();
  why.clear();
  auto file = std::make_shared<FileText>();
  if (!file->open(pathUtf8)) return false;  // no packed file is no fault
  std::string_view bytes = file->view();
  if (bytes.size() < kHeaderWords * 8) {
    why = "too short";
    return false;
  }
  auto word = [&](size_t i) { return readWord(bytes.data() + 8 * i); };
  if (word(0) != kPackedMagic) {
    why = "not a packed word-pair file";
    return false;
  }
  if (word(1) != kPackedVersion) {
    why = "format version " + std::to_string(word(1)) + ", not " + std::to_string(kPackedVersion);
    return false;
  }
  if (word(2) > 255) {
    why = "highest weight out of range";
    return false;
  }
  std::array<Table*, kTables> tables = this->tables();
  uint64_t total = kHeaderWords;
  for (size_t t = 0; t < kTables; ++t) {
    uint64_t count = word(3 + 2 * t);
    uint64_t used = word(4 + 2 * t);
    bool badUsed = count == 0 ? used != 0 : used >= count;  // a full table has no end to a probe
    // Probing masks with count - 1, which needs a power of two. With at most 2^32 slots and 2^28
    // filter words in each of the eight tables, the byte total stays below 2^39 and cannot wrap.
    if ((count != 0 && !std::has_single_bit(count)) || count > kMaxSlots || badUsed) {
      why = "table " + std::to_string(t) + " has a bad size";
      return false;
    }
    total += count + tables[t]->filterWordsFor(static_cast<size_t>(count));
  }
  // The exact match guarantees that the slot and filter pointers set below stay inside the file; a
  // truncated or lengthened file is refused.
  if (total * 8 != bytes.size()) {
    why = "size " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(total * 8);
    return false;
  }
  // The slots are read in place as words: a mapping is page-aligned and a read copy is
  // allocated aligned, but a view that is not must not be read so.
  if (reinterpret_cast<uintptr_t>(bytes.data()) % alignof(uint64_t) != 0) {
    why = "misaligned in memory";
    return false;
  }
  const auto* slots = reinterpret_cast<const uint64_t*>(bytes.data()) + kHeaderWords;
  for (size_t t = 0; t < kTables; ++t) {
    tables[t]->mapped = slots;
    tables[t]->mappedSize = static_cast<size_t>(word(3 + 2 * t));
    tables[t]->used = static_cast<size_t>(word(4 + 2 * t));
    slots += tables[t]->mappedSize;
  }
  // The filters follow after the slots of all tables, hence a second pass with the same running
  // pointer.
  for (Table* t : tables) {
    t->mappedFilter = slots;
    slots += t->filterWordsFor(t->mappedSize);
  }
  used_ = pairs_.used;
  maxTenths_ = static_cast<uint8_t>(word(2));
  // Moving the shared pointer leaves the FileText object where it is, so the pointers taken from
  // its view stay good.
  packedFile_ = std::move(file);
  stamp_.touch();
  if (empty()) {
    why = "lists nothing";
    clear();
    return false;
  }
  return true;
}

// Writes each table through its views, so owned and mapped tables both work. Free slots are
// written too, because a key's place depends on the slot count and its neighbours.
std::string WordPairs::packed() const {
  std::array<const Table*, kTables> tables = this->tables();
  std::string out;
  size_t total = kHeaderWords;
  for (const Table* t : tables) total += t->view().size() + t->filterView().size();
  out.reserve(total * 8);
  appendWord(out, kPackedMagic);
  appendWord(out, kPackedVersion);
  appendWord(out, maxTenths_);
  for (const Table* t : tables) {
    appendWord(out, t->view().size());
    appendWord(out, t->used);
  }
  for (const Table* t : tables)
    for (uint64_t slot : t->view()) appendWord(out, slot);
  for (const Table* t : tables)
    for (uint64_t word : t->filterView()) appendWord(out, word);
  return out;
}

bool WordPairs::loadText(const std::string& pathUtf8) {
  clear();
  FileText text;
  if (!text.open(pathUtf8)) return false;
  // Avoids repeated rehashing of the largest share of the lines: a text of 14,000,000 bytes is
  // taken as 1,000,000 pairs and gets 2,097,152 slots. The other tables grow as they fill.
  pairs_.reserve(text.view().size() / kLineBytes);
  forEachLine(text.view(), [&](std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    size_t a = line.find('\t');
    if (a == std::string_view::npos || a == 0) return;
    size_t b = line.find('\t', a + 1);
    if (b == std::string_view::npos || b == a + 1) return;
    std::string_view first = line.substr(0, a);
    std::string_view second = line.substr(a + 1, b - a - 1);
    std::string_view value = line.substr(b + 1);
    // A third tab marks a triple, and value then holds the third word and its tenths. This is
    // tested first, so a line of four fields is never taken for a boundary, frame, reading or
    // pair.
    if (size_t c = value.find('\t'); c != std::string_view::npos) {
      uint8_t t = parseByte(value.substr(c + 1));
      if (c > 0 && t != 0)
        putTriple(wordKey(first), wordKey(second), wordKey(value.substr(0, c)), t);
      return;
    }
    constexpr std::string_view kStart = "<s>";
    constexpr std::string_view kEnd = "</s>";
    if (first == kStart || second == kEnd) {
      int tenths = 0;
      if (parseTenths(value, tenths) && tenths != 0) {
        bool start = first == kStart;
        putBoundary(wordKey(start ? second : first), start ? ClauseSide::Start : ClauseSide::End,
                    tenths);
      }
      return;
    }
    // Both marks are glued to a character here: <s>当, 时</s> and 15 store a lift of 1.5 for that
    // frame. The bare marks were handled above, so neither character is empty.
    if (first.starts_with(kStart) && second.ends_with(kEnd)) {
      int tenths = 0;
      if (parseTenths(value, tenths) && tenths != 0)
        putSigned(frameKey(wordKey(first.substr(kStart.size())),
                           wordKey(second.substr(0, second.size() - kEnd.size()))),
                  tenths);
      return;
    }
    // A weight that is 0 or not a number drops the line, as 0 could not be told from absent.
    uint8_t t = parseByte(value);
    if (t == 0) return;
    if (second[0] >= 'a' && second[0] <= 'z')  // no word of the list is spelled in Latin
      words_.set(readingKey(first, second), t);
    else
      put(wordKey(first), wordKey(second), t);
  });
  stamp_.touch();
  return !empty();
}

float WordPairs::find(uint64_t first, uint64_t second) const {
  return static_cast<float>(pairs_.find(pairKey(first, second))) * 0.1f;
}

// Hashes word and pinyin together, so a word with two readings has two scores. The pinyin must be
// spelled byte for byte as in the list, spaces included.
uint64_t WordPairs::readingKey(std::string_view word, std::string_view pinyin) {
  uint64_t k = mix64(wordKey(word) ^ mix64(wordKey(pinyin) + 0x9E3779B97F4A7C15ull));
  return k == 0 ? 1 : k;
}

// Leaves logProb untouched when the reading is not listed, so the caller must check the result.
bool WordPairs::wordScore(uint64_t reading, float& logProb) const {
  uint8_t w = words_.find(reading);
  if (w == 0) return false;
  logProb = static_cast<float>(w) * -0.05f;
  return true;
}

// Maps a number of 0 to 1 just as put() does when it stores the bound; the two must agree.
float WordPairs::maxBefore(uint64_t second) const {
  return static_cast<float>(seconds_.find(second == 0 ? 1 : second)) * 0.1f;
}

}  // namespace kavri
