// Word lookup with the lists of short compositions kept from one key press to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/convert/syllable_graph.h"
#include "core/dict.h"

namespace kavri {

// Dictionary::lookup at a given time, keeping the lists of the shortest inputs. Such an input
// lists every single character of its letters, a thousand or more to score and rank, and one
// is typed at the start of nearly every word. A kept list is used only while all it came from
// is as it was: the system list (its stamp), the fuzzy switches, the segmentation, the user
// rows the input can reach and the recency factor of each dated row under its first letter,
// at the time asked. Every user row such an input can reach has a key beginning with that
// letter, so while the letter's stamp holds, so do they; when it moves, the rows it reaches
// are fingerprinted again, and a list is made anew only if theirs changed. Learning a word thus
// leaves the lists it cannot reach: those of one or two letters list no word of two
// characters, and those of three letters read only the keys under their first two.
class LookupMemo {
 public:
  // The words of the graph's letters under their best reading (best).
  void lookup(const Dictionary& dict, const convert::SyllableGraph& graph,
              const Segmentations& best, const FuzzyOptions& fuzzy, std::vector<Candidate>& out,
              size_t count, int64_t now);

 private:
  struct Kept {
    std::string input;
    Segmentations best;
    bool flatRising = true;
    bool nasal = true;
    size_t count = 0;
    uint64_t systemStamp = 0;
    size_t domainSize = 0;
    uint64_t userVersion = 0;  // of the user rows it reached (Reach::version)
    // The times at which every dated row under its first letter has the recency factor it
    // had when the list was made.
    int64_t sameFrom = 0;
    int64_t sameTo = 0;
    // The list in a fifth of the memory of its Candidates, with no allocation of its own per
    // word: the words' and readings' bytes in one string, each word's fields beside them, and
    // the few dates apart (most words were never chosen, and a date alone would double a
    // word's fields). A word list's candidates carry nothing else.
    struct Word {
      uint32_t at = 0;  // its word's first byte in text, its reading's right after it
      uint32_t freq = 0;
      float score = 0;
      uint8_t wordSize = 0;
      uint8_t pinyinSize = 0;
      uint8_t type = 0;
      uint8_t cat = 0;
    };
    struct Date {
      uint32_t word = 0;  // its index in words
      int64_t lastUsed = 0;
    };
    std::string text;
    std::vector<Word> words;
    std::vector<Date> dates;  // in the order of words
    uint64_t lastUse = 0;
  };
  // The dates of the rows whose key begins with one letter, of either list as of its stamp:
  // copied again only when it moved (the system's almost always none).
  struct Letter {
    bool datesKnown = false;
    uint64_t systemStamp = 0;
    uint64_t userStamp = 0;
    std::vector<int64_t> systemDates;
    std::vector<int64_t> userDates;
  };

  // The user rows some inputs can reach, as of their first letter's stamp: their count and
  // a 64-bit fingerprint of their content in order (numbered by version).
  struct Reach {
    bool seen = false;
    uint64_t userStamp = 0;
    uint64_t fingerprint = 0;
    size_t rows = 0;
    uint64_t version = 0;
  };

  const Letter& syncDates(const Dictionary& dict, char letter);
  uint64_t userVersion(const Dictionary& dict, const std::string& input);
  bool holds(const Kept& k, uint64_t userVersion, const Dictionary& dict, const std::string& input,
             const Segmentations& best, const FuzzyOptions& fuzzy, size_t count, int64_t now) const;

  std::vector<Kept> kept_;
  Letter letters_[26];
  Reach shortReaches_[26];  // of the inputs under three letters, by their first letter
  // Of the three-letter inputs, by the two letters every key of theirs begins with (one for
  // zh, ch and sh, which fold to z, c and s).
  std::unordered_map<std::string, Reach> reaches_;
  uint64_t versions_ = 0;
  uint64_t tick_ = 0;
};

}  // namespace kavri
