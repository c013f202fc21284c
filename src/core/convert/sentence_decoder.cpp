// The sentence decoder: a word lattice over the syllables of the composition, searched with
// a beam, scoring words by frequency and each seam between two words by how well the next
// word's first reading fits its left neighbour.
//
// Typing changes the end of the composition on almost every key while its start stays put.
// The lattice of the last call is therefore kept, and the next call builds only the spans of
// syllables that changed and searches only from the first position whose paths can differ.
// What is kept is checked against its sources on every call (the system list and the pair
// counts by their stamps, the user's words by the stamps of their first letters), so the
// result is always exactly
// the one a search from scratch gives.
#include "core/convert/sentence_decoder.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "core/convert/beam_search.h"
#include "core/convert/word_lattice.h"
#include "core/dict.h"

namespace kavri {

namespace convert {
namespace {

// Decodes one segmentation; returns the lattice it used.
const Lattice* decodeFromSyls(const Dictionary& dict, const Segmentation& syls,
                              std::span<const size_t> apostrophes, const FuzzyOptions& fuzzy,
                              std::span<Lattice> lattices, const Lattice* first,
                              LatticeScratch& build, SearchScratch& s, std::vector<Candidate>& out,
                              size_t limit) {
  if (syls.empty()) return nullptr;
  normalizeInto(syls, apostrophes, fuzzy, build);
  build.retired.follow(dict, fuzzy);
  s.seams.follow(dict, fuzzy);
  build.rowLogProbs.follow(dict, fuzzy);
  s.lifts.follow(dict.languageModel);
  Lattice& lat = latticeFor(dict, fuzzy, lattices, first, build);
  size_t dirty = updateLattice(dict, fuzzy, lat, build, s.seams);
  search(dict, lat, dirty, s);
  extract(dict, lat, limit, s, out);
  return &lat;
}

}  // namespace
}  // namespace convert

// The lattices of the first and the second segmentation of the input, and of second ones that
// may come back.
struct SentenceDecoder::State {
  std::array<convert::Lattice, 4> lattices;
  convert::LatticeScratch build;
  convert::SearchScratch search;
  std::vector<size_t> apostrophes;
};

SentenceDecoder::SentenceDecoder() : state_(std::make_unique<State>()) {}
SentenceDecoder::~SentenceDecoder() = default;
SentenceDecoder::SentenceDecoder(SentenceDecoder&&) noexcept = default;
SentenceDecoder& SentenceDecoder::operator=(SentenceDecoder&&) noexcept = default;

void Dictionary::decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                                std::vector<Candidate>& out, size_t limit) const {
  SentenceDecoder fresh;
  decodeSentence(input, fuzzy, fresh, out, limit);
}

void Dictionary::decodeSentence(const std::string& input, const FuzzyOptions& fuzzy,
                                SentenceDecoder& decoder, std::vector<Candidate>& out,
                                size_t limit) const {
  decodeSentence(input, segmentForInput(input, 3), fuzzy, decoder, out, limit);
}

void Dictionary::decodeSentence(std::string_view input, const Segmentations& segs,
                                const FuzzyOptions& fuzzy, SentenceDecoder& decoder,
                                std::vector<Candidate>& out, size_t limit) const {
  out.clear();
  if (segs.empty()) return;
  SentenceDecoder::State& st = decoder.state();
  // Where apostrophes were typed, as the letters before each.
  std::vector<size_t>& apostrophes = st.apostrophes;
  apostrophes.clear();
  size_t letters = 0;
  for (char c : input) {
    if (c == '\'') {
      apostrophes.push_back(letters);
    } else {
      ++letters;
    }
  }
  std::vector<Candidate> work;
  const convert::Lattice* first = convert::decodeFromSyls(
      *this, segs[0], apostrophes, fuzzy, st.lattices, nullptr, st.build, st.search, work, limit);
  if (segs.size() > 1) {
    size_t firstCount = work.size();
    convert::decodeFromSyls(*this, segs[1], apostrophes, fuzzy, st.lattices, first, st.build,
                            st.search, work, sentence_limits::kSecondLimit);
    size_t extra = segs[1].size() > segs[0].size() ? segs[1].size() - segs[0].size() : 0;
    float penalty = SentenceScorer::secondPenalty(extra);
    for (size_t i = firstCount; i < work.size(); ++i) work[i].score -= penalty;
  }
  if (work.empty()) return;
  std::stable_sort(work.begin(), work.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::unordered_set<std::string> seen;
  for (Candidate& c : work) {
    if (out.size() >= limit) break;
    if (seen.insert(c.word).second) out.push_back(std::move(c));
  }
}

float Dictionary::transitionBonus(const std::string& prevLastChar, const std::string& curFirstChar,
                                  const std::string& curFirstSyl) const {
  if (pairFreqs.empty() || prevLastChar.empty() || curFirstChar.empty() || curFirstSyl.empty())
    return 0.0f;
  return SentenceScorer::seamBonus(pairFreq(curFirstChar, 'L', prevLastChar, curFirstSyl));
}

}  // namespace kavri
