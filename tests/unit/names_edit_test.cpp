// The entry-edit window's decision carried out on an engine with the names fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/engine.h"
#include "front/names_edit.h"

namespace kavri {
namespace {

// Carries out window edits with applyNameEdit on a real engine and checks both the returned
// outcome and the pinyin then stored. Each test gets a fresh engine holding three names, so edits
// carry over only within one test. The edit helper passes the entry as it was shown first and the
// typed word and pinyin after it, and pinyinOf reads the result back from the user items.
class NameEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dictionary d;
    ASSERT_TRUE(d.loadCharPinyin(std::string(KAVRI_FIXTURE_DIR) + "/names/char_pinyin.txt"));
    d.upsert("张三", "zhang san", 8000, kTypeName, 0);
    d.upsert("李四", "li si", 8000, kTypeName, 0);
    // Category 2 leaves the choice between the person and organisation readings of 单 to asPerson.
    d.upsert("单田", "dan tian", 8000, kTypeName, 2);
    eng = std::make_unique<Engine>(std::move(d));
  }

  std::string pinyinOf(const std::string& word) const {
    for (const auto& item : eng->dict().userItems)
      if (item.entry.word == word) return item.entry.pinyin;
    return "(missing)";
  }

  NameEditOutcome edit(const std::string& word, const std::string& pinyin,
                       const std::string& newWord, const std::string& newPinyin,
                       bool asPerson = true) {
    return applyNameEdit(*eng, {word, pinyin, newWord, newPinyin}, asPerson);
  }

  std::unique_ptr<Engine> eng;
};

TEST_F(NameEditTest, PinyinOnlyIsNormalisedAndReported) {
  // The apostrophe separates syllables like a blank, so this counts as two syllables for two
  // characters.
  const auto out = edit("张三", "zhang san", "张三", "Zhang'SAN2x");
  // A syllable the engine keeps as typed, lower-cased: the window shows what was stored.
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(pinyinOf("张三"), "zhang san2x");
  EXPECT_EQ(out.status, "已更新拼音：张三  zhang san2x");
  EXPECT_EQ(out.selectWord, "张三");
}

TEST_F(NameEditTest, RejectedPinyinLeavesTheListAlone) {
  const auto out = edit("张三", "zhang san", "张三", "zhang san feng");
  EXPECT_FALSE(out.changed);
  EXPECT_EQ(out.status, "拼音未保存：音节数 3 与字数 2 不一致");
  EXPECT_EQ(pinyinOf("张三"), "zhang san");
  // Separators alone leave no syllable, which is reported as empty pinyin and not as a count
  // mismatch.
  EXPECT_EQ(edit("张三", "zhang san", "张三", " ,' ").status, "拼音未保存：拼音为空");
}

TEST_F(NameEditTest, RenameGeneratesPinyinUnlessOneWasTyped) {
  // The pinyin field still holds the old reading, so a new one is generated for 张五.
  auto out = edit("张三", "zhang san", "张五", "zhang san");
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(out.status, "已修改：张三 → 张五");
  EXPECT_EQ(out.selectWord, "张五");
  EXPECT_EQ(pinyinOf("张五"), "zhang wu");
  EXPECT_EQ(pinyinOf("张三"), "(missing)");

  // Here the pinyin differs from the old "li si", so "lee qi" is kept as typed.
  out = edit("李四", "li si", "李七", "lee qi");
  EXPECT_TRUE(out.changed);
  EXPECT_EQ(pinyinOf("李七"), "lee qi");
}

TEST_F(NameEditTest, UnclassifiedNameIsReadByTheRadioButton) {
  edit("单田", "dan tian", "单芳", "dan tian", /*asPerson=*/true);
  EXPECT_EQ(pinyinOf("单芳"), "shan fang");
  // Starts from the entry the previous edit stored, so the two edits must stay in this order.
  edit("单芳", "shan fang", "单田", "shan fang", /*asPerson=*/false);
  EXPECT_EQ(pinyinOf("单田"), "dan tian");
}

TEST_F(NameEditTest, NoChangeEmptyWordAndRenameFailures) {
  struct Case {
    const char* newWord;
    const char* newPinyin;
    const char* status;
  } cases[] = {
      {"张三", "zhang san", "没有改动"},
      {" 张三 ", "zhang san", "没有改动"},  // blanks round the word are no change
      {"", "zhang san", "名称不能为空"},
      {"  ", "zhang san", "名称不能为空"},
      {"李四", "zhang san", "改名失败：已存在同名条目「李四」"},
  };
  // Every case starts from the same 张三 entry, which works only because none of them changes it.
  for (const Case& c : cases) {
    const auto out = edit("张三", "zhang san", c.newWord, c.newPinyin);
    EXPECT_FALSE(out.changed) << c.newWord;
    EXPECT_EQ(out.status, c.status) << c.newWord;
  }
  EXPECT_EQ(pinyinOf("张三"), "zhang san");
  EXPECT_EQ(pinyinOf("李四"), "li si");
  // The name was removed behind the window's back.
  const auto gone = edit("王五", "wang wu", "王六", "wang wu");
  EXPECT_FALSE(gone.changed);
  EXPECT_EQ(gone.status, "改名失败：名单里找不到「王五」");
}

}  // namespace
}  // namespace kavri
