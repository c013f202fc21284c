// A word trigram language model with back-off, read in place from its mapped file (lm.bin,
// written by the data generator from an ARPA-style model). It answers log10 P(word | the one
// or two words before it): the trigram's probability when the model lists it, else the
// history's back-off weight plus the bigram's, else both back-off weights plus the word's own.
//
// The file, little-endian, every section 4-aligned from the start of the file and those of
// 8-byte items 8-aligned:
//   header (64 bytes): "KVRLM\0\0\0", u32 version (4), u32 words W (at most 3 * 2^16),
//     u32 bigrams B, u32 trigrams T, u32 hash slots H (a power of two), u32 string bytes S,
//     u32 id of <s>, u32 id of </s>, u64 file size, u64 FNV-1a 64 checksum of everything after
//     the header, u32 contexts C (at most B), u32 zero;
//   three tables of 256 floats: bigram log10 probabilities, bigram back-offs, trigram
//     probabilities (the 8-bit codes below index them);
//   W+1 words {f32 log10 prob, f32 back-off, f32 highest, f32 lowest log10 P(word | any
//     history), u32 where its bigrams (it as the history) begin, u32 where its text begins,
//     u16 of its bigrams those to words below 2^16, u16 those below 2^17}, id 0 being <unk>
//     and the rest in UTF-8 byte order of their text; the last holds only the two ends (B and
//     S), so that a word's ranges end where the next one's begin;
//   B u16 bigrams, sorted by history then word: the word id's low 16 bits (the high ones are
//     those of its part of the history's range); B u8 their prob codes; padded to 8;
//   one {u32 contexts before it, u32 bits} per 32 bigrams: bit k is set when bigram 32i+k is a
//     context, a bigram with a back-off weight or trigrams of its own (the others back off by
//     nothing and have no trigrams, so that after them only their last word matters);
//   C+1 u32, one per context: where its trigrams begin | back-off code << 24;
//   H u32 hash slots (word id + 1 | the FNV-1a 64 of its text >> 50 << 18, 0 empty; probed
//     linearly from the hash's low bits);
//   T u16 trigrams, grouped by context and sorted: the place of the trigram's word among the
//     followers of the context's last word (a trigram is reached only through that bigram);
//     T u8 their prob codes; S bytes of word text; padded to 8.
// Loading checks the header, the sizes against the file and the section ends; reads of the
// arrays stay in bounds whatever they hold, and verifyChecksum() reads every byte (tests and
// the packer call it; start-up does not, to leave the pages it never needs unread).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/content_stamp.h"
#include "core/fs_map.h"

namespace kavri {

class LanguageModel {
 public:
  using WordId = uint32_t;
  // <unk>: a word the model does not know. It scores as the model's unknown-word token, the
  // share of running text the training gave to all the words outside its vocabulary, which
  // is far below any one listed word; callers with a better estimate of their own (a word
  // split into known ones) use that instead.
  static constexpr WordId kUnknown = 0;
  static constexpr WordId kNoWord = 0xFFFFFFFFu;

  // What the model needs of the words so far: the last word and, when the last two form a
  // context (a listed bigram with a back-off weight or trigrams), that context, with their
  // back-off weights. A bigram that is no context leaves the state its last word alone would,
  // and a state is known by its last word and its context (callers key caches on the two).
  struct State {
    WordId last = kNoWord;
    uint32_t bigram = kNoWord;  // the context (word before last, last), or kNoWord
    float lastBackoff = 0.0f;
    float bigramBackoff = 0.0f;
    friend bool operator==(const State&, const State&) = default;
  };

  LanguageModel() = default;
  LanguageModel(LanguageModel&&) noexcept = default;
  LanguageModel& operator=(LanguageModel&&) noexcept = default;

  // Maps the file; false, with the reason in why, when it cannot be read or is not sound (the
  // model is then empty).
  bool load(const std::string& pathUtf8, std::string& why);
  // Takes the bytes of a model file held in memory (tests build small ones).
  bool loadBytes(std::string bytes, std::string& why);
  void clear();
  bool empty() const { return wordCount_ == 0; }
  // Names what is loaded, new with every load or clear, for caches built on the model.
  uint64_t stamp() const { return stamp_.value(); }
  bool verifyChecksum() const;

  uint32_t wordCount() const { return wordCount_; }
  uint32_t bigramCount() const { return bigrams_; }
  uint32_t trigramCount() const { return trigrams_; }
  uint32_t contextCount() const { return contexts_; }
  // The id of a word's UTF-8 text, kUnknown when the model does not know it.
  WordId id(std::string_view word) const;
  std::string_view text(WordId id) const;
  // The state of a clause's start (after <s>; a model without that token, as libime's is,
  // starts after <unk> as libime does) and of no history at all.
  State beginState() const;
  State nullState() const { return {}; }
  // log10 P(word | state), writing the state after the word to out (not state itself).
  float score(const State& state, WordId word, State& out) const;
  // log10 P(word) on its own.
  float unigram(WordId word) const;
  // The highest and lowest log10 P(word | history) over every history (bounds for a search
  // that prunes on them; the unknown word has its own).
  float highest(WordId word) const;
  float lowest(WordId word) const;
  // The words the model lists right after a word, in id order (for checks and tests).
  uint32_t followerCount(WordId word) const;
  WordId follower(WordId word, uint32_t k) const;

 private:
  // A word's entry in the file.
  struct Word {
    float prob, backoff, highest, lowest;
    uint32_t bigrams, text;
    uint16_t below[2];  // of its bigrams, those to words below 2^16 and below 2^17
  };
  // The bits of 32 bigrams telling contexts apart, and the contexts before them.
  struct ContextBlock {
    uint32_t before, bits;
  };
  static_assert(sizeof(Word) == 28 && sizeof(ContextBlock) == 8);

  bool adopt(FileText file, std::string& why);
  const Word& entry(WordId w) const { return words_[w < wordCount_ ? w : kUnknown]; }
  // The context of bigram i, or kNoWord when it is none.
  uint32_t context(uint32_t bigram) const;
  // score() once the bigram (state.last, word) is found: one search in twenty, kept out of
  // the path of the others.
  [[gnu::noinline]] float listed(const State& state, uint32_t bigram, State& out) const;

  FileText file_;
  ContentStamp stamp_;
  uint32_t wordCount_ = 0, bigrams_ = 0, trigrams_ = 0, contexts_ = 0, slots_ = 0;
  uint32_t stringBytes_ = 0;
  WordId begin_ = kUnknown;
  const float* bigramProbs_ = nullptr;
  const float* bigramBackoffs_ = nullptr;
  const float* trigramProbs_ = nullptr;
  const Word* words_ = nullptr;  // wordCount_ + 1
  const uint16_t* bigramWords_ = nullptr;
  const uint8_t* bigramCodes_ = nullptr;
  const ContextBlock* contextBlocks_ = nullptr;
  const uint32_t* contextStarts_ = nullptr;
  const uint16_t* trigramPlaces_ = nullptr;
  const uint8_t* trigramCodes_ = nullptr;
  const uint32_t* hashSlots_ = nullptr;
  const char* strings_ = nullptr;
};

}  // namespace kavri
