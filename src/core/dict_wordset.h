// A set of words asked about far more often than it holds them: every candidate of every key
// asks whether it is a learned word. A bit filter of the words' hashes answers nearly every
// question without touching the set, whose nodes are scattered over memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavri {

class WordSet {
 public:
  void insert(const std::string& word);
  // A removed word's bits stay: they only make the filter let through a few more questions.
  size_t erase(const std::string& word) { return words_.erase(word); }
  void clear();

  bool empty() const { return words_.empty(); }
  size_t size() const { return words_.size(); }
  size_t count(std::string_view word) const;
  const std::unordered_set<std::string>& words() const { return words_; }
  bool operator==(const WordSet& other) const { return words_ == other.words_; }

 private:
  static uint64_t hashOf(std::string_view word);
  void addBits(uint64_t hash);
  bool mayHold(uint64_t hash) const;
  void rebuild(size_t bits);

  std::unordered_set<std::string> words_;
  std::vector<uint64_t> filter_;  // a power of two of bits, at least kBitsPerWord per word
};

}  // namespace kavri
