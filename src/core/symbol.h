// Symbol input: the table of symbols read from symbols.txt and the symbol mode that
// finds them by the pinyin of their name or its initials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_set>
#include <vector>

namespace kavri {

// One result of the current symbol query.
struct SymbolHit {
  std::string text;  // the symbol, typed on commit
  std::string name;  // shown beside the symbol
  std::string key;   // the entry key that matched: its pinyin or its initials
  int32_t score = 0;
};

// Most letters symbol mode takes; further letters are refused.
inline constexpr size_t kSymbolInputMax = 24;

// The symbol table read from symbols.txt and the state of symbol mode over it. One
// instance per input session; nothing is shared between instances.
class Symbols {
 public:
  // Replaces the table with dataDir + "/symbols.txt" (dataDir in UTF-8) and leaves symbol
  // mode. True when at least one entry was read; false also when the file cannot be opened.
  bool symbolLoad(const std::string& dataDir);
  bool symbolLoaded() const { return loaded_; }
  size_t symbolEntryCount() const { return entries_.size(); }
  size_t symbolGlyphCount() const { return glyphs_.size(); }  // distinct symbol texts

  void symbolBegin();      // enters symbol mode with empty input (only when loaded)
  bool symbolAdd(char c);  // false for a non-letter, a 25th letter or outside symbol mode
  bool symbolBack();       // true while letters remain after removing the last one
  void symbolEnd();        // leaves symbol mode; the table stays
  bool symbolMode() const { return mode_ && loaded_; }
  const std::string& symbolInput() const { return input_; }

  size_t symbolCount() const { return hits_.size(); }  // hits of the current query
  // An empty hit when out of range; valid until the next query.
  const SymbolHit& symbolHit(size_t i) const;
  std::string symbolItem(size_t i) const;    // "text name", empty when out of range
  std::string symbolCommit(size_t i) const;  // the text to type, empty when out of range

  struct Entry {
    std::string pinyin;
    std::string initials;
    std::string text;
    std::string name;
    int32_t weight = 0;
  };

 private:
  void readEntries(std::istream& in);
  void requery();

  std::vector<Entry> entries_;
  std::unordered_set<std::string> glyphs_;
  std::vector<SymbolHit> hits_;
  std::string input_;
  bool mode_ = false;
  bool loaded_ = false;
};

}  // namespace kavri
