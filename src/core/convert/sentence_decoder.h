// What the sentence decoder keeps from one call to the next: the lattices of the segmentations
// it searched last and its work buffers. Its owner (the engine) decodes from one thread; a
// fresh decoder gives exactly the same answers, only with more work.
#pragma once

#include <cstddef>
#include <memory>

namespace kavri {

// How far the decoder searches: the words it places and the paths it keeps.
namespace sentence_limits {
inline constexpr size_t kMaxSpan = 16;       // no word covers more syllables
inline constexpr size_t kMaxSystemSpan = 6;  // longer spans only from the user's own words
inline constexpr size_t kMaxEdges = 60;      // per span, and per start position
inline constexpr size_t kBeam = 64;          // nodes kept per position
// Under the word trigram model: its context settles most choices within fewer nodes. On both
// dev sets 20 gives the same first sentences as 32 (64 one more of 2,000) save 1 and 3
// characters, for 14 % fewer instructions a key; 16 loses a clause.
inline constexpr size_t kModelBeam = 20;
inline constexpr size_t kSecondLimit = 6;  // results taken from the second segmentation
}  // namespace sentence_limits

class SentenceDecoder {
 public:
  SentenceDecoder();
  ~SentenceDecoder();
  SentenceDecoder(SentenceDecoder&&) noexcept;
  SentenceDecoder& operator=(SentenceDecoder&&) noexcept;

  struct State;  // defined beside the decoder
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kavri
