// User dictionary store: reading and writing user_dict.txt, learning a choice, adding
// and merging entries, repairing learned pinyin, and removing and listing learned words.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/dict.h"
#include "core/fs_replace.h"

namespace kavri {

namespace {

constexpr std::string_view kHeader =
    "# kavri user dict v1: word\\tpinyin\\tfreq\\tlastUsed\\ttype\n";
constexpr std::string_view kRevisionLine = "# pinyin-rev: 2\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

enum class FileRead { Missing, Failed, Complete };

// One line of a user file; false for the lines the reader skips.
bool parseUserLine(std::string_view line, Entry& e) {
  WordView w;
  if (!parseWordLine(line, true, w)) return false;
  e = w.toEntry();
  return true;
}

// Parses the text of a user file into items (unsorted): lines with the same word and
// pinyin are merged into the first of them.
void parseUserText(std::string_view text, std::vector<Dictionary::Item>& items) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  std::unordered_map<std::string, size_t> firstOf;  // word TAB pinyin -> index in items
  Entry e;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!parseUserLine(line, e)) continue;
    std::string key = Dictionary::keyOf(e.pinyin, kFoldAll);
    if (key.empty()) continue;
    auto [it, fresh] = firstOf.try_emplace(e.word + '\t' + e.pinyin, items.size());
    if (!fresh) {
      Entry& first = items[it->second].entry;
      first.freq = saturatingAdd(first.freq, e.freq);
      first.lastUsed = std::max(first.lastUsed, e.lastUsed);
      continue;
    }
    items.push_back(Dictionary::Item{std::move(key), e});
  }
}

// Reads a user file whole. Failed means it exists but was not read to its end (locked by
// another program, an I/O error): its words are unknown, not absent.
FileRead readUserFile(const std::string& path, std::vector<Dictionary::Item>& items) {
  std::error_code ec;
  bool exists = std::filesystem::exists(pathFromUtf8(path), ec);
  if (!exists && !ec) return FileRead::Missing;
  std::string text;
  if (!fileReader()(path, text)) return FileRead::Failed;
  parseUserText(text, items);
  return FileRead::Complete;
}

void appendDecimal(std::string& out, long long v) {
  out += std::to_string(v);
}

}  // namespace

bool Dictionary::loadUser(const std::string& path) {
  userItems.clear();
  FileRead result = readUserFile(path, userItems);
  if (result == FileRead::Failed) userItems.clear();
  userFileUnread = result == FileRead::Failed;
  userFileKnown = result == FileRead::Complete && !userItems.empty();
  sortUser();
  rebuildInitialIndex();
  return !userFileUnread;
}

bool Dictionary::saveUser(const std::string& path) const {
  return writeFileSafely(path, userFileText());
}

std::string Dictionary::userFileText() const {
  std::string out;
  out.reserve(64 + userItems.size() * 48);
  out += kHeader;
  out += kRevisionLine;
  for (const Item& item : userItems) {
    const Entry& e = item.entry;
    out += e.word;
    out += '\t';
    out += e.pinyin;
    out += '\t';
    appendDecimal(out, e.freq);
    out += '\t';
    appendDecimal(out, e.lastUsed);
    out += '\t';
    appendDecimal(out, e.type);
    out += '\t';
    appendDecimal(out, e.cat);
    out += '\n';
  }
  return out;
}

void Dictionary::sortUser() {
  std::sort(userItems.begin(), userItems.end(), itemLess);
}

void Dictionary::learn(const Entry& entry, int64_t now) {
  auto it = std::find_if(userItems.begin(), userItems.end(), [&](const Item& item) {
    return item.entry.word == entry.word && item.entry.pinyin == entry.pinyin;
  });
  if (it != userItems.end()) {
    it->entry.freq = saturatingAdd(it->entry.freq, 1);
    it->entry.lastUsed = now;
    if (it->entry.type == kTypeLearned && entry.type == kTypeName) it->entry.type = kTypeName;
  } else {
    Entry e;
    e.word = entry.word;
    e.pinyin = entry.pinyin;
    e.freq = 1;
    e.type = entry.type == kTypeName ? kTypeName : kTypeLearned;
    e.lastUsed = now;
    e.cat = entry.cat;
    userItems.push_back(Item{keyOf(entry.pinyin, kFoldAll), std::move(e)});
  }
  sortUser();
  rebuildInitialIndex();
}

