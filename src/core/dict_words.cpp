// The line reader of dictionary files and the compact system word list.
#include "core/dict_words.h"

#include <algorithm>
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

}  // namespace

bool parseWordLine(std::string_view line, bool isUser, WordView& e) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return false;
  std::string_view cols[6];
  size_t count = splitTabs(line, cols);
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

bool SystemWords::rowLess(const Row& a, const Row& b) const {
  int c = keyOfRow(a).compare(keyOfRow(b));
  if (c != 0) return c < 0;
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
  WordView w;
  forEachLine(run.text, [&](std::string_view line) {
    if (!parseWordLine(line, false, w)) return;
    char* key = run.keys + run.keyUsed;
    size_t keyLen = writeKey(key, w.pinyin, fuzzy);
    if (keyLen == 0) return;
    size_t keyOffset = run.keyBase + run.keyUsed;
    // Words of one key are usually next to each other: they share its copy.
    if (run.count > 0) {
      std::string_view prev = keyOfRun(run, run.rows[run.count - 1]);
      if (prev == std::string_view(key, keyLen)) {
        keyOffset = static_cast<size_t>(prev.data() - keys_.data());
        keyLen = prev.size();
      } else {
        run.keyUsed += keyLen;
      }
    } else {
      run.keyUsed += keyLen;
    }
    run.rows[run.count++] = makeRow(w, static_cast<uint32_t>(w.word.data() - all.data()),
                                    static_cast<uint32_t>(keyOffset), keyLen, run.rare);
  });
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
  size_t firstLines = lineCount(first.text);
  rows_.resize(firstLines + lineCount(second.text));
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

  // The shipped file is usually in order already; checking is much cheaper than sorting.
  auto less = [this](const Row& a, const Row& b) { return rowLess(a, b); };
  if (!std::is_sorted(rows_.begin(), rows_.end(), less))
    std::sort(rows_.begin(), rows_.end(), less);
  indexShortRows();
}

void SystemWords::indexShortRows() {
  shortRows_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    size_t wordLen = r.rare == 0 ? r.wordLen : rare_[r.rare - 1].wordLen;
    if (wordLen <= kShortWord) shortRows_.push_back(static_cast<uint32_t>(i));
  }
}

void SystemWords::add(std::string_view word, std::string_view pinyin, uint32_t freq, uint8_t type,
                      int64_t lastUsed, uint8_t cat) {
  if (word.empty()) return;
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
  if (keyLen == 0) return;
  Row r = makeRow(w, offset, static_cast<uint32_t>(keyOffset), keyLen, rare_);
  auto at = std::upper_bound(rows_.begin(), rows_.end(), r,
                             [this](const Row& a, const Row& b) { return rowLess(a, b); });
  rows_.insert(at, r);
  indexShortRows();
}

void SystemWords::clear() {
  stamp_.touch();
  text_.clear();
  keys_.clear();
  rows_.clear();
  rare_.clear();
  shortRows_.clear();
}

size_t SystemWords::lowerBound(std::string_view key) const {
  size_t lo = 0;
  size_t hi = rows_.size();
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

}  // namespace kavri
