// The names window's list: categories and their texts, the sort order with its group
// letters, the list lines, the count label and the letter jump with its memory.
#pragma once

#include <string>
#include <vector>

#include "core/entry.h"

namespace kavri {

// The category filter: −1 is every name, else an Entry::cat value.
inline constexpr int kNamesAll = -1;
inline constexpr int kNamesPerson = 0;
inline constexpr int kNamesOrganisation = 1;
inline constexpr int kNamesUnclassified = 2;

// "全部", "人名", "机构名", "未分类" (any other category counts as unclassified).
std::string namesCategoryName(int cat);
// The filter of a combo box index (−1 when nothing is selected): index − 1.
int namesFilterOfComboIndex(int index);

// The group letter of a name: the first letter of its pinyin, else of its word, upper-cased;
// '#' for anything else.
char namesGroupLetter(const Entry& e);

// Group letter, then pinyin bytes, then the word by UTF-16 units.
void sortNames(std::vector<Entry>& names);

// "[人] [Z] 张三    zhang san": the category tag, the group letter, word and pinyin.
std::string namesListLine(const Entry& e);
// "已导入名单（人名，3 条）".
std::string namesCountLabel(int filter, size_t count);

// The letter jump: the same letter again walks through its group, wrapping round.
struct NamesJumpMemory {
  char lastKey = 0;
  int lastHit = -1;
};
struct NamesJump {
  int target = -1;  // index to focus; −1 when the list is empty
  int matches = 0;  // names in the letter's group; 0: target is the next group's first name
};
// `groups` holds the group letter of each sorted name; `letter` is any case of A–Z.
NamesJump namesJumpTo(const std::vector<char>& groups, char letter, NamesJumpMemory& memory);
// "跳到 [Z] 组：张三（共 3 条，再按一次 Z 看下一个）".
std::string namesJumpStatus(char letter, const std::string& word, int matches);

}  // namespace kavri
