// The line reader of dictionary files and the compact system word list.
#include "core/dict_words.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/side_task.h"
#include "core/text.h"

namespace kavri {

namespace {

// A signed decimal as strtoll reads it (blanks, sign, digits), saturating at the limits.
int64_t parseSigned(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size() || s[i] < '0' || s[i] > '9') return 0;  // a sign needs digits right after it
  uint64_t magnitude = parseUnsigned(s.substr(i));
  if (negative) {
    return magnitude >= static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                             : -static_cast<int64_t>(magnitude);
  }
  return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
}

uint32_t parseFreq(std::string_view s) {
  return static_cast<uint32_t>(std::min<uint64_t>(parseUnsigned(s), UINT32_MAX));
}

// splitTabs() by a library search per field: the system list's million or so fields are
// found several times faster than by a loop over their bytes.
template <size_t N>
size_t splitFields(std::string_view line, std::string_view (&cols)[N]) {
  size_t count = 0;
  const char* start = line.data();
  const char* end = start + line.size();
  for (;;) {
    const char* tab =
        static_cast<const char*>(std::memchr(start, '\t', static_cast<size_t>(end - start)));
    const char* stop = tab ? tab : end;
    if (count < N) cols[count] = std::string_view(start, static_cast<size_t>(stop - start));
    ++count;
    if (!tab) return count;
    start = tab + 1;
  }
}

// lineCount() by a library search per line.
size_t countLines(std::string_view text) {
  size_t n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (!nl) return n + 1;
    ++n;
    p = static_cast<const char*>(nl) + 1;
  }
  return n;
}

uint32_t addSaturating(uint32_t a, uint32_t b) {
  return b > UINT32_MAX - a ? UINT32_MAX : a + b;
}

// A syllable of up to seven bytes as one integer: its bytes from the top down, its length
// below; 0 for a longer one, which the tables keep aside.
uint64_t packSyllable(std::string_view raw) {
  if (raw.size() > 7) return 0;
  uint64_t packed = 0;
  for (char c : raw) packed = (packed << 8) | static_cast<unsigned char>(c);
  return (packed << (8 * (8 - raw.size()))) | raw.size();
}

// Calls fn(packed, raw) for each syllable of a pinyin of space-separated syllables.
template <typename Fn>
void forEachSyllable(std::string_view pinyin, Fn&& fn) {
  size_t start = 0;
  for (size_t i = 0; i <= pinyin.size(); ++i) {
    if (i < pinyin.size() && pinyin[i] != ' ') continue;
    if (i > start) {
      std::string_view raw = pinyin.substr(start, i - start);
      fn(packSyllable(raw), raw);
    }
    start = i + 1;
  }
}

// Which syllables of one pinyin SyllableFolds holds, for adding its words' freqs to them.
struct HeldSyllables {
  static constexpr size_t kMax = 16;
  uint16_t slot[kMax] = {};
  size_t count = 0;
  bool all = true;  // false: some syllable is not held, and the sums take the whole pinyin
};

// The syllables as written that one run of the list reads over and over (a few hundred
// distinct ones among a quarter of a million words): each is folded once, and the freqs of
// the words holding it are summed in place. Syllables of more than seven bytes, or beyond
// what the table takes, are folded and summed the ordinary way.
class SyllableFolds {
 public:
  explicit SyllableFolds(const FuzzyOptions& fuzzy) : fuzzy_(fuzzy), slots_(kSlots) {}

  // writeKey() of pinyin, noting the syllables held.
  size_t writeKey(char* d, std::string_view pinyin, HeldSyllables& held) {
    held.count = 0;
    held.all = true;
    size_t len = 0;
    forEachSyllable(pinyin, [&](uint64_t packed, std::string_view raw) {
      size_t at = packed != 0 ? find(packed, raw) : kSlots;
      if (at < kSlots && held.count < HeldSyllables::kMax) {
        const Slot& s = slots_[at];
        std::memcpy(d + len, s.folded, s.foldedLen);
        len += s.foldedLen;
        held.slot[held.count++] = static_cast<uint16_t>(at);
      } else {
        len += normalizeTo(d + len, raw, fuzzy_);
        held.all = false;
      }
    });
    return len;
  }

