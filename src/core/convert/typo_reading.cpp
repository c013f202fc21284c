#include "core/convert/typo_reading.h"

#include <algorithm>
#include <iterator>

#include "core/convert/candidate_list.h"
#include "core/convert/input_segmentation.h"
#include "core/convert/syllable_graph.h"

namespace kavri::convert {

namespace {

bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

// Rewrites that no valid spelling needs: a vowel never precedes gn (only ng ends a
// syllable, and g starts one before a vowel), and no syllable begins with v.
bool rewriteSpelling(std::string& s) {
  bool changed = false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == 'g' && s[i + 1] == 'n' && isVowel(s[i - 1])) {
      std::swap(s[i], s[i + 1]);
      changed = true;
    }
  }
  for (size_t i = 1; i < s.size(); ++i) {
    char before = s[i - 1];
    if (s[i] == 'v' && (before == 'j' || before == 'q' || before == 'x' || before == 'y')) {
      s[i] = 'u';
      changed = true;
    }
  }
  return changed;
}

// The long forms of iu, ui, un, which also read as two syllables (ji|ou, gu|ei, shu|en):
// with an initial before them they are taken as the short form.
bool shortenFinals(std::string& s) {
  struct Form {
    std::string_view longForm;
    std::string_view shortForm;
  };
  constexpr Form kForms[] = {{"iou", "iu"}, {"uei", "ui"}, {"uen", "un"}};
  bool changed = false;
  for (const Form& f : kForms) {
    for (size_t at = s.find(f.longForm, 1); at != std::string::npos;
         at = s.find(f.longForm, at + 1)) {
      // An initial before it, and no vowel after it that would begin the next syllable
      // (yue|nan is no yun).
      size_t after = at + f.longForm.size();
      if (isVowel(s[at - 1]) || (after < s.size() && isVowel(s[after]))) continue;
      s.replace(at, f.longForm.size(), f.shortForm);
      changed = true;
    }
  }
  return changed;
}

// The one edit of the kind given that makes the block read as syllables, else empty.
template <typename Edits>
std::string onlyReading(const SyllableSet& syllables, Edits edits) {
  std::string found;
  bool unique = true;
  edits([&](const std::string& edited) {
    if (!unique || edited == found || !splitsIntoSyllables(syllables, edited)) return;
    if (!found.empty()) unique = false;
    found = edited;
  });
  return unique ? found : std::string();
}

// Whether letters begin some syllable: they are one, or one of the tails after them makes one.
bool beginsSyllable(const SyllableSet& syllables, const std::string& letters) {
  static constexpr std::string_view kTails[] = {
      "a",   "e",   "i",   "o",    "u",    "v",    "n",   "g",    "ng",   "an",   "en", "in", "un",
      "ai",  "ei",  "ao",  "ou",   "ia",   "ie",   "iu",  "ua",   "uo",   "ui",   "ue", "ve", "ang",
      "eng", "ing", "ong", "ian",  "iao",  "uan",  "uai", "iang", "iong", "uang", "ha", "he", "hi",
      "hu",  "han", "hen", "hang", "heng", "hong", "hao", "hou",  "hui",  "huo"};
  constexpr size_t kLongestSyllable = 6;
  if (letters.empty() || syllables.contains(letters)) return true;
  if (letters.size() >= kLongestSyllable) return false;
  std::string piece = letters;
  return std::any_of(std::begin(kTails), std::end(kTails), [&](std::string_view tail) {
    if (letters.size() + tail.size() > kLongestSyllable) return false;
    piece.resize(letters.size());
    piece += tail;
    return syllables.contains(piece);
  });
}

// Whether a block reads as typing under way: syllables, then perhaps a syllable's beginning.
// Such letters are no slip of a doubled or dropped letter, whatever an edit would read.
bool readsAsTyping(const SyllableSet& syllables, const std::string& block) {
  if (beginsSyllable(syllables, block)) return true;
  for (size_t rest = 1; rest <= std::min<size_t>(5, block.size() - 1); ++rest)
    if (beginsSyllable(syllables, block.substr(block.size() - rest)) &&
        splitsIntoSyllables(syllables, block.substr(0, block.size() - rest)))
      return true;
  return false;
}

