// What the search asks of a seam between two words, and the caches of the answers: the seam
// bonuses by the edges' numbers (SeamMemo), the language model's lifts by history and word
// (LiftCache), and what an edge fetches once for every seam onto it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/convert/lattice_edge.h"

namespace kavri::convert {

// The seam bonuses between two edges, kept from call to call by the edges' numbers: an edge
// keeps its number, and its word, while it lives (even when its span's edges move to another
// place), so a seam found once holds until the pair counts change. Typing on rebuilds the spans
// at the end, but the words left of them and the words coming back (see RetiredSpans) stay.
// Open addressing with 0 marking a free slot; full, it starts afresh.
class SeamMemo {
 public:
  // Forgets everything when the sources (among them the counts the seams read) changed since
  // the last call; comes before any other question.
  void follow(const Dictionary& dict, const FuzzyOptions& fuzzy) {
    Sources now = Sources::of(dict, fuzzy);
    if (now == sources_) return;
    sources_ = now;
    clear();
  }

  // A number for a new edge, never 0. Numbers run out only after four billion edges: the
  // seams kept are forgotten then, as their numbers come again.
  uint32_t nextId() {
    if (++lastId_ == 0) {
      clear();
      lastId_ = 1;
    }
    return lastId_;
  }

  static uint64_t keyOf(const Edge& prev, const Edge& next) {
    return uint64_t{prev.id} << 32 | next.id;
  }

  // Starts loading the slot where the seam's search begins.
  void prefetch(uint64_t key) const { __builtin_prefetch(&keys_[slotOf(key)]); }

  // The bonus kept for the seam, or null.
  const float* find(uint64_t key) const {
    for (size_t i = slotOf(key); keys_[i] != 0; i = (i + 1) & (kSlots - 1))
      if (keys_[i] == key) return &bonuses_[i];
    return nullptr;
  }

  // Works out a seam not kept and keeps it; out of line, so that the search's loops stay small.
  [[gnu::noinline]] float add(const Dictionary& dict, const Edge& prev, const Edge& next,
                              uint64_t key);

 private:
  static constexpr size_t kSlots = size_t{1} << 16;

  static size_t slotOf(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
  }

  void clear() {
    keys_.assign(kSlots, 0);
    bonuses_.resize(kSlots);
    used_ = 0;
  }

  Sources sources_;
  uint32_t lastId_ = 0;
  // A slot's key and its bonus apart: together they took 16 bytes, of them 4 of padding.
  std::vector<uint64_t> keys_;
  std::vector<float> bonuses_;
  size_t used_ = 0;
};

// The language model's answers for the seams asked lately, by the history's state and the
// next word: the words of a lattice meet the same few histories again on every edge and
// key. Direct-mapped; forgotten when the model changes.
class LiftCache {
 public:
  void follow(const LanguageModel& lm) {
    if (lm.stamp() == model_) return;
    model_ = lm.stamp();
    slots_.assign(kSlots, Slot{});
  }

  // SentenceScorer::lift of the word after the state (its entry lift kept by the word's id).
  float lift(const SentenceScorer& scorer, const LanguageModel::State& state, const Edge& next,
             LanguageModel::State& after) {
    uint64_t key = (uint64_t{state.last} << 40) ^ (uint64_t{state.bigram} << 20) ^ next.lm.id;
    Slot& slot = slots_[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 52) & (kSlots - 1)];
    if (slot.filled && slot.last == state.last && slot.bigram == state.bigram &&
        slot.word == next.lm.id) {
      after = slot.after;
      return SentenceScorer::leave(next.lm, slot.lift, after);
    }
    float lift = scorer.entryLift(state, next.lm, after);
    slot = Slot{true, state.last, state.bigram, next.lm.id, lift, after};
    return SentenceScorer::leave(next.lm, lift, after);
  }

 private:
  struct Slot {
    bool filled = false;
    uint32_t last = 0, bigram = 0, word = 0;
    float lift = 0.0f;
    LanguageModel::State after;
  };
  static constexpr size_t kSlots = size_t{1} << 12;
  uint64_t model_ = 0;
  std::vector<Slot> slots_;
};

// The weights of a seam's word pair and of its characters: the model's probabilities, when
// loaded, put the words on another scale.
inline float pairWeight(const Dictionary& dict) {
  return SentenceScorer(dict).pairWeight();
}

// Fetches what groupOf and clauseLift keep in the edge; out of line, as each runs once an edge.
const PairCounts::Group& fetchGroup(const Dictionary& dict, const Edge& e);
void fetchClauseLifts(const Dictionary& dict, const Edge& e);

// The pair counts a seam onto the edge reads, fetched once, and the highest bonus any seam
// onto it can earn (a bound: finding the highest count would cost more than it saves).
inline const PairCounts::Group& groupOf(const Dictionary& dict, const Edge& e) {
  if (e.groupFetched) return e.group;
  return fetchGroup(dict, e);
}

inline bool startsPairs(const Dictionary& dict, const Edge& e) {
  if (!e.startsFetched) {
    e.startsFetched = true;
    e.startsPairs = dict.wordPairs.startsPairs(e.wordKey);
  }
  return e.startsPairs;
}

// What the first (last) character of a word at the start (end) of the input adds.
inline float clauseLift(const Dictionary& dict, const Edge& e, ClauseSide side) {
  if (!e.liftsFetched) fetchClauseLifts(dict, e);
  return side == ClauseSide::Start ? e.startLift : e.endLift;
}

}  // namespace kavri::convert
