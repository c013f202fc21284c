/*
 * Loads a tab-separated symbol table and ranks its entries against the letters typed so far.
 * symbolLoad fills entries_ and glyphs_; afterwards symbolBegin, symbolAdd and symbolBack change
 * input_ and call requery, which rebuilds hits_ from the whole table. The accessors at the end
 * only read hits_ by index, so an index means something only until the next query. symbolBegin
 * does nothing before a successful load, and the editing calls are refused until symbolBegin has
 * turned the mode on.
 */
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

using SymbolEntry = Symbols::Entry;

// Working record of one query: the matching entry, its score and the key that matched.
struct Acc {
  // Points into entries_, as key does, so a record must not outlive a change to that vector;
  // requery drops them before it returns.
  const SymbolEntry* entry;
  int32_t score;
  const std::string* key;
};

// The weight is added to these, so they are head starts and not strict tiers: a prefix match
// outranks an exact pinyin match once its weight is more than 1000 higher.
constexpr int32_t kScorePrefixPinyin = 100;
constexpr int32_t kScoreExactPinyin = 1100;
constexpr int32_t kScorePrefixInitials = 50;
constexpr int32_t kScoreExactInitials = 550;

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
    // Capped one above INT32_MAX so that a negated value can still reach INT32_MIN; the final
    // clamp brings a positive one down to 2147483647. The cap also keeps the next multiplication
    // by ten far inside 64 bits.
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t{INT32_MAX} + 1);
  }
  return clampToInt32(negative ? -value : value);
}

// Splits at every TAB, keeping empty fields; stops early once more than `limit` fields exist.
std::vector<std::string_view> splitTabs(std::string_view line, size_t limit) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // With a limit of 5 a longer line yields six fields, which is how parseLine tells it from a
  // valid one.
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

// Leaves out untouched on failure. The weight is not checked: an empty or non-numeric one counts
// as 0.
bool parseLine(std::string_view line, SymbolEntry& out) {
  constexpr size_t kFields = 5;
  auto f = splitTabs(line, kFields);
  if (f.size() != kFields) return false;
  if (!isLowerWord(f[0]) || !isLowerWord(f[1]) || f[2].empty() || f[3].empty()) return false;
  out = SymbolEntry{std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]),
                    parseWeight(f[4])};
  return true;
}

// Empty input matches every entry on weight alone. Otherwise the better of the pinyin and initials
// scores counts: for pinyin "jiantou" and initials "jt", "j" gives 100 by pinyin, while "jt" gives
// 550 by initials.
bool scoreEntry(const SymbolEntry& e, const std::string& input, Acc& acc) {
  acc = Acc{&e, 0, &e.pinyin};
  if (!input.empty()) {
    bool matched = false;
    if (e.pinyin.starts_with(input)) {
      acc.score = e.pinyin.size() == input.size() ? kScoreExactPinyin : kScorePrefixPinyin;
      matched = true;
    }
    if (e.initials.starts_with(input)) {
      int32_t score =
          e.initials.size() == input.size() ? kScoreExactInitials : kScorePrefixInitials;
      if (!matched || score > acc.score) acc = Acc{&e, score, &e.initials};
      matched = true;
    }
    if (!matched) return false;
  }
  // Added in 64 bits, since a weight near either end of int32_t would overflow.
  acc.score = clampToInt32(int64_t{acc.score} + e.weight);
  return true;
}

}  // namespace

void Symbols::readEntries(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary, so CRLF line ends arrive with their CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    SymbolEntry entry;
    if (!parseLine(line, entry)) continue;
    // Must come before the move below, which takes the text out of entry.
    glyphs_.insert(entry.text);
    entries_.push_back(std::move(entry));
  }
}

void Symbols::requery() {
  std::vector<Acc> matches;
  for (const SymbolEntry& e : entries_) {
    Acc acc{};
    if (scoreEntry(e, input_, acc)) matches.push_back(acc);
  }
  // Stable, so entries of equal score stay in file order.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Acc& a, const Acc& b) { return a.score > b.score; });
  hits_.clear();
  std::unordered_set<std::string_view> seen;
  for (const Acc& m : matches) {
    // Matches are in descending score, so a symbol listed under several names keeps its best one.
    if (!seen.insert(m.entry->text).second) continue;
    hits_.push_back(SymbolHit{m.entry->text, m.entry->name, *m.key, m.score});
  }
}

// State is cleared before the file is opened, so a failed load leaves an empty table, not the
// previous one.
bool Symbols::symbolLoad(const std::string& dataDir) {
  entries_.clear();
  glyphs_.clear();
  hits_.clear();
  input_.clear();
  mode_ = false;
  loaded_ = false;
  std::string utf8Path = dataDir + "/symbols.txt";
  std::ifstream in(std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())),
                   std::ios::binary);
  if (!in) return false;
  readEntries(in);
  loaded_ = !entries_.empty();
  if (loaded_) requery();
  return loaded_;
}

void Symbols::symbolBegin() {
  if (!loaded_) return;
  mode_ = true;
  input_.clear();
  requery();
}

bool Symbols::symbolAdd(char c) {
  if (!mode_ || c < 'a' || c > 'z' || input_.size() >= kSymbolInputMax) return false;
  input_.push_back(c);
  requery();
  return true;
}

// Removing the last letter returns false but stays in symbol mode, with the unfiltered list as
// hits.
bool Symbols::symbolBack() {
  if (!mode_ || input_.empty()) return false;
  input_.pop_back();
  requery();
  return !input_.empty();
}

void Symbols::symbolEnd() {
  mode_ = false;
  input_.clear();
  hits_.clear();
}

const SymbolHit& Symbols::symbolHit(size_t i) const {
  // Static so that the returned reference outlives the call.
  static const SymbolHit kEmpty;
  return i < hits_.size() ? hits_[i] : kEmpty;
}

std::string Symbols::symbolItem(size_t i) const {
  if (i >= hits_.size()) return {};
  return hits_[i].text + " " + hits_[i].name;
}

std::string Symbols::symbolCommit(size_t i) const {
  return i < hits_.size() ? hits_[i].text : std::string();
}

}  // namespace kavri
