/*
 * Checks the learned-words list from two sides. The first tests feed hand-made entries to the free
 * functions that sort them, turn them into text and map selected rows back to words, with no
 * engine running. The fixture then starts an engine on a user dictionary written to a temporary
 * directory, and its tests remove learned words. They look at the candidates, the in-memory rows
 * and the prepared save after each removal.
 */
#include "front/learned_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_test_util.h"

namespace kavri {
namespace {

Entry learned(const std::string& word, uint32_t freq, int64_t lastUsed) {
  Entry e;
  e.word = word;
  e.pinyin = "x";
  e.freq = freq;
  e.type = kTypeLearned;
  e.lastUsed = lastUsed;
  return e;
}

std::vector<std::string> wordsOf(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.word);
  return out;
}

TEST(LearnedListTest, OrderIsCountThenLatestUseThenWordInUtf16Order) {
  // 常用 leads with count 9. Among the fives, 新的 was used at 200 and the rest at 100, so those three
  // fall back to word order, where 乙 (U+4E59) precedes 旧 (U+65E7).
  std::vector<Entry> entries = {
      learned("旧的", 5, 100),
      learned("新的", 5, 200),
      learned("常用", 9, 1),
      learned("乙", 5, 100),
      learned("乙丙", 5, 100),
      learned("\xEF\xBD\xB1", 2, 0),
      learned("\xF0\xA0\x80\x80", 2, 0),
  };
  sortLearnedEntries(entries);
  // U+20000 is a surrogate pair (D840 DC00) and sorts before U+FF71 in UTF-16, although its
  // UTF-8 bytes sort after; a prefix sorts before the longer word.
  EXPECT_EQ(wordsOf(entries), (std::vector<std::string>{"常用", "新的", "乙", "乙丙", "旧的",
                                                        "\xF0\xA0\x80\x80", "\xEF\xBD\xB1"}));
}

TEST(LearnedListTest, LineShowsCountAndLocalDateOnlyWhenUsed) {
  Entry e = learned("你好", 12, 1700000000);
  e.pinyin = "ni hao";
  // The date printed is the one passed in: 1700000000 falls in 2023, yet the line must show 2026.
  EXPECT_EQ(learnedLine(e, CivilDate{2026, 3, 7}), L"你好    ni hao    12 次    最近 2026-03-07");
  e.lastUsed = 0;
  EXPECT_EQ(learnedLine(e, std::nullopt), L"你好    ni hao    12 次");
}

TEST(LearnedListTest, TextsCarryTheCounts) {
  EXPECT_EQ(learnedHeading(2), L"自学习词条（2 条，按学习次数排序；橙色候选就是它们）");
  EXPECT_EQ(learnedIdleStatus(0), L"没有学习记录。误学的词删光后，候选排序会回到词库本身。");
  EXPECT_EQ(learnedIdleStatus(3),
            L"按住 Ctrl 或 Shift 点选多条可一起删除；输入时也可以按 Delete 进入删除模式直接删。");
  EXPECT_EQ(learnedDeletedStatus(1), L"已删除 1 条学习记录");
  EXPECT_EQ(learnedClearedStatus(14), L"已清空 14 条学习记录");
  EXPECT_EQ(learnedClearQuestion(14),
            L"清空全部 14 条学习记录？\n\n这只会删掉程序自己学的词，名单和系统词库不受影响。\n"
            L"删掉后以前分次上屏、逐字选择学到的词组需要重新学一遍。");
}

TEST(LearnedListTest, SelectedLinesNameTheirWordsAndStaleIndexesAreIgnored) {
  const std::vector<Entry> entries = {learned("甲", 3, 0), learned("乙", 2, 0),
                                      learned("丙", 1, 0)};
  // Three entries make 0 to 2 the valid indexes, so 3 and -1 are dropped and only 甲 and 丙 remain.
  EXPECT_EQ(selectedLearnedWords(entries, {0, 2, 3, -1}), (std::vector<std::string>{"甲", "丙"}));
  EXPECT_TRUE(selectedLearnedWords(entries, {}).empty());
}

// The engine side of the window: what it removes must stop being offered as learned at once,
// and an emptied dictionary must reach the disk.
class LearnedForgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text = "李力\tli li\t50\t0\t3\t0\n力量\tli liang\t30\t0\t3\t0\n";
    // Padding names keep the file above the guard against saving an empty list over it.
    for (int i = 0; i < 80; ++i) text += "王" + std::to_string(i) + "\tli\t1\t0\t3\t0\n";
    // The file must exist before init, which loads these rows: 2 real words and 80 padding names,
    // the 82 that clearing everything has to report.
    user.write("user_dict.txt", text);
    ASSERT_TRUE(eng->init(std::string(KAVRI_FIXTURE_DIR) + "/stroke", user.str()));
  }

  bool offeredAsLearned(const std::string& word) const {
    for (const Candidate& c : eng->candidates())
      if (c.word == word && c.learned) return true;
    return false;
  }

  test::TempDir user;
  // Declared after the directory, so the engine is destroyed before it.
  std::unique_ptr<Engine> eng = std::make_unique<Engine>();
};

TEST_F(LearnedForgetTest, ForgottenWordLeavesTheCurrentCandidatesAndTheInitials) {
  eng->input("lili");
  ASSERT_TRUE(offeredAsLearned("李力"));
  EXPECT_EQ(eng->forgetLearned({"李力", "不在"}), 1u);
  // No new input is given in between, so the removal itself has to refresh the list on show while
  // keeping the typed letters.
  EXPECT_FALSE(offeredAsLearned("李力"));
  EXPECT_EQ(eng->raw(), "lili");
  eng->reset();
  eng->input("ll");
  EXPECT_FALSE(offeredAsLearned("李力"));
  EXPECT_TRUE(offeredAsLearned("力量"));
  EXPECT_EQ(eng->forgetLearned({}), 0u);
}

TEST_F(LearnedForgetTest, ClearingAllIsSavedOverALargeFile) {
  // The padding rows alone take 1,350 bytes.
  ASSERT_GT(eng->userDictFileSize(), 1024u);
  EXPECT_EQ(eng->forgetAllLearned(), 82u);
  EXPECT_TRUE(eng->dict().userItems.empty());
  std::optional<UserDataSave> save = eng->prepareSave();
  ASSERT_TRUE(save.has_value());
  EXPECT_TRUE(save->writeUser);
  EXPECT_EQ(save->userText().find("力量"), std::string::npos);
  EXPECT_EQ(eng->forgetAllLearned(), 0u);
}

}  // namespace
}  // namespace kavri
