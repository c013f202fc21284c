// Stroke and radical indexes over the single characters of the system dictionary, and the
// best characters per initial letter for abbreviated input.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "core/dict.h"
#include "core/dict_weights.h"
#include "core/table_image.h"

namespace kavri {

namespace {

constexpr size_t kStrokeScanMax = 400;  // prefix matches gathered before ranking
constexpr size_t kInitialCharsMax = 16;

bool isOneChar(std::string_view word) {
  return !word.empty() && utf8Chars(word) == 1 &&
         static_cast<size_t>(utf8Len(static_cast<unsigned char>(word[0]))) == word.size();
}

// A row of the system list per character code, in one open-addressed block: the stroke
// index looks up each of its tens of thousands of characters here.
class CharRows {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  explicit CharRows(size_t most) {
    while ((size_t{1} << bits_) < 2 * most) ++bits_;
    slots_.assign(size_t{1} << bits_, Slot{0, kNone});
  }
  // The row stored for code, kNone until one is.
  uint32_t& at(uint32_t code) {
    Slot& s = slots_[slotOf(code)];
    s.code = code;
    return s.row;
  }
  uint32_t find(uint32_t code) const { return slots_[slotOf(code)].row; }

 private:
  struct Slot {
    uint32_t code;
    uint32_t row;
  };
  // The slot holding code, or the free one where it would go.
  size_t slotOf(uint32_t code) const {
    size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>((code * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
    while (slots_[i].code != code && slots_[i].row != kNone) i = (i + 1) & mask;
    return i;
  }
  int bits_ = 6;
  std::vector<Slot> slots_;
};

// Sorts by stroke letters as a string compare does, deciding nearly every comparison on the
// first sixteen letters packed into two integers. The comparisons come out exactly as the
// string compare's, so equal sequences end in the same order as sorting the strings would
// leave them.
void sortStrokeIndex(std::vector<std::pair<std::string_view, uint32_t>>& index) {
  struct Keyed {
    uint64_t hi;
    uint64_t lo;
    std::pair<std::string_view, uint32_t> entry;
  };
  auto pack = [](std::string_view s, size_t from) {
    uint64_t v = 0;
    for (size_t i = from; i < from + 8; ++i)
      v = (v << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return v;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(index.size());
  for (const auto& e : index) keyed.push_back(Keyed{pack(e.first, 0), pack(e.first, 8), e});
  // A zero byte sorts like the end of the text, so a tie of the packed prefixes is settled
  // by the letters themselves.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    return a.entry.first < b.entry.first;
  });
  for (size_t i = 0; i < keyed.size(); ++i) index[i] = keyed[i].entry;
}

void appendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void appendU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The checksums of the stroke and radical texts in dir: the sections made from them are
// taken only while both are unchanged. A missing text sums as an empty one.
std::string strokeSourceSums(const std::string& dir) {
  std::string out;
  for (const char* name : {"/strokes.txt", "/radicals.txt"}) {
    FileText text;
    appendU64(out, imageSum(text.open(dir + name) ? text.view() : std::string_view()));
  }
  return out;
}

// A stroke index record: the row in the system list, then where its letters are.
constexpr size_t kStrokeRecordBytes = 12;

}  // namespace

void Dictionary::addAuxTo(TableImageWriter& image, const std::string& dir) const {
  image.add(kImageStrokeSources, strokeSourceSums(dir));
  std::string records;
  std::string letters;
  records.reserve(kStrokeRecordBytes * strokeIndex.size());
  for (const auto& [strokes, row] : strokeIndex) {
    appendU32(records, row);
    appendU32(records, static_cast<uint32_t>(letters.size()));
    appendU32(records, static_cast<uint32_t>(strokes.size()));
    letters += strokes;
  }
  image.add(kImageStrokeIndex, records);
  image.add(kImageStrokeLetters, letters);
  // Sorted, so that the same tables always make the same image.
  std::vector<uint64_t> radicals;
  radicals.reserve(radicalInitials.size());
  for (const auto& [key, letter] : radicalInitials)
    radicals.push_back((key << 8) | static_cast<unsigned char>(letter));
  std::sort(radicals.begin(), radicals.end());
  std::string radicalBytes;
  for (uint64_t r : radicals) appendU64(radicalBytes, r);
  image.add(kImageRadicalInitials, radicalBytes);
}

bool Dictionary::loadAuxImage(const std::string& dir) {
  // The rows are those of the list as mapped, not of another list or of this one changed.
  if (!systemFromImage || systemImageStamp != systemItems.stamp()) return false;
  std::string_view sums = systemImage.section(kImageStrokeSources);
  std::string_view records = systemImage.section(kImageStrokeIndex);
  std::string_view letters = systemImage.section(kImageStrokeLetters);
  std::string_view radicals = systemImage.section(kImageRadicalInitials);
  if (sums.empty() || records.size() % kStrokeRecordBytes != 0 || radicals.size() % 8 != 0 ||
      sums != strokeSourceSums(dir))
    return false;
  auto u32 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  const size_t rows = systemItems.size();
  strokeIndex.reserve(records.size() / kStrokeRecordBytes);
  for (size_t i = 0; i < records.size(); i += kStrokeRecordBytes) {
    uint32_t row = u32(records.data() + i);
    uint32_t from = u32(records.data() + i + 4);
    uint32_t size = u32(records.data() + i + 8);
    if (row >= rows || from > letters.size() || size > letters.size() - from) {
      strokeIndex.clear();
      return false;
    }
    strokeIndex.emplace_back(letters.substr(from, size), row);
  }
  radicalInitials.reserve(radicals.size() / 8);
  for (size_t i = 0; i < radicals.size(); i += 8) {
    uint64_t r;
    std::memcpy(&r, radicals.data() + i, 8);
    radicalInitials.emplace(r >> 8, static_cast<char>(r & 0xFF));
  }
  return true;
}

void Dictionary::loadAux(const std::string& dir) {
  strokeIndex.clear();
  radicalInitials.clear();
  strokeText.clear();
  if (loadAuxImage(dir)) return;
  // The most frequent entry of each single character (the first of equals), by packed code.
  CharRows chars(systemItems.shortRows().size());
  for (uint32_t i : systemItems.shortRows()) {
    WordView e = systemItems.at(i);
    uint32_t code = 0;
    if (!packChar(e.word, code)) continue;
    uint32_t& row = chars.at(code);
    if (row == CharRows::kNone || e.freq > systemItems.at(row).freq) row = i;
  }

  // The stroke letters stay in the file's text, which is kept for them.
  if (strokeText.open(dir + "/strokes.txt")) {
    strokeIndex.reserve(lineCount(strokeText.view()));
    forEachLine(strokeText.view(), [&](std::string_view line) {
      if (line.empty() || line[0] == '#') return;
      size_t tab = line.find('\t');
      if (tab == std::string_view::npos || tab < 3 || tab + 1 >= line.size()) return;
      uint32_t code = 0;
      if (!packChar(line.substr(0, tab), code)) return;
      uint32_t row = chars.find(code);
      if (row != CharRows::kNone) strokeIndex.emplace_back(line.substr(tab + 1), row);
    });
  }
  sortStrokeIndex(strokeIndex);

  FileText radicals;
  if (radicals.open(dir + "/radicals.txt")) {
    radicalInitials.reserve(1 << 15);
    forEachLine(radicals.view(), [&](std::string_view line) {
      if (line.empty() || line[0] == '#') return;
      size_t tab1 = line.find('\t');
      if (tab1 == std::string_view::npos || tab1 < 3) return;
      size_t tab2 = line.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos || tab2 + 1 >= line.size() || line[tab2 + 1] == '\t')
        return;
      uint64_t key = 0;
      // A key longer than one character can never be asked for.
      if (radicalKey(line.substr(0, tab1), key)) radicalInitials[key] = line[tab2 + 1];
    });
  }
}

bool Dictionary::radicalKey(std::string_view ch, uint64_t& key) {
  if (ch.empty() || ch.size() > 4) return false;
  key = ch.size();
  for (char b : ch) key = (key << 8) | static_cast<unsigned char>(b);
  return true;
}

void Dictionary::lookupByStroke(const std::string& strokes, std::vector<Candidate>& out,
                                size_t limit) const {
  out.clear();
  if (strokes.empty()) return;
  auto it = std::lower_bound(strokeIndex.begin(), strokeIndex.end(), std::string_view(strokes),
                             [](const auto& p, std::string_view s) { return p.first < s; });
  // A character whose strokes are exactly those typed ranks as if kCompleteStrokesFactor times
  // as frequent: the word counts rank characters by their use inside words too, so a simple
  // character typed to its end (十 for h s) sank below the many common ones it begins.
  struct Found {
    WordView entry;
    double rank;
  };
  std::vector<Found> found;
  for (; it != strokeIndex.end() && found.size() < kStrokeScanMax; ++it) {
    if (it->first.compare(0, strokes.size(), strokes) != 0) break;
    WordView e = systemItems.at(it->second);
    bool complete = it->first.size() == strokes.size();
    found.push_back(
        Found{e, static_cast<double>(e.freq) * (complete ? kCompleteStrokesFactor : 1.0)});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.rank > b.rank; });
  if (found.size() > limit) found.resize(limit);
  for (const auto& [e, rank] : found) {
    Candidate c;
    static_cast<Entry&>(c) = e.toEntry();
    c.score = static_cast<float>(std::log10(e.freq + 10.0));
    out.push_back(std::move(c));
  }
}

char Dictionary::radicalInitialOf(const std::string& word) const {
  if (word.empty() || radicalInitials.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(word[0]);
  size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  uint64_t key = 0;
  if (word.size() < len || !radicalKey(std::string_view(word).substr(0, len), key)) return 0;
  auto it = radicalInitials.find(key);
  return it == radicalInitials.end() ? 0 : it->second;
}

namespace {

// The best single characters per initial letter, as rows of the system list, best first.
using InitialRows = std::array<std::vector<uint32_t>, 26>;

// Ranked by row number, not by copies of the words: this runs over the whole list.
InitialRows rankInitialChars(const SystemWords& items, const CharFreqs& domainCharFreq) {
  std::array<std::vector<std::pair<float, uint32_t>>, 26> lists;
  for (uint32_t i : items.shortRows()) {
    WordView e = items.at(i);
    if (!isOneChar(e.word) || e.pinyin.empty() || e.pinyin[0] < 'a' || e.pinyin[0] > 'z' ||
        e.pinyin.find(' ') != std::string_view::npos)
      continue;
    float score =
        static_cast<float>(std::log10(fusedCharFreq(domainCharFreq, e.word, e.freq) + 10.0));
    lists[static_cast<size_t>(e.pinyin[0] - 'a')].emplace_back(score, i);
  }
  InitialRows rows;
  for (size_t letter = 0; letter < lists.size(); ++letter) {
    auto& list = lists[letter];
    size_t keep = std::min(list.size(), kInitialCharsMax);
    std::partial_sort(list.begin(), list.begin() + static_cast<long>(keep), list.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < keep; ++i) rows[letter].push_back(list[i].second);
  }
  return rows;
}

// Per letter its count of rows, then kInitialCharsMax rows (unused ones zero).
constexpr size_t kInitialCharsBytes = 26 * 4 * (1 + kInitialCharsMax);

// The rows of the section, false when it is missing or names a row beyond rowCount.
bool readInitialChars(std::string_view bytes, size_t rowCount, InitialRows& rows) {
  if (bytes.size() != kInitialCharsBytes) return false;
  auto u32 = [&](size_t i) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 4 * i, 4);
    return v;
  };
  for (size_t letter = 0; letter < rows.size(); ++letter) {
    const size_t at = letter * (1 + kInitialCharsMax);
    const uint32_t count = u32(at);
    if (count > kInitialCharsMax) return false;
    for (size_t i = 0; i < count; ++i) {
      uint32_t row = u32(at + 1 + i);
      if (row >= rowCount) return false;
      rows[letter].push_back(row);
    }
  }
  return true;
}

}  // namespace

void Dictionary::addInitialCharsTo(TableImageWriter& image) const {
  std::string bytes;
  for (const std::vector<uint32_t>& list : rankInitialChars(systemItems, domainCharFreq)) {
    appendU32(bytes, static_cast<uint32_t>(list.size()));
    for (size_t i = 0; i < kInitialCharsMax; ++i) appendU32(bytes, i < list.size() ? list[i] : 0);
  }
  image.add(kImageInitialChars, bytes);
}

void Dictionary::buildInitialChars() {
  initialChars.clear();
  // The image's rows hold while the list is the one mapped with it: the domain freqs the
  // ranking reads are summed from that list.
  InitialRows rows;
  const bool mapped =
      systemFromImage && systemImageStamp == systemItems.stamp() &&
      readInitialChars(systemImage.section(kImageInitialChars), systemItems.size(), rows);
  if (!mapped) rows = rankInitialChars(systemItems, domainCharFreq);
  for (size_t letter = 0; letter < rows.size(); ++letter) {
    if (rows[letter].empty()) continue;
    std::vector<Entry>& kept = initialChars[static_cast<char>('a' + letter)];
    for (uint32_t row : rows[letter]) kept.push_back(systemItems.at(row).toEntry());
  }
}

}  // namespace kavri
