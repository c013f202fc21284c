// The line reader of dictionary files and the compact system word list.
#include "core/dict_words.h"

#include <algorithm>
#include <limits>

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

void appendKey(std::string& key, std::string_view pinyin, const FuzzyOptions& fuzzy) {
  // Every word of the system list passes here at start-up: normalized in place, one resize.
  size_t base = key.size();
  key.resize(base + pinyin.size());
  size_t len = 0;
  size_t start = 0;
  for (size_t i = 0; i <= pinyin.size(); ++i) {
    if (i < pinyin.size() && pinyin[i] != ' ') continue;
    if (i > start)
      len += normalizeTo(key.data() + base + len, pinyin.substr(start, i - start), fuzzy);
    start = i + 1;
  }
  key.resize(base + len);
}

bool SystemWords::rowLess(const Row& a, const Row& b) const {
  int c = keyOfRow(a).compare(keyOfRow(b));
  if (c != 0) return c < 0;
  return a.freq > b.freq;
}

// Appends the row of a parsed word whose text starts at wordOffset; false (and nothing
// added) when its key is empty.
bool SystemWords::addRow(const WordView& w, uint32_t wordOffset, const FuzzyOptions& fuzzy) {
  size_t keyStart = keys_.size();
  appendKey(keys_, w.pinyin, fuzzy);
  size_t keyLen = keys_.size() - keyStart;
  if (keyLen == 0) return false;
  // Words of one key are usually next to each other: they share its copy.
  if (!rows_.empty()) {
    std::string_view prev = keyOfRow(rows_.back());
    if (prev == std::string_view(keys_).substr(keyStart, keyLen)) {
      keyStart = static_cast<size_t>(prev.data() - keys_.data());
      keys_.resize(keys_.size() - keyLen);
    }
  }
  Row r{};
  r.word = wordOffset;
  r.key = static_cast<uint32_t>(keyStart);
  r.freq = w.freq;
  r.type = w.type;
  constexpr size_t kShort = 255;
  if (w.lastUsed == 0 && w.cat == 0 && w.word.size() <= kShort && w.pinyin.size() <= kShort &&
      keyLen <= kShort) {
    r.wordLen = static_cast<uint8_t>(w.word.size());
    r.pinyinLen = static_cast<uint8_t>(w.pinyin.size());
    r.keyLen = static_cast<uint8_t>(keyLen);
  } else {
    rare_.push_back(Rare{w.lastUsed, static_cast<uint32_t>(w.word.size()),
                         static_cast<uint32_t>(w.pinyin.size()), static_cast<uint32_t>(keyLen),
                         w.cat});
    r.rare = static_cast<uint32_t>(rare_.size());
  }
  rows_.push_back(r);
  return true;
}

void SystemWords::load(FileText text, const FuzzyOptions& fuzzy) {
  clear();
  text_ = std::move(text);
  // Offsets are 32 bits: a file beyond 4 GB is read up to there.
  constexpr size_t kMaxText = std::numeric_limits<uint32_t>::max();
  std::string_view all = text_.view();
  if (all.size() > kMaxText) all = all.substr(0, kMaxText);
  rows_.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
  keys_.reserve(all.size() / 2);
  WordView w;
  forEachLine(all, [&](std::string_view line) {
    if (parseWordLine(line, false, w))
      addRow(w, static_cast<uint32_t>(w.word.data() - all.data()), fuzzy);
  });
  // The shipped file is usually in order already; checking is much cheaper than sorting.
  auto less = [this](const Row& a, const Row& b) { return rowLess(a, b); };
  if (!std::is_sorted(rows_.begin(), rows_.end(), less))
    std::sort(rows_.begin(), rows_.end(), less);
}

void SystemWords::add(std::string_view word, std::string_view pinyin, uint32_t freq, uint8_t type,
                      int64_t lastUsed, uint8_t cat) {
  if (word.empty()) return;
  uint32_t offset = static_cast<uint32_t>(text_.view().size());
  text_.append(std::string(word) + '\t' + std::string(pinyin) + '\n');
  std::string_view text = text_.view();
  WordView w{text.substr(offset, word.size()),
             text.substr(offset + word.size() + 1, pinyin.size()),
             freq,
             type,
             cat,
             lastUsed};
  if (!addRow(w, offset, kFoldAll)) return;
  Row r = rows_.back();
  rows_.pop_back();
  auto at = std::upper_bound(rows_.begin(), rows_.end(), r,
                             [this](const Row& a, const Row& b) { return rowLess(a, b); });
  rows_.insert(at, r);
}

void SystemWords::clear() {
  text_.clear();
  keys_.clear();
  rows_.clear();
  rare_.clear();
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
