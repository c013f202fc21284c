#include "core/convert/lookup_memo.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/convert/key_range.h"
#include "core/convert/word_hit.h"
#include "core/convert/word_list.h"
#include "core/hash_mix.h"

namespace kavri {

namespace {

using Item = Dictionary::Item;

// Inputs of at most this many letters keep their lists: a three-letter syllable still lists a
// few hundred characters to score and rank, and is typed again and again. Every first letter,
// the commonest pairs and the common syllables fit. A list of one or two letters holds a
// thousand characters or more, at 16 bytes each and their text's 8 or so: over the dev corpus
// typed key by key all kept together took 3.4 MB (7.5 MB at 32 bytes a character).
constexpr size_t kMemoLetters = 3;
constexpr size_t kMemoLists = 160;
// A three-letter input whose first two letters lead more user rows than this is looked up
// afresh: once its letter's stamp moved, fingerprinting its rows and the letter's dates costs
// more than its list (a few hundred characters), and made the slowest keys slower (p99 with
// 70,000 user rows).
constexpr size_t kMemoUserRows = 2000;

bool memoizable(const std::string& input) {
  return !input.empty() && input.size() <= kMemoLetters &&
         std::all_of(input.begin(), input.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The ages (now less lastUsed, in seconds) from which recencyFactor takes each of its values,
// found once from it: it is 1 for a date still to come and fades, step by step, with age.
// Ages from one of these to the next share a factor.
const std::vector<int64_t>& recencySteps() {
  static const std::vector<int64_t> steps = [] {
    constexpr int64_t kUsed = 1'000'000'000;
    constexpr int64_t kHorizon = int64_t{100} * 365 * 86400;
    auto factor = [](int64_t age) { return recencyFactor(kUsed, kUsed + age); };
    std::vector<int64_t> out{0};
    for (;;) {
      int64_t same = out.back();
      float value = factor(same);
      int64_t other = same + 1;
      while (other - same < kHorizon && factor(other) == value) other = same + (other - same) * 2;
      if (factor(other) == value) break;  // the last value holds for good
      while (other - same > 1) {
        int64_t mid = same + (other - same) / 2;
        (factor(mid) == value ? same : other) = mid;
      }
      out.push_back(other);
    }
    return out;
  }();
  return steps;
}

// Narrows [from, to] to the times at which a row used at `used` keeps its factor at `at`.
void keepFactor(int64_t used, int64_t at, int64_t& from, int64_t& to) {
  const std::vector<int64_t>& steps = recencySteps();
  int64_t age = at - used;
  auto next = std::upper_bound(steps.begin(), steps.end(), age);
  if (next != steps.begin()) from = std::max(from, used + *(next - 1));
  if (next != steps.end()) to = std::min(to, used + *next - 1);
}

// Whether a user row can change the list of an input under three letters: only single
// characters are listed, and a split of such an input reads the rows of its keys of one or two
// letters.
bool reachesShortLists(const Item& row) {
  return row.entry.word.size() <= 3 || row.key.size() <= 2;
}

// The letters every key of a three-letter input begins with: its first two, less the h that
// zh, ch and sh fold away (keys fold it whatever the switches). A split whose first piece is
// one letter reads that letter's own key as well.
std::string_view leadOf(std::string_view input) {
  bool folds = input[1] == 'h' && (input[0] == 'z' || input[0] == 'c' || input[0] == 's');
  return input.substr(0, folds ? 1 : 2);
}

uint64_t mixIn(uint64_t h, uint64_t v) {
  return mix64(h ^ (v + 0x9E3779B97F4A7C15ull));
}

uint64_t fingerprintOf(const Item& row) {
  const Entry& e = row.entry;
  std::hash<std::string_view> text;
  uint64_t h = mixIn(0, text(row.key));
  h = mixIn(h, text(e.word));
  h = mixIn(h, text(e.pinyin));
  h = mixIn(h, e.freq);
  h = mixIn(h, static_cast<uint64_t>(e.lastUsed));
  return mixIn(h, (uint64_t{e.type} << 8) | e.cat);
}

// Whether an input of three letters leads too many user rows to be kept (kMemoUserRows).
bool crowded(const Dictionary& dict, std::string_view input) {
  if (input.size() < 3) return false;
  std::string_view lead = leadOf(input);
  const std::vector<Item>& user = dict.userItems;
  return convert::endOfPrefix(user, lead) - firstWithKey(user, lead) > kMemoUserRows;
}

}  // namespace

uint64_t LookupMemo::userVersion(const Dictionary& dict, const std::string& input) {
  uint64_t stamp = dict.userLetterStamp(input[0]);
  bool shortList = input.size() < 3;
  std::string_view lead = shortList ? std::string_view() : leadOf(input);
  Reach& reach = shortList ? shortReaches_[input[0] - 'a'] : reaches_[std::string(lead)];
  if (reach.seen && reach.userStamp == stamp) return reach.version;
  const std::vector<Item>& user = dict.userItems;
  std::string_view first(input.data(), 1);
  struct Rows {
    size_t begin;
    size_t end;
  };
  Rows ranges[2] = {{0, 0}, {0, 0}};
  size_t begin = firstWithKey(user, first);
  if (shortList) {
    ranges[0] = {begin, convert::endOfPrefix(user, first)};
  } else {
    if (lead.size() > 1) ranges[0] = {begin, convert::endOfKey(user, begin, first)};
    ranges[1] = {firstWithKey(user, lead), convert::endOfPrefix(user, lead)};
  }
  uint64_t print = 0;
  size_t rows = 0;
  for (const Rows& r : ranges)
    for (size_t i = r.begin; i < r.end; ++i)
      if (!shortList || reachesShortLists(user[i])) {
        print = mixIn(print, fingerprintOf(user[i]));
        ++rows;
      }
  if (!reach.seen || print != reach.fingerprint || rows != reach.rows) {
    reach.fingerprint = print;
    reach.rows = rows;
    reach.version = ++versions_;
  }
  reach.userStamp = stamp;
  reach.seen = true;
  return reach.version;
}

const LookupMemo::Letter& LookupMemo::syncDates(const Dictionary& dict, char letter) {
  Letter& l = letters_[letter - 'a'];
  std::string_view first(&letter, 1);
  const SystemWords& system = dict.systemItems;
  if (!l.datesKnown || l.systemStamp != system.stamp()) {
    l.systemDates.clear();
    for (size_t i = firstWithKey(system, first), end = convert::endOfPrefix(system, first); i < end;
         ++i) {
      int64_t used = system.lastUsedAt(i);
      if (used > 0) l.systemDates.push_back(used);
    }
    l.systemStamp = system.stamp();
  }
  uint64_t userStamp = dict.userLetterStamp(letter);
  if (!l.datesKnown || l.userStamp != userStamp) {
    const std::vector<Item>& user = dict.userItems;
    l.userDates.clear();
    for (size_t i = firstWithKey(user, first), end = convert::endOfPrefix(user, first); i < end;
         ++i) {
      int64_t used = user[i].entry.lastUsed;
      if (used > 0) l.userDates.push_back(used);
    }
    l.userStamp = userStamp;
  }
  l.datesKnown = true;
  return l;
}

bool LookupMemo::holds(const Kept& k, uint64_t userVersion, const Dictionary& dict,
                       const std::string& input, const Segmentations& best,
                       const FuzzyOptions& fuzzy, size_t count, int64_t now) const {
  // Recency enters the scores only through its factor: a list holds while no dated row has
  // changed its factor since.
  return k.input == input && k.count == count && k.flatRising == fuzzy.flatRising &&
         k.nasal == fuzzy.nasal && k.userVersion == userVersion &&
         k.systemStamp == dict.systemItems.stamp() && k.domainSize == dict.domainCharFreq.size() &&
         now >= k.sameFrom && now <= k.sameTo && k.best == best;
}

void LookupMemo::lookup(const Dictionary& dict, const convert::SyllableGraph& graph,
                        const Segmentations& best, const FuzzyOptions& fuzzy,
                        std::vector<Candidate>& out, size_t count, int64_t now) {
  const std::string& input = graph.input();
  if (!memoizable(input) || crowded(dict, input)) {
    convert::lookupWords(dict, graph, best, fuzzy, out, count, now);
    return;
  }
  ++tick_;
  uint64_t version = userVersion(dict, input);
  for (Kept& k : kept_) {
    if (!holds(k, version, dict, input, best, fuzzy, count, now)) continue;
    k.lastUse = tick_;
    out.clear();
    out.resize(k.words.size());
    auto date = k.dates.begin();
    for (size_t n = 0; n < k.words.size(); ++n) {
      const Kept::Word& w = k.words[n];
      std::string_view word(k.text.data() + w.at, w.wordSize);
      std::string_view pinyin(k.text.data() + w.at + w.wordSize, w.pinyinSize);
      int64_t lastUsed = 0;
      if (date != k.dates.end() && date->word == n) lastUsed = (date++)->lastUsed;
      convert::fillCandidate(out[n], WordView{word, pinyin, w.freq, w.type, w.cat, lastUsed},
                             w.score);
    }
    return;
  }
  convert::lookupWords(dict, graph, best, fuzzy, out, count, now);
  if (std::any_of(out.begin(), out.end(), [](const Candidate& c) {
        return c.word.size() > UINT8_MAX || c.pinyin.size() > UINT8_MAX;
      }))
    return;  // no such word among short inputs' lists: not worth a wider layout

  auto slot =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.input == input; });
  if (slot == kept_.end() && kept_.size() < kMemoLists) slot = kept_.emplace(kept_.end());
  if (slot == kept_.end())
    slot = std::min_element(kept_.begin(), kept_.end(),
                            [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
  Kept& k = *slot;
  k.input = input;
  k.best = best;
  k.flatRising = fuzzy.flatRising;
  k.nasal = fuzzy.nasal;
  k.count = count;
  k.systemStamp = dict.systemItems.stamp();
  k.domainSize = dict.domainCharFreq.size();
  k.userVersion = version;
  k.sameFrom = INT64_MIN;
  k.sameTo = INT64_MAX;
  const Letter& letter = syncDates(dict, input[0]);
  for (const std::vector<int64_t>* dates : {&letter.systemDates, &letter.userDates})
    for (int64_t used : *dates) keepFactor(used, now, k.sameFrom, k.sameTo);
  // A slot taken over from a longer list would otherwise keep that list's room as well.
  size_t bytes = 0;
  for (const Candidate& c : out) bytes += c.word.size() + c.pinyin.size();
  if (k.text.capacity() > bytes + bytes / 4) std::string().swap(k.text);
  if (k.words.capacity() > out.size() + out.size() / 4) std::vector<Kept::Word>().swap(k.words);
  k.text.clear();
  k.text.reserve(bytes);
  k.words.clear();
  k.words.reserve(out.size());
  k.dates.clear();
  for (const Candidate& c : out) {
    if (c.lastUsed != 0) k.dates.push_back({static_cast<uint32_t>(k.words.size()), c.lastUsed});
    Kept::Word& w = k.words.emplace_back();
    w.at = static_cast<uint32_t>(k.text.size());
    w.wordSize = static_cast<uint8_t>(c.word.size());
    w.pinyinSize = static_cast<uint8_t>(c.pinyin.size());
    w.freq = c.freq;
    w.score = c.score;
    w.type = c.type;
    w.cat = c.cat;
    k.text += c.word;
    k.text += c.pinyin;
  }
  k.lastUse = tick_;
}

}  // namespace kavri
