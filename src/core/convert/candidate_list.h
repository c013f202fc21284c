// The candidate list of a composition: what the sentence decoder, the word list and the
// initial-letter lookup found, merged into the one order the candidate window shows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/entry.h"

namespace kavri {

// Each source in its own order, best first. The sources' scores are never compared with
// each other: the order comes from the rules of rankCandidates alone.
struct CandidateSources {
  std::vector<Candidate> sentences;  // whole-input sentences (the decoder's)
  std::vector<Candidate> words;      // the word list
  std::vector<Candidate> initials;   // readings of the letters as initials
  size_t syllables = 0;              // of the best segmentation of the composition
  std::string_view raw;              // the composition as typed (letters and apostrophes)
  int64_t now = 0;                   // seconds since 1970: today, for the date of rq / riqi
};

// How far below the best sentence another may score and still be offered. Below that it is
// a reading nobody means (我洗昂去吃饭 for woxiangquchifan, from the split xi|ang): its place
// goes to the next word of the list.
inline constexpr float kSentenceScoreSpan = 6.0f;

// Sentences (those near the best), then the words not yet listed; the words that spell the
// whole input and the learned word move forward, the initials not yet listed go in front,
// and rq / riqi offer today's date second.
std::vector<Candidate> rankCandidates(CandidateSources sources);

}  // namespace kavri
