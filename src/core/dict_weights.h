// The weights that decide between readings of the typed letters beyond a word's own frequency,
// in one place: each was fitted by converting whole clauses of held-out text, fitting on one
// half (technical or narrative) and checking on the other.
#pragma once

#include <cstddef>

namespace kavri {

// Cost of each syllable of a sentence word that matches the typed letters only through fuzzy
// folding (shi typed si): the word the user spelled wins over its folded twin of equal
// standing, while a folded word still fills a span no spelled one does.
inline constexpr float kFoldedSyllableCost = 4.0f;

// Factor of a word-list match that agrees with the typed letters only through folding.
inline constexpr float kFoldedMatchFactor = 0.75f;

// What the sentences of the second segmentation cost: kSecondPenalty, and kSecondPerSyllable
// more for each syllable it has beyond the first. Single characters score per syllable, so
// without the second term a plainly typed jian reads as ji an wherever two characters fit.
inline constexpr float kSecondPenalty = 0.4f;
inline constexpr float kSecondPerSyllable = 2.0f;

// Weight of the word-pair table (log10 of how much likelier a word is after its neighbour than
// on its own) at each seam, beside the characters' seam bonus.
inline constexpr float kWordPairWeight = 1.0f;

// Words under the model's probabilities (when word_pairs.txt lists them): a word scores log10
// of its reading's probability plus kModelPerSyllable per syllable beyond its first (the model
// splits text into shorter words than the dictionary's, so its probabilities undersell long
// words). A word the model does not know is estimated from its frequency L = log10(freq + 1)
// as kUnknown*Base + kUnknown*Slope * L: the slopes are fitted on the words it does know,
// the bases by converting clauses.
inline constexpr float kModelPerSyllable = 0.6f;
// A word the model knows but rarely sees whole earns kRareWordCredit of that per-syllable
// credit at log10 probability kRareWordLogProb and below, the full credit from
// kRareWordLogProb + kRareWordRamp on, and in between a share rising linearly.
inline constexpr float kRareWordLogProb = -5.9f;
inline constexpr float kRareWordRamp = 0.5f;
inline constexpr float kRareWordCredit = 0.25f;
inline constexpr float kUnknownCharBase = -6.5f;
inline constexpr float kUnknownCharSlope = 0.33f;
inline constexpr float kUnknownWordBase = -7.0f;
inline constexpr float kUnknownWordSlope = 0.52f;
// Under the model's probabilities, the weights of a seam's word pair and of its characters'
// seam bonus: the pair's weight is its lift, the characters' count only a hint beside it.
inline constexpr float kModelPairWeight = 1.0f;
inline constexpr float kModelCharSeamWeight = 0.3f;

// Under the word trigram model (lm.bin), each seam adds kLmLiftWeight times how much likelier
// the word is after the one or two words before it than on its own (log10, back-off included;
// negative where the history makes it less likely). Weighed above the words' own
// probabilities: the context tells homophones apart where their frequencies do not.
inline constexpr float kLmLiftWeight = 1.15f;
// A word the model does not know (128,000 of the list's 293,000 rows) is read at its seams as
// its likeliest split into words the model knows, up to this many characters.
inline constexpr size_t kMaxSplitChars = 8;

// Weight of a word triple's gain (what the third word gains after the first two beyond its
// pair with the second) at a seam.
inline constexpr float kTripleWeight = 1.0f;

// Weights of the clause-boundary lifts (word_pairs.txt): of a sentence's first character for
// beginning a clause and of its last for ending one, as the running text counts them.
inline constexpr float kClauseStartWeight = 1.0f;
inline constexpr float kClauseEndWeight = 0.2f;
// Weight of a clause frame's lift: how much likelier the last character is after the clause's
// first (当 ... 时), for a sentence of two or more words.
inline constexpr float kClauseFrameWeight = 1.5f;

// What a learned character earns in a sentence on its one syllable: about what the context's
// lift tells common homophones apart by, so that a choice of 她 over 他 decides where nothing
// else does and never where a word or the model's history does.
inline constexpr float kLearnedCharBonus = 0.5f;

// How much more a character counts in stroke mode when the typed strokes are all of its
// strokes rather than their beginning: enough for 十 (h s) to lead the common characters that
// begin with those strokes, too little for a rare one to do so.
inline constexpr double kCompleteStrokesFactor = 100.0;

}  // namespace kavri
