// Symbol input: the table of symbols read from symbols.txt and the symbol mode that
// finds them by the pinyin of their name or its initials. Keeps its own file-local
// state; used on the GUI thread only, through the free functions below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Replaces the table with dataDir + "/symbols.txt" (dataDir in UTF-8) and leaves symbol
// mode. True when at least one entry was read; false also when the file cannot be opened.
bool symbolLoad(const std::string& dataDir);
bool symbolLoaded();
size_t symbolEntryCount();
size_t symbolGlyphCount();  // distinct symbol texts

void symbolBegin();      // enters symbol mode with empty input (only when loaded)
bool symbolAdd(char c);  // false for a non-letter, a 25th letter or outside symbol mode
bool symbolBack();       // true while letters remain after removing the last one
void symbolEnd();        // leaves symbol mode; the table stays
bool symbolMode();       // symbol mode on and a table loaded
const std::string& symbolInput();

size_t symbolCount();                  // hits of the current query
const SymbolHit& symbolHit(size_t i);  // an empty hit when out of range; valid until the next query
std::string symbolItem(size_t i);      // "text name", empty when out of range
std::string symbolCommit(size_t i);    // the text to type, empty when out of range

}  // namespace kavri
