// The names window's list: order, lines, label and letter jump.
#include "front/names_list.h"

#include <algorithm>
#include <cstdio>

#include "core/utf.h"

namespace kavri {

namespace {

// Any byte that is not an ASCII letter gives 0, so callers can test the result directly as "no
// letter".
char upperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

std::string categoryTag(int cat) {
  if (cat == kNamesPerson) return "[人]";
  if (cat == kNamesOrganisation) return "[司]";
  return "[？]";
}

}  // namespace

std::string namesCategoryName(int cat) {
  if (cat < 0) return "全部";
  if (cat == kNamesPerson) return "人名";
  if (cat == kNamesOrganisation) return "机构名";
  return "未分类";
}

// Index 0 gives kNamesAll, 1 kNamesPerson and 3 kNamesUnclassified, so the combo box entries must
// keep the order of the category values.
int namesFilterOfComboIndex(int index) {
  return index < 0 ? kNamesAll : index - 1;
}

// Pinyin that starts with a non-letter does not end the search: the word is tried next, and only
// then '#'.
char namesGroupLetter(const Entry& e) {
  if (!e.pinyin.empty()) {
    if (char c = upperLetter(e.pinyin[0])) return c;
  }
  // Only an ASCII letter can be a letter here: the first UTF-16 unit of anything else is
  // not one, so its first UTF-8 byte decides alike.
  if (!e.word.empty()) {
    if (char c = upperLetter(e.word[0])) return c;
  }
  return '#';
}

// The UTF-16 form and the group letter are computed once per entry, not in every comparison. The
// keys point into `names`, which must therefore stay untouched until the sort is over.
void sortNames(std::vector<Entry>& names) {
  struct Keyed {
    char group;
    std::wstring word16;
    Entry* entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  for (Entry& e : names) keyed.push_back({namesGroupLetter(e), utf16FromUtf8(e.word), &e});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // '#' (0x23) is below 'A' (0x41), so names without a letter come first.
    if (a.group != b.group)
      return static_cast<unsigned char>(a.group) < static_cast<unsigned char>(b.group);
    if (a.entry->pinyin != b.entry->pinyin) return a.entry->pinyin < b.entry->pinyin;
    // wstring holds one UTF-16 unit per element; compare them as unsigned units.
    return std::lexicographical_compare(
        a.word16.begin(), a.word16.end(), b.word16.begin(), b.word16.end(),
        [](wchar_t x, wchar_t y) { return static_cast<unsigned>(x) < static_cast<unsigned>(y); });
  });
  std::vector<Entry> sorted;
  sorted.reserve(names.size());
  // Moving has to wait until here, because the comparison reads the pinyin through these pointers.
  for (Keyed& k : keyed) sorted.push_back(std::move(*k.entry));
  names = std::move(sorted);
}

std::string namesListLine(const Entry& e) {
  std::string line = categoryTag(e.cat);
  line += " [";
  line += namesGroupLetter(e);
  line += "] ";
  line += e.word;
  line += "    ";
  line += e.pinyin;
  return line;
}

std::string namesCountLabel(int filter, size_t count) {
  return "已导入名单（" + namesCategoryName(filter) + "，" + std::to_string(count) + " 条）";
}

// Needs `groups` in the order of sortNames: the search for a later group takes the first greater
// letter it meets.
NamesJump namesJumpTo(const std::vector<char>& groups, char letter, NamesJumpMemory& memory) {
  const char l = upperLetter(letter);
  std::vector<int> matches;
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i] == l) matches.push_back(static_cast<int>(i));
  NamesJump jump;
  if (matches.empty()) {
    memory = {};
    if (groups.empty()) return jump;
    const auto later = std::find_if(groups.begin(), groups.end(), [l](char g) {
      return static_cast<unsigned char>(g) > static_cast<unsigned char>(l);
    });
    // With groups A, A, C the letter B gives index 2, the first later group; Z has none after it
    // and gives the last index, also 2.
    jump.target = later == groups.end() ? static_cast<int>(groups.size()) - 1
                                        : static_cast<int>(later - groups.begin());
    return jump;
  }
  jump.target = matches.front();
  if (l == memory.lastKey) {
    // With groups #, Z, Z repeated presses of Z give 1, 2, then 1 again. If the remembered index
    // is no longer in the group, the jump starts at the group's first name.
    const auto at = std::find(matches.begin(), matches.end(), memory.lastHit);
    if (at != matches.end()) jump.target = (at + 1 == matches.end()) ? matches.front() : *(at + 1);
  }
  jump.matches = static_cast<int>(matches.size());
  memory.lastKey = l;
  memory.lastHit = jump.target;
  return jump;
}

std::string namesJumpStatus(char letter, const std::string& word, int matches) {
  const char l = upperLetter(letter);
  std::string status = "跳到 [";
  status += l;
  status += "] 组：" + word + "（共 " + std::to_string(matches) + " 条，再按一次 ";
  status += l;
  status += " 看下一个）";
  return status;
}

}  // namespace kavri
