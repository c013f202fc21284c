// Edit mode driven through the engine: entering on sentences only, cursor bounds, accepting,
// taking over alternatives, leaving, and learning the sent sentence.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/engine.h"
#include "core_test_util.h"

namespace kavri {
namespace {

// SetUp writes a tiny dictionary straight into the engine through EngineTestAccess. Each syllable
// has two characters, so every position of zhongguoren has an alternative, and 中国人 itself is no
// entry, so it can only turn up as a composed sentence.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::loadFixtureSyllables(EngineTestAccess(e).dict);
    for (auto [w, p, f] : std::initializer_list<std::tuple<const char*, const char*, uint32_t>>{
             {"中", "zhong", 5000},
             {"钟", "zhong", 3000},
             {"国", "guo", 4000},
             {"果", "guo", 3000},
             {"人", "ren", 4000},
             {"仁", "ren", 1000},
             {"中国", "zhong guo", 9000}})
      add(w, p, f);
  }

  void add(const std::string& word, const std::string& pinyin, uint32_t freq) {
    EngineTestAccess(e).dict.systemItems.add(word, pinyin, freq);
    EngineTestAccess(e).dict.buildSylFreq();
  }

  // A candidate with syllable ends counts as a sentence, one without as a plain word: for a
  // sentence, sylEnds.empty() is false and differs from the true passed in, so it matches. A miss
  // returns the list's size, which callers must rule out before they use the index.
  size_t indexOf(const std::string& word, bool sentence) const {
    for (size_t i = 0; i < e.candidates().size(); ++i)
      if (e.candidates()[i].word == word && e.candidates()[i].sylEnds.empty() != sentence) return i;
    return e.candidates().size();
  }

  // Types zhongguoren and enters edit mode on the sentence 中国人.
  void beginOnSentence(size_t pos = 0) {
    e.input("zhongguoren");
    size_t i = indexOf("中国人", true);
    ASSERT_LT(i, e.candidates().size());
    ASSERT_TRUE(e.beginEdit(i, pos));
  }

  std::vector<std::string> words() const {
    std::vector<std::string> w;
    for (const Candidate& c : e.candidates()) w.push_back(c.word);
    return w;
  }

  Engine e;
};

TEST_F(EditTest, BeginsOnlyOnSentences) {
  e.input("zhongguoren");
  size_t word = indexOf("中国", false);
  ASSERT_LT(word, e.candidates().size());
  std::vector<std::string> before = words();
  // 中国 is a plain word for two of the three syllables, so it is refused; the next call tries the
  // index one past the end. Neither may disturb the list.
  EXPECT_FALSE(e.beginEdit(word, 0));
  EXPECT_FALSE(e.beginEdit(e.candidates().size(), 0));
  EXPECT_FALSE(e.editMode());
  EXPECT_EQ(words(), before);

  size_t s = indexOf("中国人", true);
  ASSERT_TRUE(e.beginEdit(s, 9));  // a position past the end starts at 0
  EXPECT_TRUE(e.editMode());
  EXPECT_EQ(e.editLen(), 3u);
  EXPECT_EQ(e.editPos(), 0u);
  EXPECT_EQ(e.editBase(), "中国人");
  // The list now holds whole sentences that differ only at the cursor: zhong at position 0 gives 中
  // and 钟, the current reading first.
  EXPECT_EQ(words(), (std::vector<std::string>{"中国人", "钟国人"}));
  EXPECT_TRUE(e.editSame());
  EXPECT_EQ(e.editCurrentText(), "中国人");
}

TEST_F(EditTest, CursorStaysInsideTheSentence) {
  beginOnSentence();
  EXPECT_FALSE(e.moveWord(-1));
  EXPECT_TRUE(e.moveWord(+1));
  EXPECT_EQ(e.editPrefix(), "中");
  EXPECT_EQ(e.editSuffix(), "人");
  EXPECT_EQ(e.editPrefixBytes(), 3u);
  EXPECT_EQ(words(), (std::vector<std::string>{"中国人", "中果人"}));
  EXPECT_TRUE(e.moveWord(+1));
  EXPECT_EQ(e.editPos(), 2u);
  EXPECT_EQ(e.editSuffix(), "");
  // Three syllables give positions 0 to 2, so a step from 2 is refused and the cursor stays, while
  // accepting there ends the edit.
  EXPECT_FALSE(e.moveWord(+1));
  EXPECT_EQ(e.editPos(), 2u);
}

TEST_F(EditTest, AcceptingTheFirstEverywhereKeepsTheSentence) {
  beginOnSentence();
  EXPECT_TRUE(e.editAccept(0));
  EXPECT_TRUE(e.editAccept(0));
  // Each accept moves on one position, 0 to 1 to 2. The third has nowhere to go, so it returns
  // false, leaves edit mode and puts the text in the pending commit.
  EXPECT_FALSE(e.editAccept(0));
  EXPECT_FALSE(e.editMode());
  EXPECT_FALSE(e.editChanged());
  EXPECT_EQ(e.takePendingCommit(), "中国人");
  EXPECT_EQ(e.takePendingCommit(), "");
  EXPECT_FALSE(e.editAccept(0));  // no longer editing
}