  // Adds freq to each syllable of pinyin, which writeKey() found held as held says.
  void addFreq(std::string_view pinyin, const HeldSyllables& held, uint32_t freq,
               SyllableSums& rest) {
    if (!held.all) {
      rest.add(pinyin, freq);
      return;
    }
    for (size_t i = 0; i < held.count; ++i) {
      uint32_t& sum = slots_[held.slot[i]].sum;
      sum = addSaturating(sum, freq);
    }
  }

  // Hands the sums of the syllables held over to sums.
  void addTo(SyllableSums& sums) const {
    std::string raw;
    for (const Slot& s : slots_) {
      if (s.raw == 0) continue;
      raw.clear();
      size_t len = static_cast<size_t>(s.raw & 0xFF);
      for (size_t b = 0; b < len; ++b) raw += static_cast<char>(s.raw >> (56 - 8 * b));
      sums.add(raw, s.sum);  // one syllable: no spaces
    }
  }

 private:
  static constexpr size_t kSlots = 1024;  // kept at most half full
  struct Slot {
    uint64_t raw = 0;  // the syllable packed: its bytes from the top down, its length below
    uint32_t sum = 0;
    uint8_t foldedLen = 0;
    char folded[7] = {};
  };

  // The slot of a packed syllable, taken if need be; kSlots when the table is full.
  size_t find(uint64_t packed, std::string_view raw) {
    size_t i = static_cast<size_t>((packed * 0x9E3779B97F4A7C15ULL) >> 54) & (kSlots - 1);
    while (slots_[i].raw != 0 && slots_[i].raw != packed) i = (i + 1) & (kSlots - 1);
    if (slots_[i].raw == 0) {
      if (2 * used_ >= kSlots) return kSlots;
      ++used_;
      slots_[i].raw = packed;
      slots_[i].foldedLen = static_cast<uint8_t>(normalizeTo(slots_[i].folded, raw, fuzzy_));
    }
    return i;
  }

  FuzzyOptions fuzzy_;
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

}  // namespace

bool parseWordLine(std::string_view line, bool isUser, WordView& e) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return false;
  std::string_view cols[6];
  size_t count = splitFields(line, cols);
  if (count < 3 || cols[0].empty()) return false;
  e.word = cols[0];
  e.pinyin = cols[1];
  e.freq = parseFreq(cols[2]);
  e.lastUsed = 0;
  e.type = isUser ? kTypeLearned : kTypeWord;
  e.cat = 0;
  if (count >= 5) {
    e.lastUsed = parseSigned(cols[3]);
    e.type = static_cast<uint8_t>(parseUnsigned(cols[4]) % 256);
  }
  if (count >= 6) {
    e.cat = static_cast<uint8_t>(parseUnsigned(cols[5]) % 256);
  } else if (isUser && count == 5 && e.type == kTypeName) {
    e.cat = 2;  // a name written before categories existed: unclassified
  }
  return true;
}

size_t writeKey(char* d, std::string_view pinyin, const FuzzyOptions& fuzzy) {
  size_t len = 0;
  size_t start = 0;
  for (size_t i = 0; i <= pinyin.size(); ++i) {
    if (i < pinyin.size() && pinyin[i] != ' ') continue;
    if (i > start) len += normalizeTo(d + len, pinyin.substr(start, i - start), fuzzy);
    start = i + 1;
  }
  return len;
}

void appendKey(std::string& key, std::string_view pinyin, const FuzzyOptions& fuzzy) {
  size_t base = key.size();
  key.resize(base + pinyin.size());
  key.resize(base + writeKey(key.data() + base, pinyin, fuzzy));
}

void SyllableSums::add(std::string_view pinyin, uint32_t freq) {
  forEachSyllable(pinyin,
                  [&](uint64_t packed, std::string_view raw) { addPacked(packed, freq, raw); });
}

void SyllableSums::addOne(std::string_view raw, uint32_t freq) {
  addPacked(packSyllable(raw), freq, raw);
}

