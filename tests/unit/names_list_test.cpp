// The names window's list: group letters, order, lines, label and the letter jump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front/names_list.h"

namespace kavri {
namespace {

Entry name(const std::string& word, const std::string& pinyin, uint8_t cat = 0) {
  Entry e;
  e.word = word;
  e.pinyin = pinyin;
  e.type = kTypeName;
  e.cat = cat;
  return e;
}

// The first letter of the pinyin decides, upper-cased. With no pinyin the word's own first
// character is tried, and a digit, a Chinese character or nothing at all goes to the # group.
TEST(NamesGroupLetter, PinyinFirstThenWordElseHash) {
  EXPECT_EQ(namesGroupLetter(name("张三", "zhang san")), 'Z');
  EXPECT_EQ(namesGroupLetter(name("ABC公司", "ABC gong si")), 'A');
  EXPECT_EQ(namesGroupLetter(name("abc", "")), 'A');
  EXPECT_EQ(namesGroupLetter(name("3号店", "")), '#');
  EXPECT_EQ(namesGroupLetter(name("张三", "")), '#');
  EXPECT_EQ(namesGroupLetter(name("", "")), '#');
}

TEST(SortNames, GroupThenPinyinThenWordByUtf16Units) {
  std::vector<Entry> names = {
      name("赵六", "zhao liu"), name("1号", ""), name("张三", "zhang san"), name("李四", "li si"),
      name("张叁", "zhang san"), name("李", "li"),
      // U+FF21 sorts after a surrogate pair (U+20000) by UTF-16 units, before it by bytes.
      name("\uFF21", "x"), name("\U00020000", "x")};
  // The # group comes before the letters, so 1号 leads, and li precedes li si as its prefix.
  // U+20000 starts with the unit D840, which is below FF21.
  sortNames(names);
  std::vector<std::string> words;
  for (const Entry& e : names) words.push_back(e.word);
  const std::vector<std::string> expected = {"1号",    "李",   "李四", "\U00020000",
                                             "\uFF21", "张三", "张叁", "赵六"};
  EXPECT_EQ(words, expected);
}

TEST(NamesListLine, TagLetterWordAndPinyin) {
  EXPECT_EQ(namesListLine(name("北京大学", "bei jing da xue", 1)),
            "[司] [B] 北京大学    bei jing da xue");
  EXPECT_EQ(namesListLine(name("张三", "zhang san", 0)), "[人] [Z] 张三    zhang san");
  // Category 2 and the unknown value 7 get the same tag.
  EXPECT_EQ(namesListLine(name("某某", "mou mou", 2)), "[？] [M] 某某    mou mou");
  EXPECT_EQ(namesListLine(name("某某", "mou mou", 7)), "[？] [M] 某某    mou mou");
}

TEST(NamesCountLabel, NamesTheFilter) {
  EXPECT_EQ(namesCountLabel(kNamesAll, 0), "已导入名单（全部，0 条）");
  // Combo positions run one ahead of the categories: position 2 is category 1, organisations. A
  // combo box with no selection reports -1, which shows everything.
  EXPECT_EQ(namesCountLabel(namesFilterOfComboIndex(2), 12), "已导入名单（机构名，12 条）");
  EXPECT_EQ(namesCountLabel(namesFilterOfComboIndex(3), 1), "已导入名单（未分类，1 条）");
  EXPECT_EQ(namesFilterOfComboIndex(-1), kNamesAll);
  EXPECT_EQ(namesFilterOfComboIndex(1), kNamesPerson);
}

TEST(NamesJump, SameLetterWalksTheGroupAndWraps) {
  const std::vector<char> groups = {'A', 'L', 'Z', 'Z', 'Z'};
  NamesJumpMemory memory;
  std::vector<int> targets;
  // Upper and lower case are the same key. The memory carries the last hit from call to call: 2,
  // 3, 4, then back to 2 at the end of the group.
  for (char c : {'z', 'Z', 'z', 'z'}) {
    NamesJump jump = namesJumpTo(groups, c, memory);
    EXPECT_EQ(jump.matches, 3);
    targets.push_back(jump.target);
  }
  EXPECT_EQ(targets, (std::vector<int>{2, 3, 4, 2}));
  // Another letter starts at its group's first name, and coming back starts over.
  EXPECT_EQ(namesJumpTo(groups, 'l', memory).target, 1);
  EXPECT_EQ(namesJumpTo(groups, 'z', memory).target, 2);
}

TEST(NamesJump, MissingLetterFocusesTheNextGroupAndForgets) {
  const std::vector<char> groups = {'#', 'B', 'L', 'Z'};
  NamesJumpMemory memory;
  // Fills the memory first, so the checks below can see it being cleared.
  namesJumpTo(groups, 'z', memory);
  NamesJump jump = namesJumpTo(groups, 'c', memory);
  // There is no C group, and L at index 2 is the next one up. Zero matches tells the caller that
  // the letter itself was not found.
  EXPECT_EQ(jump.target, 2);
  EXPECT_EQ(jump.matches, 0);
  EXPECT_EQ(memory.lastKey, 0);
  EXPECT_EQ(memory.lastHit, -1);
  EXPECT_EQ(namesJumpTo({'A', 'B'}, 'x', memory).target, 1);  // none later: the last name
  // An empty list gives -1, which must not be used as an index.
  EXPECT_EQ(namesJumpTo({}, 'x', memory).target, -1);
}

TEST(NamesJump, MemoryOfAnotherListDoesNotStick) {
  // The remembered hit is no longer in the group (the list changed): start at the first.
  NamesJumpMemory memory{'Z', 0};
  EXPECT_EQ(namesJumpTo({'A', 'Z', 'Z'}, 'z', memory).target, 1);
}

TEST(NamesJumpStatus, NamesLetterWordAndCount) {
  EXPECT_EQ(namesJumpStatus('z', "张三", 3), "跳到 [Z] 组：张三（共 3 条，再按一次 Z 看下一个）");
}

}  // namespace
}  // namespace kavri