TEST_F(EditTest, AcceptedChangesAndTakingOverTheTopAlternative) {
  beginOnSentence();
  EXPECT_FALSE(e.editAccept(7));  // outside the list: nothing changes
  EXPECT_EQ(e.editPos(), 0u);

  // Before any accepted change, moving restores the sentence as it began.
  EngineTestAccess(e).candidates[0].word = "钟国人";
  ASSERT_TRUE(e.moveWord(+1));
  EXPECT_EQ(e.editText(), "中国人");
  ASSERT_TRUE(e.moveWord(-1));

  ASSERT_EQ(words(), (std::vector<std::string>{"中国人", "钟国人"}));
  EXPECT_TRUE(e.editAccept(1));
  EXPECT_TRUE(e.editChanged());
  EXPECT_EQ(e.editText(), "钟国人");
  EXPECT_EQ(e.editPos(), 1u);
  EXPECT_EQ(words(), (std::vector<std::string>{"钟国人", "钟果人"}));

  // After a change, the top alternative at the old position is taken over.
  EngineTestAccess(e).candidates[0].word = "钟果人";
  ASSERT_TRUE(e.moveWord(+1));
  EXPECT_EQ(e.editText(), "钟果人");
  EXPECT_EQ(words(), (std::vector<std::string>{"钟果人", "钟果仁"}));
  // False means finished here, because the cursor was on the last position. editAccept(7) above
  // returned false too, but left the cursor where it was.
  EXPECT_FALSE(e.editAccept(1));
  EXPECT_EQ(e.pendingCommit(), "钟果仁");
}

TEST_F(EditTest, LeavingEditMode) {
  e.input("zhongguoren");
  std::vector<std::string> ordinary = words();
  size_t s = indexOf("中国人", true);
  ASSERT_TRUE(e.beginEdit(s, 2));
  EXPECT_FALSE(e.editAccept(0));
  ASSERT_EQ(e.pendingCommit(), "中国人");
  e.endEdit();
  EXPECT_EQ(words(), ordinary);
  EXPECT_EQ(e.raw(), "zhongguoren");
  EXPECT_EQ(e.pendingCommit(), "中国人");  // endEdit keeps it
  EXPECT_EQ(e.editText(), "");

  // The index s still holds because endEdit brought back the same list in the same order.
  ASSERT_TRUE(e.beginEdit(s, 2));
  EXPECT_FALSE(e.editAccept(0));
  // Unlike endEdit, this drops the finished text; both leave the typed letters in place.
  e.endEditKeepRaw();
  EXPECT_EQ(e.pendingCommit(), "");
  EXPECT_FALSE(e.editMode());
  EXPECT_EQ(e.raw(), "zhongguoren");
}

TEST_F(EditTest, CommitLearnsTheSentWithTypedSyllables) {
  beginOnSentence();
  // 钟国人 is no dictionary entry, but its three characters match the three typed syllables in
  // number, so it is learned with those syllables as its pinyin.
  e.commitEdited("钟国人");
  EXPECT_FALSE(e.editMode());
  EXPECT_TRUE(e.raw().empty());
  EXPECT_TRUE(e.candidates().empty());
  auto learned = [&](const std::string& w) {
    for (const auto& item : e.dict().userItems)
      if (item.entry.word == w) return item.entry.pinyin;
    return std::string("(none)");
  };
  EXPECT_EQ(learned("钟国人"), "zhong guo ren");

  beginOnSentence();
  e.commitEdited("钟国");  // character count differs from the syllables: typed letters
  EXPECT_EQ(learned("钟国"), "zhongguoren");
}

TEST_F(EditTest, PositionWithoutAlternatives) {
  // A new engine drops the dictionary from SetUp, so the syllables must be loaded again. 国 has no
  // entry of its own here and occurs only inside 中国, which leaves position 1 without another
  // character to offer.
  e = Engine();
  test::loadFixtureSyllables(EngineTestAccess(e).dict);
  add("中国", "zhong guo", 9000);
  add("中", "zhong", 5000);
  add("人", "ren", 4000);
  beginOnSentence(1);
  ASSERT_EQ(e.candidates().size(), 1u) << "the sentence as it stands stays choosable";
  EXPECT_EQ(e.candidates().front().word, "中国人");
  EXPECT_EQ(e.editCurrentText(), "中国人");
  EXPECT_TRUE(e.moveWord(+1));  // the user can still move on
  EXPECT_EQ(e.editText(), "中国人");
  EXPECT_TRUE(e.moveWord(-1));
  size_t before = e.dict().userItems.size();
  e.commitEdited(e.editCurrentText());
  ASSERT_EQ(e.dict().userItems.size(), before + 1) << "Enter types and learns the sentence";
  EXPECT_EQ(e.dict().userItems.back().entry.pinyin, "zhong guo ren");
  EXPECT_TRUE(e.raw().empty());
  EXPECT_FALSE(e.editMode());
}

}  // namespace
}  // namespace kavri
