// A word trigram language model with back-off, read in place from its mapped file (lm.bin,
// written by the data generator from an ARPA-style model). It answers log10 P(word | the one
// or two words before it): the trigram's probability when the model lists it, else the
// history's back-off weight plus the bigram's, else both back-off weights plus the word's own.
//
// The file, little-endian, every section 8-aligned from the start of the file:
//   header (64 bytes): "KVRLM\0\0\0", u32 version (1), u32 words W, u32 bigrams B,
//     u32 trigrams T, u32 hash slots H (a power of two), u32 string bytes S, u32 id of <s>,
//     u32 id of </s>, u64 file size, u64 FNV-1a 64 checksum of everything after the header;
//   three tables of 256 floats: bigram log10 probabilities, bigram back-offs, trigram
//     probabilities (the 8-bit codes below index them);
//   W unigrams {f32 log10 prob, f32 back-off}, id 0 being <unk> and the rest in UTF-8 byte
//     order of their text;
//   W bounds {f32 highest, f32 lowest} of log10 P(word | any history);
//   W+1 u32: where each word's bigrams (it as the history) begin; padded to 8;
//   B u32 bigrams, sorted by history then word: word id | prob code << 24;
//   B+1 u32, one per bigram as a history: where its trigrams begin | back-off code << 24;
//   T u32 trigrams, grouped by history bigram and sorted by word: word id | prob code << 24;
//   W+1 u32 string offsets; H u32 hash slots (word id + 1, 0 empty; FNV-1a 64 of the text,
//     linear probing); S bytes of word text; padded to 8.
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
  // listed bigram, that bigram, with their back-off weights.
  struct State {
    WordId last = kNoWord;
    uint32_t bigram = kNoWord;  // index of (word before last, last), or kNoWord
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
  bool empty() const { return words_ == 0; }
  // Names what is loaded, new with every load or clear, for caches built on the model.
  uint64_t stamp() const { return stamp_.value(); }
  bool verifyChecksum() const;

  uint32_t wordCount() const { return words_; }
  uint32_t bigramCount() const { return bigrams_; }
  uint32_t trigramCount() const { return trigrams_; }
  // The id of a word's UTF-8 text, kUnknown when the model does not know it.
  WordId id(std::string_view word) const;
  std::string_view text(WordId id) const;
  // The state of a clause's start (after <s>; a model without that token, as libime's is,
  // starts after <unk> as libime does) and of no history at all.
  State beginState() const;
  State nullState() const { return {}; }
  // log10 P(word | state), writing the state after the word to out.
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
  bool adopt(FileText file, std::string& why);
  float prob(WordId w) const;
  float backoff(WordId w) const;

  FileText file_;
  ContentStamp stamp_;
  uint32_t words_ = 0, bigrams_ = 0, trigrams_ = 0, slots_ = 0, stringBytes_ = 0;
  WordId begin_ = kUnknown;
  const float* bigramProbs_ = nullptr;
  const float* bigramBackoffs_ = nullptr;
  const float* trigramProbs_ = nullptr;
  const float* unigrams_ = nullptr;  // prob, back-off pairs
  const float* bounds_ = nullptr;    // highest, lowest pairs
  const uint32_t* bigramStart_ = nullptr;
  const uint32_t* bigramEntries_ = nullptr;
  const uint32_t* trigramStart_ = nullptr;
  const uint32_t* trigramEntries_ = nullptr;
  const uint32_t* stringOffsets_ = nullptr;
  const uint32_t* hashSlots_ = nullptr;
  const char* strings_ = nullptr;
};

}  // namespace kavri
