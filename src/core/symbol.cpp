#include "core/symbol.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavri {
namespace {

struct SymbolEntry {
  std::string pinyin;
  std::string initials;
  std::string text;
  std::string name;
  int32_t weight = 0;
};

// Working record of one query: the matching entry, its score and the key that matched.
struct Acc {
  const SymbolEntry* entry;
  int32_t score;
  const std::string* key;
};

constexpr int32_t kScorePrefixPinyin = 100;
constexpr int32_t kScoreExactPinyin = 1100;
constexpr int32_t kScorePrefixInitials = 50;
constexpr int32_t kScoreExactInitials = 550;

std::vector<SymbolEntry> s_entries;
std::unordered_set<std::string> s_glyphs;
std::vector<SymbolHit> s_hits;
std::string s_input;
bool s_mode = false;
bool s_loaded = false;

bool isLowerWord(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reads a weight the way atoi does, but saturates instead of overflowing: a data file with
// a huge number must not be undefined behaviour.
int32_t parseWeight(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  return clampToInt32(negative ? -value : value);
}

// Splits at every TAB, keeping empty fields; stops early once more than `limit` fields exist.
std::vector<std::string_view> splitTabs(std::string_view line, size_t limit) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() <= limit) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      break;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

bool parseLine(std::string_view line, SymbolEntry& out) {
  constexpr size_t kFields = 5;
  auto f = splitTabs(line, kFields);
  if (f.size() != kFields) return false;
  if (!isLowerWord(f[0]) || !isLowerWord(f[1]) || f[2].empty() || f[3].empty()) return false;
  out = SymbolEntry{std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]),
                    parseWeight(f[4])};
  return true;
}

void readEntries(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    SymbolEntry entry;
    if (!parseLine(line, entry)) continue;
    s_glyphs.insert(entry.text);
    s_entries.push_back(std::move(entry));
  }
}

bool scoreEntry(const SymbolEntry& e, Acc& acc) {
  acc = Acc{&e, 0, &e.pinyin};
  if (!s_input.empty()) {
    bool matched = false;
    if (e.pinyin.starts_with(s_input)) {
      acc.score = e.pinyin.size() == s_input.size() ? kScoreExactPinyin : kScorePrefixPinyin;
      matched = true;
    }
    if (e.initials.starts_with(s_input)) {
      int32_t score =
          e.initials.size() == s_input.size() ? kScoreExactInitials : kScorePrefixInitials;
      if (!matched || score > acc.score) acc = Acc{&e, score, &e.initials};
      matched = true;
    }
    if (!matched) return false;
  }
  acc.score = clampToInt32(int64_t{acc.score} + e.weight);
  return true;
}

void requery() {
  std::vector<Acc> matches;
  for (const SymbolEntry& e : s_entries) {
    Acc acc{};
    if (scoreEntry(e, acc)) matches.push_back(acc);
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Acc& a, const Acc& b) { return a.score > b.score; });
  s_hits.clear();
  std::unordered_set<std::string_view> seen;
  for (const Acc& m : matches) {
    if (!seen.insert(m.entry->text).second) continue;
    s_hits.push_back(SymbolHit{m.entry->text, m.entry->name, *m.key, m.score});
  }
}

}  // namespace

bool symbolLoad(const std::string& dataDir) {
  s_entries.clear();
  s_glyphs.clear();
  s_hits.clear();
  s_input.clear();
  s_mode = false;
  s_loaded = false;
  std::string utf8Path = dataDir + "/symbols.txt";
  std::ifstream in(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())),
                   std::ios::binary);
  if (!in) return false;
  readEntries(in);
  s_loaded = !s_entries.empty();
  if (s_loaded) requery();
  return s_loaded;
}

bool symbolLoaded() {
  return s_loaded;
}
size_t symbolEntryCount() {
  return s_entries.size();
}
size_t symbolGlyphCount() {
  return s_glyphs.size();
}

void symbolBegin() {
  if (!s_loaded) return;
  s_mode = true;
  s_input.clear();
  requery();
}

bool symbolAdd(char c) {
  if (!s_mode || c < 'a' || c > 'z' || s_input.size() >= kSymbolInputMax) return false;
  s_input.push_back(c);
  requery();
  return true;
}

bool symbolBack() {
  if (!s_mode || s_input.empty()) return false;
  s_input.pop_back();
  requery();
  return !s_input.empty();
}

void symbolEnd() {
  s_mode = false;
  s_input.clear();
  s_hits.clear();
}

bool symbolMode() {
  return s_mode && s_loaded;
}
const std::string& symbolInput() {
  return s_input;
}
size_t symbolCount() {
  return s_hits.size();
}

const SymbolHit& symbolHit(size_t i) {
  static const SymbolHit kEmpty;
  return i < s_hits.size() ? s_hits[i] : kEmpty;
}

std::string symbolItem(size_t i) {
  if (i >= s_hits.size()) return {};
  return s_hits[i].text + " " + s_hits[i].name;
}

std::string symbolCommit(size_t i) {
  return i < s_hits.size() ? s_hits[i].text : std::string();
}

}  // namespace kavri