void Dictionary::upsert(const std::string& word, const std::string& pinyin, uint32_t freqDelta,
                        uint8_t type, uint8_t cat) {
  auto it = std::find_if(userItems.begin(), userItems.end(), [&](const Item& item) {
    return item.entry.word == word && item.entry.pinyin == pinyin;
  });
  if (it != userItems.end()) {
    it->entry.freq = saturatingAdd(it->entry.freq, freqDelta);
    if (type == kTypeName) {
      it->entry.type = kTypeName;
      it->entry.cat = cat;
    }
  } else {
    Entry e;
    e.word = word;
    e.pinyin = pinyin;
    e.freq = freqDelta;
    e.type = type;
    e.lastUsed = 0;
    e.cat = cat;
    userItems.push_back(Item{keyOf(pinyin, kFoldAll), std::move(e)});
  }
  sortUser();
  rebuildInitialIndex();
}

int Dictionary::mergeUserFile(const std::string& path, bool* readComplete) {
  std::vector<Item> copy;
  FileRead result = readUserFile(path, copy);
  if (readComplete) *readComplete = result == FileRead::Complete;
  int added = 0;
  if (result == FileRead::Complete) {
    for (Item& r : copy) {
      auto same = [&](const Item& q) {
        return q.entry.word == r.entry.word && q.entry.pinyin == r.entry.pinyin;
      };
      auto it = std::find_if(userItems.begin(), userItems.end(), same);
      if (it == userItems.end() && r.entry.type == kTypeName)
        it = std::find_if(userItems.begin(), userItems.end(),
                          [&](const Item& q) { return q.entry.word == r.entry.word; });
      if (it == userItems.end()) {
        userItems.push_back(std::move(r));
        ++added;
        continue;
      }
      Entry& q = it->entry;
      q.freq = std::max(q.freq, r.entry.freq);
      q.lastUsed = std::max(q.lastUsed, r.entry.lastUsed);
      if (r.entry.type == kTypeName) {
        q.type = kTypeName;
        q.cat = r.entry.cat;
      }
    }
  }
  sortUser();
  rebuildInitialIndex();
  return added;
}

int Dictionary::normalizeLearnedOrig() {
  int changed = 0;
  for (Item& item : userItems) {
    Entry& e = item.entry;
    if (e.type != kTypeLearned || e.pinyin.empty() || e.pinyin.find(' ') != std::string::npos)
      continue;
    Segmentations segs = segmentForInput(e.pinyin, 1);
    if (segs.empty() || segs.front().size() != utf8Chars(e.word)) continue;
    std::string joined;
    for (const std::string& syl : segs.front()) {
      if (!joined.empty()) joined += ' ';
      joined += syl;
    }
    if (joined == e.pinyin) continue;
    e.pinyin = std::move(joined);
    item.key = keyOf(e.pinyin, kFoldAll);
    ++changed;
  }
  if (changed > 0) {
    sortUser();
    rebuildInitialIndex();
  }
  return changed;
}

bool Dictionary::removeLearned(const std::string& word) {
  if (word.empty()) return false;
  size_t erased = std::erase_if(userItems, [&](const Item& item) {
    return item.entry.type == kTypeLearned && item.entry.word == word;
  });
  if (erased == 0) return false;
  rebuildInitialIndex();
  return true;
}

size_t Dictionary::removeLearnedBatch(const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  std::unordered_set<std::string> set(words.begin(), words.end());
  size_t erased = std::erase_if(userItems, [&](const Item& item) {
    return item.entry.type == kTypeLearned && set.count(item.entry.word) > 0;
  });
  if (erased > 0) rebuildInitialIndex();
  return erased;
}

size_t Dictionary::clearLearned() {
  size_t erased =
      std::erase_if(userItems, [](const Item& item) { return item.entry.type == kTypeLearned; });
  if (erased > 0) rebuildInitialIndex();
  return erased;
}

void Dictionary::listLearned(std::vector<Entry>& out) const {
  out.clear();
  for (const Item& item : userItems)
    if (item.entry.type == kTypeLearned) out.push_back(item.entry);
}

}  // namespace kavri