// A packed syllable goes to the table while it has room; anything else is kept aside.
void SyllableSums::addPacked(uint64_t packed, uint32_t freq, std::string_view raw) {
  if (packed != 0) {
    if (slots_.empty()) slots_.resize(kSlots);
    size_t i = static_cast<size_t>((packed * 0x9E3779B97F4A7C15ULL) >> 54) & (kSlots - 1);
    while (slots_[i].first != 0 && slots_[i].first != packed) i = (i + 1) & (kSlots - 1);
    if (slots_[i].first != 0 || 2 * used_ < kSlots) {
      if (slots_[i].first == 0) {
        slots_[i].first = packed;
        ++used_;
      }
      slots_[i].second = addSaturating(slots_[i].second, freq);
      return;
    }
  }
  uint32_t& sum = rest_[std::string(raw)];
  sum = addSaturating(sum, freq);
}

void SyllableSums::merge(const SyllableSums& other) {
  for (const auto& [packed, sum] : other.slots_) {
    if (packed == 0) continue;
    std::string raw;
    size_t len = static_cast<size_t>(packed & 0xFF);
    for (size_t b = 0; b < len; ++b) raw += static_cast<char>(packed >> (56 - 8 * b));
    addPacked(packed, sum, raw);
  }
  for (const auto& [syl, sum] : other.rest_) addOne(syl, sum);
}

void SyllableSums::clear() {
  slots_.clear();
  used_ = 0;
  rest_.clear();
}

bool SystemWords::rowLess(const Row& a, const Row& b) const {
  std::string_view ka = keyOfRow(a);
  std::string_view kb = keyOfRow(b);
  // Neighbours of one key share its copy: no need to compare the bytes.
  if (ka.data() != kb.data() || ka.size() != kb.size()) {
    int c = ka.compare(kb);
    if (c != 0) return c < 0;
  }
  return a.freq > b.freq;
}

SystemWords::Row SystemWords::makeRow(const WordView& w, uint32_t wordOffset, uint32_t keyOffset,
                                      size_t keyLen, std::vector<Rare>& rare) {
  Row r{};
  r.word = wordOffset;
  r.key = keyOffset;
  r.freq = w.freq;
  r.type = w.type;
  constexpr size_t kShort = 255;
  if (w.lastUsed == 0 && w.cat == 0 && w.word.size() <= kShort && w.pinyin.size() <= kShort &&
      keyLen <= kShort) {
    r.wordLen = static_cast<uint8_t>(w.word.size());
    r.pinyinLen = static_cast<uint8_t>(w.pinyin.size());
    r.keyLen = static_cast<uint8_t>(keyLen);
  } else {
    rare.push_back(Rare{w.lastUsed, static_cast<uint32_t>(w.word.size()),
                        static_cast<uint32_t>(w.pinyin.size()), static_cast<uint32_t>(keyLen),
                        w.cat});
    r.rare = static_cast<uint32_t>(rare.size());
  }
  return r;
}

// Parses the lines of one run into its rows and keys. Its key space is as large as its text,
// which holds every key: a key is never longer than the pinyin it comes from.
void SystemWords::parseRun(Run& run, const FuzzyOptions& fuzzy) {
  std::string_view all = text_.view();
  SyllableFolds folds(fuzzy);
  WordView w;
  std::string_view prevPinyin;  // of the last row, whose key is the last one written
  HeldSyllables prevHeld;       // its syllables
  HeldSyllables held;
  uint32_t pinyinFreq = 0;  // the freqs of the rows since prevPinyin began
  forEachLine(run.text, [&](std::string_view line) {
    if (!parseWordLine(line, false, w)) return;
    size_t keyOffset = 0;
    size_t keyLen = 0;
    if (run.count > 0 && w.pinyin == prevPinyin) {
      pinyinFreq = addSaturating(pinyinFreq, w.freq);
      // Neighbours mostly share their pinyin: its key is taken over without folding it again.
      std::string_view prev = keyOfRun(run, run.rows[run.count - 1]);
      keyOffset = static_cast<size_t>(prev.data() - keys_.data());
      keyLen = prev.size();
    } else {
      char* key = run.keys + run.keyUsed;
      keyLen = folds.writeKey(key, w.pinyin, held);
      if (keyLen == 0) return;
      keyOffset = run.keyBase + run.keyUsed;
      // Words of one key are usually next to each other: they share its copy.
      std::string_view prev =
          run.count > 0 ? keyOfRun(run, run.rows[run.count - 1]) : std::string_view();
      if (run.count > 0 && prev == std::string_view(key, keyLen)) {
        keyOffset = static_cast<size_t>(prev.data() - keys_.data());
        keyLen = prev.size();
      } else {
        run.keyUsed += keyLen;
      }
      // The syllables of a pinyin are counted once, for all its rows together.
      if (run.count > 0) folds.addFreq(prevPinyin, prevHeld, pinyinFreq, run.sylSums);
      pinyinFreq = w.freq;
      prevHeld = held;
    }
    prevPinyin = w.pinyin;
    run.rows[run.count++] = makeRow(w, static_cast<uint32_t>(w.word.data() - all.data()),
                                    static_cast<uint32_t>(keyOffset), keyLen, run.rare);
  });
  if (run.count > 0) folds.addFreq(prevPinyin, prevHeld, pinyinFreq, run.sylSums);
  folds.addTo(run.sylSums);
}

