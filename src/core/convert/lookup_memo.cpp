#include "core/convert/lookup_memo.h"

#include <algorithm>

#include "core/convert/key_range.h"
#include "core/convert/word_hit.h"
#include "core/convert/word_list.h"

namespace kavri {

namespace {

using Item = Dictionary::Item;

// Inputs of at most this many letters keep their lists: a three-letter syllable still lists a
// few hundred characters to score and rank, and is typed again and again. Every first letter,
// the commonest pairs and the common syllables fit. A list of one or two letters takes about
// 70 KB, one of three about 15 KB, so all kept together take at most about 11 MB.
constexpr size_t kMemoLetters = 3;
constexpr size_t kMemoLists = 160;
// An input reaching more user rows than this compares them row by row on every key and would
// keep a large copy: it is looked up afresh instead.
constexpr size_t kMemoUserRows = 2000;

bool sameItem(const Dictionary::Item& a, const Dictionary::Item& b) {
  const Entry& x = a.entry;
  const Entry& y = b.entry;
  return a.key == b.key && x.word == y.word && x.pinyin == y.pinyin && x.freq == y.freq &&
         x.type == y.type && x.lastUsed == y.lastUsed && x.cat == y.cat;
}

bool memoizable(const std::string& input) {
  return !input.empty() && input.size() <= kMemoLetters &&
         std::all_of(input.begin(), input.end(), [](char c) { return c >= 'a' && c <= 'z'; });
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

}  // namespace

void LookupMemo::syncDates(const Dictionary& dict, char letter) {
  Letter& l = letters_[letter - 'a'];
  const SystemWords& system = dict.systemItems;
  if (l.datesKnown && l.systemStamp == system.stamp()) return;
  std::string_view first(&letter, 1);
  l.systemDates.clear();
  for (size_t i = firstWithKey(system, first), end = convert::endOfPrefix(system, first); i < end;
       ++i) {
    int64_t used = system.lastUsedAt(i);
    if (used > 0) l.systemDates.push_back(used);
  }
  l.systemStamp = system.stamp();
  l.datesKnown = true;
}

const LookupMemo::Reach* LookupMemo::syncReach(const Dictionary& dict, const std::string& input) {
  const std::vector<Item>& user = dict.userItems;
  std::string_view first(input.data(), 1);
  struct Rows {
    size_t begin;
    size_t end;
  };
  Rows ranges[2] = {{0, 0}, {0, 0}};
  bool shortList = input.size() < 3;
  Reach* reach;
  if (shortList) {
    reach = &shortReaches_[input[0] - 'a'];
    ranges[0] = {firstWithKey(user, first), convert::endOfPrefix(user, first)};
  } else {
    std::string_view lead = leadOf(input);
    reach = &reaches_[std::string(lead)];
    if (lead.size() > 1) {
      size_t begin = firstWithKey(user, first);
      ranges[0] = {begin, convert::endOfKey(user, begin, first)};
    }
    ranges[1] = {firstWithKey(user, lead), convert::endOfPrefix(user, lead)};
  }
  auto reaches = [&](const Item& row) { return !shortList || reachesShortLists(row); };
  // Compared in place, so that an unchanged reach costs no copy.
  size_t n = 0;
  bool same = reach->seen;
  for (const Rows& r : ranges) {
    for (size_t i = r.begin; i < r.end; ++i) {
      if (!reaches(user[i])) continue;
      same = same && n < reach->rows.size() && sameItem(user[i], reach->rows[n]);
      ++n;
    }
  }
  if (n > kMemoUserRows) {
    reach->seen = false;
    reach->rows.clear();
    return nullptr;
  }
  if (same && n == reach->rows.size()) return reach;
  reach->rows.clear();
  for (const Rows& r : ranges)
    for (size_t i = r.begin; i < r.end; ++i)
      if (reaches(user[i])) reach->rows.push_back(user[i]);
  reach->version = ++versions_;
  reach->seen = true;
  return reach;
}

bool LookupMemo::holds(const Kept& k, const Reach& r, const Letter& l, const Dictionary& dict,
                       const std::string& input, const Segmentations& best,
                       const FuzzyOptions& fuzzy, size_t count, int64_t now) const {
  if (k.input != input || k.userVersion != r.version || k.count != count ||
      k.flatRising != fuzzy.flatRising || k.nasal != fuzzy.nasal ||
      k.systemStamp != dict.systemItems.stamp() || k.domainSize != dict.domainCharFreq.size() ||
      k.best != best)
    return false;
  // Recency enters the scores only through its factor: a list holds while no dated row has
  // changed its factor since.
  auto sameFactor = [&](int64_t used) {
    return used <= 0 || recencyFactor(used, now) == recencyFactor(used, k.madeAt);
  };
  return std::all_of(r.rows.begin(), r.rows.end(),
                     [&](const Item& row) { return sameFactor(row.entry.lastUsed); }) &&
         std::all_of(l.systemDates.begin(), l.systemDates.end(), sameFactor);
}

void LookupMemo::lookup(const Dictionary& dict, const convert::SyllableGraph& graph,
                        const Segmentations& best, const FuzzyOptions& fuzzy,
                        std::vector<Candidate>& out, size_t count, int64_t now) {
  const std::string& input = graph.input();
  const Reach* reach = memoizable(input) ? syncReach(dict, input) : nullptr;
  if (!reach) {
    convert::lookupWords(dict, graph, best, fuzzy, out, count, now);
    return;
  }
  syncDates(dict, input[0]);
  const Letter& letter = letters_[input[0] - 'a'];
  ++tick_;
  for (Kept& k : kept_) {
    if (!holds(k, *reach, letter, dict, input, best, fuzzy, count, now)) continue;
    k.lastUse = tick_;
    out.clear();
    out.resize(k.words.size());
    for (size_t n = 0; n < k.words.size(); ++n) {
      const Kept::Word& w = k.words[n];
      std::string_view word(k.text.data() + w.at, w.wordSize);
      std::string_view pinyin(k.text.data() + w.at + w.wordSize, w.pinyinSize);
      convert::fillCandidate(out[n], WordView{word, pinyin, w.freq, w.type, w.cat, w.lastUsed},
                             w.score);
    }
    return;
  }
  convert::lookupWords(dict, graph, best, fuzzy, out, count, now);
  if (std::any_of(out.begin(), out.end(), [](const Candidate& c) {
        return c.word.size() > UINT16_MAX || c.pinyin.size() > UINT16_MAX;
      }))
    return;  // no such word among single characters: not worth a wider layout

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
  k.userVersion = reach->version;
  k.madeAt = now;
  k.text.clear();
  k.words.clear();
  k.words.reserve(out.size());
  for (const Candidate& c : out) {
    Kept::Word& w = k.words.emplace_back();
    w.at = static_cast<uint32_t>(k.text.size());
    w.wordSize = static_cast<uint16_t>(c.word.size());
    w.pinyinSize = static_cast<uint16_t>(c.pinyin.size());
    w.freq = c.freq;
    w.score = c.score;
    w.lastUsed = c.lastUsed;
    w.type = c.type;
    w.cat = c.cat;
    k.text += c.word;
    k.text += c.pinyin;
  }
  k.lastUse = tick_;
}

}  // namespace kavri
