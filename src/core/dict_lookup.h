// Word lookup with the lists of short compositions kept from one key press to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"

namespace kavri {

// Dictionary::lookup at a given time, keeping the lists of the shortest inputs. Such an input
// lists every single character of its letters, a thousand or more to score and rank, and one
// is typed at the start of nearly every word. A kept list is used only while all it came from
// is as it was: the system list (its stamp), the fuzzy switches, the segmentation, the user
// rows the input can reach (compared row by row: every key of an input begins with its first
// letter) and the recency factor, at the time asked, of each dated row among them.
class LookupMemo {
 public:
  void lookup(const Dictionary& dict, const std::string& input, const Segmentations& best,
              const FuzzyOptions& fuzzy, std::vector<Candidate>& out, size_t count, int64_t now);

 private:
  struct Kept {
    std::string input;
    Segmentations best;
    bool flatRising = true;
    bool nasal = true;
    size_t count = 0;
    uint64_t systemStamp = 0;
    size_t domainSize = 0;
    uint64_t userVersion = 0;
    int64_t madeAt = 0;
    // The list in a third of the memory of its Candidates, with no allocation of its own per
    // word: the words' and readings' bytes in one string, each word's fields beside them. A
    // word list's candidates carry nothing else.
    struct Word {
      uint32_t at = 0;  // its word's first byte in text, its reading's right after it
      uint16_t wordSize = 0;
      uint16_t pinyinSize = 0;
      uint32_t freq = 0;
      float score = 0;
      int64_t lastUsed = 0;
      uint8_t type = 0;
      uint8_t cat = 0;
    };
    std::string text;
    std::vector<Word> words;
    uint64_t lastUse = 0;
  };
  // What the inputs of one first letter reach besides the system words: the user rows whose
  // key begins with it, as last seen (numbered by version), and the dates of such system rows
  // (almost always none).
  struct Letter {
    bool seen = false;
    std::vector<Dictionary::Item> userRows;
    uint64_t userVersion = 0;
    bool datesKnown = false;
    uint64_t systemStamp = 0;
    std::vector<int64_t> systemDates;
  };

  // Brings the letter up to date; false when it has too many user rows to keep.
  bool syncLetter(const Dictionary& dict, char letter);
  bool holds(const Kept& k, const Letter& l, const Dictionary& dict, const std::string& input,
             const Segmentations& best, const FuzzyOptions& fuzzy, size_t count, int64_t now) const;

  std::vector<Kept> kept_;
  Letter letters_[26];
  uint64_t versions_ = 0;
  uint64_t tick_ = 0;
};

}  // namespace kavri