std::string_view SystemWords::keyOfRun(const Run& run, const Row& r) const {
  size_t len = r.rare == 0 ? r.keyLen : run.rare[r.rare - 1].keyLen;
  return std::string_view(keys_.data() + r.key, len);
}

void SystemWords::load(FileText text, const FuzzyOptions& fuzzy) {
  clear();
  text_ = std::move(text);
  // Offsets are 32 bits: a file beyond 4 GB is read up to there.
  constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max();
  std::string_view all = text_.view();
  if (all.size() > kMaxText) all = all.substr(0, kMaxText);

  // A large list is parsed in two runs at once, each into its own part of the row and key
  // arrays; both are sized for the most the text can hold, and memory never written is
  // never touched.
  constexpr size_t kSplitAt = 1 << 16;
  size_t mid = all.size();
  if (all.size() >= kSplitAt) {
    size_t nl = all.find('\n', all.size() / 2);
    mid = nl == std::string_view::npos ? all.size() : nl + 1;
  }
  Run first;
  first.text = all.substr(0, mid);
  Run second;
  second.text = all.substr(mid);
  second.keyBase = mid;
  size_t firstLines = countLines(first.text);
  rows_.resize(firstLines + countLines(second.text));
  keys_.resize(all.size());
  first.rows = rows_.data();
  first.keys = keys_.data();
  second.rows = rows_.data() + firstLines;
  second.keys = keys_.data() + mid;
  {
    SideTask other([&] { parseRun(second, fuzzy); });
    parseRun(first, fuzzy);
  }

  // Close the gap a skipped line leaves, and number the second run's rare parts after the
  // first's.
  for (size_t i = 0; i < second.count; ++i)
    if (second.rows[i].rare != 0) second.rows[i].rare += static_cast<uint32_t>(first.rare.size());
  if (first.count < firstLines)
    std::memmove(rows_.data() + first.count, second.rows, second.count * sizeof(Row));
  rows_.resize(first.count + second.count);
  keys_.resize(second.keyUsed > 0 ? second.keyBase + second.keyUsed : first.keyUsed);
  rare_ = std::move(first.rare);
  rare_.insert(rare_.end(), second.rare.begin(), second.rare.end());
  sylSums_ = std::move(first.sylSums);
  sylSums_.merge(second.sylSums);

  // The shipped file is usually in order already; checking is much cheaper than sorting.
  viewOwned();
  auto less = [this](const Row& a, const Row& b) { return rowLess(a, b); };
  if (!std::is_sorted(rows_.begin(), rows_.end(), less))
    std::sort(rows_.begin(), rows_.end(), less);
  indexShortRows();
  indexKeyPairs();
  viewOwned();
}

void SystemWords::indexShortRows() {
  shortRows_.clear();
  for (size_t i = 0; i < rowCount_; ++i) {
    const Row& r = rowData_[i];
    size_t wordLen = r.rare == 0 ? r.wordLen : rareData_[r.rare - 1].wordLen;
    if (wordLen <= kShortWord) shortRows_.push_back(static_cast<uint32_t>(i));
  }
}

