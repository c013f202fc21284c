// Names kept in the user list (entries of type 2): listing, removal, new readings and
// renaming. Every change leaves the user items sorted and the initial-letter index current.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/dict.h"

namespace kavri {

// Each operation walks the whole user list and acts only on rows of the name type, so other words
// in the list stay as they are. Listing copies entries out, removal erases rows, and new readings
// or names are written in place with the key computed again. After a change the initial-letter
// index is rebuilt last, once the rows are in order; a call that matches nothing leaves both
// alone.
void Dictionary::listNames(std::vector<Entry>& out, int cat) const {
  out.clear();
  for (const Item& item : userItems) {
    const Entry& e = item.entry;
    if (e.type == kTypeName && (cat < 0 || e.cat == cat)) out.push_back(e);
  }
}

size_t Dictionary::removeNames(const std::vector<std::string>& words) {
  std::unordered_set<std::string> doomed(words.begin(), words.end());
  return removeUserRows(
      [&](const Entry& e) { return e.type == kTypeName && doomed.count(e.word) > 0; });
}

int Dictionary::removeNamesByCat(int cat) {
  return static_cast<int>(removeUserRows(
      [&](const Entry& e) { return e.type == kTypeName && (cat < 0 || e.cat == cat); }));
}

bool Dictionary::setNamePinyin(const std::string& word, const std::string& pinyin) {
  // With old and new word equal, only the reading and its key change; an empty argument gives
  // false.
  return renameName(word, word, pinyin);
}

size_t Dictionary::setNamePinyins(const std::unordered_map<std::string, std::string>& readings) {
  size_t changed = 0;
  UserLetters touched = 0;
  for (Item& item : userItems) {
    Entry& e = item.entry;
    if (e.type != kTypeName) continue;
    auto it = readings.find(e.word);
    if (it == readings.end() || it->second.empty() || it->second == e.pinyin) continue;
    touched |= initialOfKey(item.key);
    e.pinyin = it->second;
    item.key = keyOf(e.pinyin, kFoldAll);
    touched |= initialOfKey(item.key);
    ++changed;
  }
  if (changed > 0) {
    sortUserRows();
    reindexUser();
    noteUserChange(touched);
  }
  return changed;
}

bool Dictionary::renameName(const std::string& oldWord, const std::string& newWord,
                            const std::string& pinyin) {
  if (oldWord.empty() || newWord.empty() || pinyin.empty()) return false;
  // Found is what the callers report; a name given the word and reading it has is no change.
  bool found = false;
  UserLetters touched = 0;
  for (Item& item : userItems) {
    Entry& e = item.entry;
    if (e.type != kTypeName || e.word != oldWord) continue;
    found = true;
    if (e.word == newWord && e.pinyin == pinyin) continue;
    touched |= initialOfKey(item.key);
    e.word = newWord;
    e.pinyin = pinyin;
    item.key = keyOf(pinyin, kFoldAll);
    touched |= initialOfKey(item.key);
  }
  if (touched != 0) {
    sortUserRows();
    reindexUser();
    noteUserChange(touched);
  }
  return found;
}

}  // namespace kavri
