// What the sentence decoder keeps from one call to the next: the lattices of the segmentations
// it searched last and its work buffers. Its owner (the engine) decodes from one thread; a
// fresh decoder gives exactly the same answers, only with more work.
#pragma once

#include <memory>

namespace kavri {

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