void SystemWords::add(std::string_view word, std::string_view pinyin, uint32_t freq, uint8_t type,
                      int64_t lastUsed, uint8_t cat) {
  if (word.empty()) return;
  ownMapped();
  stamp_.touch();
  uint32_t offset = static_cast<uint32_t>(text_.view().size());
  text_.append(std::string(word) + '\t' + std::string(pinyin) + '\n');
  std::string_view text = text_.view();
  WordView w{text.substr(offset, word.size()),
             text.substr(offset + word.size() + 1, pinyin.size()),
             freq,
             type,
             cat,
             lastUsed};
  size_t keyOffset = keys_.size();
  keys_.resize(keyOffset + pinyin.size());
  size_t keyLen = writeKey(keys_.data() + keyOffset, pinyin, kFoldAll);
  keys_.resize(keyOffset + keyLen);
  viewOwned();
  if (keyLen == 0) return;
  sylSums_.add(pinyin, freq);
  Row r = makeRow(w, offset, static_cast<uint32_t>(keyOffset), keyLen, rare_);
  viewOwned();
  auto at = std::upper_bound(rows_.begin(), rows_.end(), r,
                             [this](const Row& a, const Row& b) { return rowLess(a, b); });
  rows_.insert(at, r);
  viewOwned();
  indexShortRows();
  indexKeyPairs();
  viewOwned();
}