std::string correctedBlock(const SyllableSet& syllables, const std::string& block) {
  std::string s = block;
  bool changed = rewriteSpelling(s);
  changed = shortenFinals(s) || changed;
  if (changed && splitsIntoSyllables(syllables, s)) return s;
  if (splitsIntoSyllables(syllables, block) || readsAsTyping(syllables, block)) return {};
  // Every edit of a block is tried, each read afresh: a long block (hostile input, or one
  // so long that one edit rarely reads it alone) is left as typed.
  constexpr size_t kLongestEditedBlock = 32;
  if (block.size() > kLongestEditedBlock) return {};
  std::string doubled = onlyReading(syllables, [&](auto try_) {
    for (size_t i = 0; i + 1 < block.size(); ++i)
      if (block[i] == block[i + 1]) try_(block.substr(0, i) + block.substr(i + 1));
  });
  if (!doubled.empty()) return doubled;
  return onlyReading(syllables, [&](auto try_) {
    for (size_t i = 1; i < block.size(); ++i)
      for (char c = 'a'; c <= 'z'; ++c) try_(block.substr(0, i) + c + block.substr(i));
  });
}

// Whether a candidate reads every letter of the reading with this folded key.
bool readsAll(const Candidate& c, const std::string& key) {
  if (!c.sylEnds.empty()) return true;  // a sentence reads the whole input
  return !key.empty() && !c.pinyin.empty() && Dictionary::keyOf(c.pinyin).starts_with(key);
}

}  // namespace

std::string correctedLetters(const SyllableSet& syllables, std::string_view input) {
  std::string lowered = lowerAscii(std::string(input));
  std::string out;
  bool changed = false;
  size_t begin = 0;
  while (begin <= lowered.size()) {
    size_t end = std::min(lowered.find('\'', begin), lowered.size());
    std::string block = lowered.substr(begin, end - begin);
    std::string fixed = block.empty() ? std::string() : correctedBlock(syllables, block);
    changed = changed || !fixed.empty();
    out += fixed.empty() ? block : fixed;
    if (end < lowered.size()) out += '\'';
    begin = end + 1;
  }
  return changed ? out : std::string();
}

std::string wholeReadingKey(const SyllableSet& syllables, const Segmentations& best) {
  if (best.empty() || !readsAsSyllables(syllables, best.front())) return {};
  return keyOfSegmentation(best.front(), kFoldAll).key;
}

CorrectedReading readCorrected(const Dictionary& dict, const std::string& letters,
                               const FuzzyOptions& fuzzy, int64_t now) {
  SyllableGraph graph(dict, letters);
  SyllableGraph::TypingReadings readings = graph.typingReadings();
  CandidateSources sources;
  sources.syllables = readings.first.empty() ? 0 : readings.first.front().size();
  if (sources.syllables >= 3) dict.decodeSentence(letters, fuzzy, sources.sentences, 8);
  sources.now = now;
  dict.lookup(letters, readings.first, fuzzy, sources.words, 120);
  sources.raw = letters;
  return {rankCandidates(std::move(sources)), wholeReadingKey(dict.syllables, readings.first)};
}

void placeCorrected(std::vector<Candidate>& list, std::vector<Candidate> corrected,
                    const std::string& typedKey, const std::string& correctedKey) {
  auto last = std::find_if(list.rbegin(), list.rend(),
                           [&](const Candidate& c) { return readsAll(c, typedKey); });
  auto at = static_cast<size_t>(last == list.rend() ? 0 : list.rend() - last);
  auto listedBefore = [&](const Candidate& c) {
    return std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at),
                       [&](const Candidate& t) { return t.word == c.word; });
  };
  std::erase_if(corrected,
                [&](const Candidate& c) { return !readsAll(c, correctedKey) || listedBefore(c); });
  if (corrected.empty()) return;
  // A word both lists hold further down moves up to the corrected reading's place.
  auto listedAgain = [&](const Candidate& t) {
    return std::any_of(corrected.begin(), corrected.end(),
                       [&](const Candidate& c) { return c.word == t.word; });
  };
  list.erase(
      std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(at), list.end(), listedAgain),
      list.end());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              std::make_move_iterator(corrected.begin()), std::make_move_iterator(corrected.end()));
}

}  // namespace kavri::convert
