// Word lookup: query keys from the typed letters, the matchers over the user and system
// lists, then the ordering and selection of candidates (word_keys, word_match, word_rank).
//
// Stored keys always fold both fuzzy switches. When the user turns a switch off, keys are
// still built folded so the stored ones are found, and each match is then checked against
// the typed letters in the user's own (unfolded) form: zh typed finds zh words only, and no
// word becomes unreachable.
#include "core/convert/word_list.h"

#include <algorithm>

#include "core/convert/input_segmentation.h"
#include "core/convert/word_keys.h"
#include "core/convert/word_match.h"
#include "core/convert/word_rank.h"
#include "core/dict_weights.h"

namespace kavri {

namespace convert {

namespace {

// A word whose pinyin is the typed letters themselves.
constexpr float kExactLetters = 1.3f;

}  // namespace

void lookupWords(const Dictionary& dict, const SyllableGraph& graph, const Segmentations& best,
                 const FuzzyOptions& fuzzy, std::vector<Candidate>& out, size_t count,
                 int64_t now) {
  out.clear();
  const SyllableSet& syllables = dict.syllables;
  const CharFreqs& domainCharFreq = dict.domainCharFreq;
  const std::string& input = graph.input();
  std::string lowered = lowerAscii(input);
  bool hasApostrophe = input.find('\'') != std::string::npos;

  std::vector<LookupKey> keys;
  std::vector<std::string> forcedSyls;
  if (hasApostrophe && !best.empty()) {
    for (const std::string& syl : best.front()) forcedSyls.push_back(normalizeSyllable(syl, fuzzy));
    LookupKey k = keysOf(best.front(), fuzzy);
    if (!k.folded.key.empty()) keys.push_back(std::move(k));
  }
  if (keys.empty() && !hasApostrophe && input.size() <= kRankedInputMax)
    keys = rankedKeys(dict, graph, fuzzy);
  if (keys.empty()) keys = spellingKeys(graph, syllables, fuzzy);

  bool singleSyllable =
      !best.empty() && best.front().size() == 1 && syllables.contains(best.front().front());
  // A fixed piece no syllable gives matches nothing: the filter's pass is skipped, since
  // the lookup would drop the filter after it anyway.
  bool forcedCanMatch =
      std::all_of(forcedSyls.begin(), forcedSyls.end(),
                  [&](const std::string& f) { return someSyllableGives(syllables, f, fuzzy); });
  MatchContext m{syllables,
                 domainCharFreq,
                 fuzzy,
                 !foldsAll(fuzzy),
                 lowered.size(),
                 singleSyllable,
                 hasApostrophe && !forcedSyls.empty() && forcedCanMatch,
                 forcedSyls,
                 now};
  std::vector<Hit> hits;
  // Room for a syllable's single characters, which nearly every input lists: the hits are not
  // copied again and again as they grow.
  hits.reserve(256);
  for (;;) {
    for (const LookupKey& q : keys) matchKey(m, q, dict, hits);
    if (!m.forced || !hits.empty()) break;
    m.forced = false;  // the fixed syllables matched nothing: drop the filter
  }

  if (lowered.size() < 3) {
    std::erase_if(hits, [](const Hit& h) { return h.entry.word.size() > 3; });
    if (!lowered.empty()) matchFirstLetter(m, lowered, dict, hits);
    if (lowered.size() == 1) {
      for (Hit& h : hits) {
        const WordView& e = h.entry;
        if (h.single) h.score = freqLog(fusedCharFreq(domainCharFreq, e.word, e.freq));
      }
    }
  }

  // The letters a word spells, the apostrophes being no letters of it.
  std::string letters = lowered;
  std::erase(letters, '\'');
  if (lowered.size() >= 2) {
    for (Hit& h : hits) {
      const WordView& e = h.entry;
      if (e.pinyin.size() < letters.size()) continue;  // too short to spell the letters
      // The letters tell most words apart at once, before the word and its spaces are read.
      if (!spellsWithoutSpaces(e.pinyin, letters)) continue;
      if (h.single || e.pinyin.find(' ') != std::string_view::npos) h.score *= kExactLetters;
    }
  }

  exactSpellingLeads(hits, letters);
  // With one syllable typed its single characters come first anyway.
  // (segmentForInput gives a reading that uses every letter first whenever there is one.)
  if (!singleSyllable && !best.empty() && readsAsSyllables(syllables, best.front()))
    completionsAfterWholeWords(hits);
  rankAndSelect(hits, singleSyllable, lowered, count, dict.pairFreqs, out);
}

}  // namespace convert

void Dictionary::lookup(const std::string& input, const FuzzyOptions& fuzzy,
                        std::vector<Candidate>& out, size_t count) const {
  lookup(input, segmentForInput(input, 1), fuzzy, out, count);
}

void Dictionary::lookup(const std::string& input, const Segmentations& best,
                        const FuzzyOptions& fuzzy, std::vector<Candidate>& out,
                        size_t count) const {
  convert::lookupWords(*this, convert::SyllableGraph(*this, input), best, fuzzy, out, count,
                       clock());
}

}  // namespace kavri