void SystemWords::indexKeyPairs() {
  pairStart_.assign(kPairs + 1, static_cast<uint32_t>(rowCount_));
  size_t row = 0;
  for (size_t pair = 0; pair < kPairs; ++pair) {
    const char bytes[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    std::string_view first(bytes, 2);
    while (row < rowCount_ && keyAt(row) < first) ++row;
    pairStart_[pair] = static_cast<uint32_t>(row);
  }
}

void SystemWords::clear() {
  stamp_.touch();
  text_.clear();
  keys_.clear();
  rows_.clear();
  rare_.clear();
  shortRows_.clear();
  pairStart_.clear();
  sylSums_.clear();
  image_.reset();
  viewOwned();
}

size_t SystemWords::lowerBound(std::string_view key) const {
  size_t lo = 0;
  size_t hi = rowCount_;
  // The rows not below the key's first two bytes and those not below the next two bytes
  // bound the answer: the search starts within a few hundred rows instead of all of them.
  if (key.size() >= 2 && pairData_ != nullptr) {
    size_t pair = static_cast<size_t>(static_cast<unsigned char>(key[0])) << 8 |
                  static_cast<unsigned char>(key[1]);
    lo = pairData_[pair];
    hi = pairData_[pair + 1];
  }
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (keyAt(mid) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void SystemWords::viewOwned() {
  image_.reset();
  rowData_ = rows_.data();
  rowCount_ = rows_.size();
  keyData_ = keys_.data();
  keyCount_ = keys_.size();
  rareData_ = rare_.data();
  rareCount_ = rare_.size();
  pairData_ = pairStart_.empty() ? nullptr : pairStart_.data();
}

void SystemWords::ownMapped() {
  if (!image_) return;
  rows_.assign(rowData_, rowData_ + rowCount_);
  keys_.assign(keyData_, keyData_ + keyCount_);
  rare_.assign(rareData_, rareData_ + rareCount_);
  pairStart_.assign(pairData_, pairData_ + kPairs + 1);
  viewOwned();
}

namespace {

template <typename T>
std::string_view bytesOf(const T* data, size_t count) {
  return std::string_view(reinterpret_cast<const char*>(data), count * sizeof(T));
}

// A section read in place as count elements of T; false when its size is no whole number
// of them.
template <typename T>
bool viewSection(std::string_view bytes, const T*& data, size_t& count) {
  static_assert(alignof(T) <= 8, "image sections are aligned to eight bytes");
  if (bytes.size() % sizeof(T) != 0) return false;
  data = reinterpret_cast<const T*>(bytes.data());
  count = bytes.size() / sizeof(T);
  return true;
}

void appendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The rows and rare parts are written as the program holds them: the image is little-endian
// and only ever read on little-endian machines.
static_assert(std::endian::native == std::endian::little);

void SystemWords::addTo(TableImageWriter& image) const {
  static_assert(sizeof(Row) == 20 && sizeof(Rare) == 24, "no padding in image rows");
  image.add(kImageWordRows, bytesOf(rowData_, rowCount_));
  image.add(kImageWordRare, bytesOf(rareData_, rareCount_));
  image.add(kImageWordKeys, std::string_view(keyData_, keyCount_));
  image.add(kImageWordShortRows, bytesOf(shortRows_.data(), shortRows_.size()));
  if (pairData_ != nullptr) image.add(kImageWordPairStarts, bytesOf(pairData_, kPairs + 1));
  // Each syllable as its sum, its length and its bytes, in the order the sums hold them.
  std::string sums;
  sylSums_.forEach([&](std::string_view raw, uint32_t sum) {
    appendU32(sums, sum);
    appendU32(sums, static_cast<uint32_t>(raw.size()));
    sums += raw;
  });
  image.add(kImageWordSyllableSums, sums);
}

// Every row lies inside the text and the keys, and its rare part exists: at() reads its
// views without checks, so an image whose checksum happens to hold is checked once here.
bool SystemWords::rowsFit(const Row* rows, size_t rowCount, const Rare* rare, size_t rareCount,
                          size_t textSize, size_t keySize) {
  // The furthest ends over all rows in one pass without branches (a row with a rare part
  // has zero lengths of its own), then the few rows with a rare part.
  uint64_t wordEnd = 0;
  uint64_t keyEnd = 0;
  uint64_t rareMax = 0;
  for (size_t i = 0; i < rowCount; ++i) {
    const Row& r = rows[i];
    wordEnd = std::max<uint64_t>(wordEnd, uint64_t{r.word} + r.wordLen + r.pinyinLen);
    keyEnd = std::max<uint64_t>(keyEnd, uint64_t{r.key} + r.keyLen);
    rareMax = std::max<uint64_t>(rareMax, r.rare);
  }
  if (rowCount > 0 && (wordEnd + 1 > textSize || keyEnd > keySize)) return false;
  if (rareMax > rareCount) return false;
  if (rareMax == 0) return true;
  for (size_t i = 0; i < rowCount; ++i) {
    const Row& r = rows[i];
    if (r.rare == 0) continue;
    const Rare& x = rare[r.rare - 1];
    if (uint64_t{r.word} + x.wordLen + 1 + x.pinyinLen > textSize ||
        uint64_t{r.key} + x.keyLen > keySize)
      return false;
  }
  return true;
}

bool SystemWords::loadImage(FileText&& text, const TableImage& image, std::string& why) {
  clear();
  const Row* rows = nullptr;
  const Rare* rare = nullptr;
  const uint32_t* shortRows = nullptr;
  const uint32_t* pairs = nullptr;
  size_t rowCount = 0;
  size_t rareCount = 0;
  size_t shortCount = 0;
  size_t pairCount = 0;
  std::string_view keys = image.section(kImageWordKeys);
  if (!viewSection(image.section(kImageWordRows), rows, rowCount) ||
      !viewSection(image.section(kImageWordRare), rare, rareCount) ||
      !viewSection(image.section(kImageWordShortRows), shortRows, shortCount) ||
      !viewSection(image.section(kImageWordPairStarts), pairs, pairCount) ||
      pairCount != kPairs + 1 || rowCount == 0 || pairs[kPairs] != rowCount ||
      shortCount > rowCount) {
    why = "the word list's sections are missing or mis-sized";
    return false;
  }
  if (!rowsFit(rows, rowCount, rare, rareCount, text.view().size(), keys.size()) ||
      !std::all_of(shortRows, shortRows + shortCount, [&](uint32_t r) { return r < rowCount; }) ||
      !std::is_sorted(pairs, pairs + kPairs + 1)) {
    why = "the word list's sections point outside the text or the keys";
    return false;
  }
  std::string_view sums = image.section(kImageWordSyllableSums);
  SyllableSums sylSums;
  for (size_t at = 0; at < sums.size();) {
    uint32_t head[2];
    if (sums.size() - at < sizeof head) break;
    std::memcpy(head, sums.data() + at, sizeof head);
    at += sizeof head;
    if (head[1] > sums.size() - at) break;
    sylSums.add(sums.substr(at, head[1]), head[0]);
    at += head[1];
  }
  text_ = std::move(text);
  image_ = image.file();
  rowData_ = rows;
  rowCount_ = rowCount;
  keyData_ = keys.data();
  keyCount_ = keys.size();
  rareData_ = rare;
  rareCount_ = rareCount;
  pairData_ = pairs;
  shortRows_.assign(shortRows, shortRows + shortCount);
  sylSums_ = std::move(sylSums);
  return true;
}

}  // namespace kavri
