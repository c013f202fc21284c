// Commit and learning through the engine: what a choice sends, what it learns, partial
// commits and the learned phrase, and how learning shows in the next conversion.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "core_test_util.h"

namespace kavri {
namespace {

// Fixed so that the time stored with a learned word can be compared exactly.
constexpr int64_t kNow = 1707472800;  // the engine's clock in these tests

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary user directory starts without learned words, so what a test finds there it has
    // learned itself.
    ASSERT_TRUE(eng.init(test::coreFixtureDir(), dir.str()));
    eng.setClock([] { return kNow; });
  }

  void type(const std::string& letters) {
    // Drops the previous composition and any partial commit; learned words stay, which the tests
    // on repeated choices rely on.
    eng.reset();
    eng.input(letters);
  }

  // Index of the single-word candidate with this text; fails the test when absent.
  size_t wordIndex(const std::string& word) {
    // An empty sylEnds marks a single word. A sentence candidate may have the same text but is
    // committed differently, so it is passed over.
    for (size_t i = 0; i < eng.candidates().size(); ++i)
      if (eng.candidates()[i].word == word && eng.candidates()[i].sylEnds.empty()) return i;
    ADD_FAILURE() << word << " is not a word candidate";
    // One past the end, which commit refuses without changing anything.
    return eng.candidates().size();
  }

  // The pointer leads into the dictionary itself, so read it before the next commit changes the
  // user's words.
  const Entry* learned(const std::string& word, const std::string& pinyin) const {
    for (const auto& item : eng.dict().userItems)
      if (item.entry.word == word && item.entry.pinyin == pinyin) return &item.entry;
    return nullptr;
  }

  test::TempDir dir;
  Engine eng;
};

TEST_F(CommitTest, PartialCommitsKeepTheRestAndLearnThePhrase) {
  type("zhongguoren");
  EXPECT_EQ(eng.commit(wordIndex("中国")), "中国");
  EXPECT_EQ(eng.raw(), "ren");
  EXPECT_EQ(eng.partialText(), "中国");
  EXPECT_EQ(eng.partialPinyin(), "zhong guo");
  EXPECT_FALSE(eng.candidates().empty()) << "fresh candidates for the rest";
  // The first piece is learned at once, without waiting for the rest of the composition.
  const Entry* zg = learned("中国", "zhong guo");
  ASSERT_NE(zg, nullptr);
  EXPECT_EQ(zg->type, kTypeLearned);
  EXPECT_EQ(zg->lastUsed, kNow);

  EXPECT_EQ(eng.commit(wordIndex("人")), "人");
  EXPECT_TRUE(eng.raw().empty());
  EXPECT_TRUE(eng.candidates().empty());
  EXPECT_TRUE(eng.partialText().empty() && eng.partialPinyin().empty());
  EXPECT_NE(learned("人", "ren"), nullptr);
  // The last commit joins the pieces, "zhong guo" and "ren", into one phrase beside the two single
  // words.
  const Entry* phrase = learned("中国人", "zhong guo ren");
  ASSERT_NE(phrase, nullptr);
  EXPECT_EQ(phrase->freq, 1u);
  EXPECT_EQ(phrase->type, kTypeLearned);
}

TEST_F(CommitTest, ApostrophesInTheRestAreDropped) {
  type("ni'hao'wo");
  EXPECT_EQ(eng.commit(wordIndex("你")), "你");
  EXPECT_EQ(eng.raw(), "haowo");
}

// The best reading of zhongguox is zhong|guox (a half-typed last piece); the x the user
// typed after 中国 must stay in the composition all the same.
TEST_F(CommitTest, RestIsKeptWhenTheBestReadingEndsInAHalfTypedPiece) {
  type("zhongguox");
  // Makes sure the input still gives this reading, or the test would no longer cover the case.
  ASSERT_EQ(eng.dict().segmentForInput("zhongguox", 1).front(), (Segmentation{"zhong", "guox"}));
  EXPECT_EQ(eng.commit(wordIndex("中国")), "中国");
  // What is consumed follows the letters of the word's own pinyin, the 8 of zhongguo. Dropping two
  // whole pieces of the reading would swallow the x.
  EXPECT_EQ(eng.raw(), "x");
  EXPECT_EQ(eng.partialText(), "中国");
}

TEST_F(CommitTest, SentenceCandidateConsumesTheWholeComposition) {
  type("zhongguoren");
  size_t i = 0;
  while (i < eng.candidates().size() && eng.candidates()[i].sylEnds.empty()) ++i;
  ASSERT_LT(i, eng.candidates().size()) << "no sentence candidate";
  // A copy, because commit clears the candidate list that a reference would point into.
  Candidate sentence = eng.candidates()[i];
  EXPECT_EQ(eng.commit(i), sentence.word);
  EXPECT_TRUE(eng.raw().empty());
  EXPECT_TRUE(eng.partialText().empty());
  EXPECT_NE(learned(sentence.word, sentence.pinyin), nullptr);
}

TEST_F(CommitTest, DateCandidateLearnsNothing) {
  type("rq");
  size_t i = 0;
  while (i < eng.candidates().size() && !eng.candidates()[i].noLearn) ++i;
  ASSERT_LT(i, eng.candidates().size());
  std::string date = eng.candidates()[i].word;
  size_t userBefore = eng.dict().userItems.size();
  // Set by hand to show that committing a candidate that learns nothing still leaves stroke mode.
  EngineTestAccess(eng).strokeMode = true;
  EXPECT_EQ(eng.commit(i), date);
  EXPECT_EQ(eng.dict().userItems.size(), userBefore);
  EXPECT_TRUE(eng.raw().empty() && eng.candidates().empty() && eng.partialText().empty());
  EXPECT_FALSE(eng.strokeMode());
}

TEST_F(CommitTest, DateAfterAPartialCommitLeavesNoPhrase) {
  type("woriqi");
  EXPECT_EQ(eng.commit(wordIndex("我")), "我");
  ASSERT_EQ(eng.raw(), "riqi");
  size_t i = 0;
  while (i < eng.candidates().size() && !eng.candidates()[i].noLearn) ++i;
  ASSERT_LT(i, eng.candidates().size());
  eng.commit(i);
  EXPECT_TRUE(eng.partialText().empty() && eng.partialPinyin().empty());
  // Neither the date nor a phrase of 我 with the date may be stored, as a date is out of date the
  // next day.
  for (const auto& item : eng.dict().userItems) EXPECT_EQ(item.entry.word, "我");
}

TEST_F(CommitTest, RepeatedChoicesCountAndNamesStayNames) {
  type("zhongguo");
  eng.commit(wordIndex("中国"));
  type("zhongguo");
  eng.commit(wordIndex("中国"));
  EXPECT_EQ(learned("中国", "zhong guo")->freq, 2u);

  EngineTestAccess(eng).dict.upsert("张三", "zhang san", 1, kTypeName, 0);
  // The name starts at 1, this call makes it 2 and the commit below 3. The call passes the learned
  // type on purpose: an existing name must keep its own.
  EngineTestAccess(eng).dict.learn(Entry{"张三", "zhang san", 0, kTypeLearned, 0, 0}, 5);
  type("zhangsan");
  eng.commit(wordIndex("张三"));
  const Entry* name = learned("张三", "zhang san");
  EXPECT_EQ(name->type, kTypeName);
  EXPECT_EQ(name->freq, 3u);
}

TEST_F(CommitTest, FuzzyMatchDiscardsTheRest) {
  type("zongguoren");
  EXPECT_EQ(eng.commit(wordIndex("中国")), "中国");
  // Typed zong stands for zhong, so the word's letters do not line up with the typed ones and no
  // exact rest can be cut off.
  EXPECT_TRUE(eng.raw().empty()) << "typed letters differ from the word's pinyin";
  EXPECT_TRUE(eng.partialText().empty());
}

TEST_F(CommitTest, OutOfRangeChangesNothing) {
  type("zhongguo");
  auto before = eng.candidates().size();
  // The size is the first index out of range.
  EXPECT_EQ(eng.commit(before), "");
  EXPECT_EQ(eng.raw(), "zhongguo");
  EXPECT_EQ(eng.candidates().size(), before);
  EXPECT_TRUE(eng.dict().userItems.empty());
}

// Two words of one reading: the one the user picks comes first from then on.
TEST(LearnedRankingTest, ChosenWordLeadsInTheNextConversionAndAfterARestart) {
  std::string data = std::string(KAVRI_FIXTURE_DIR) + "/learn";
  test::TempDir dir;
  Engine eng;
  ASSERT_TRUE(eng.init(data, dir.str()));
  eng.input("jianli");
  ASSERT_GE(eng.candidates().size(), 2u);
  // The starting order has to be known, or the change below would not be due to the choice.
  ASSERT_EQ(eng.candidates()[0].word, "建立");
  ASSERT_EQ(eng.candidates()[1].word, "简历");
  EXPECT_FALSE(eng.candidates()[1].learned);
  eng.commit(1);
  eng.input("jianli");
  EXPECT_EQ(eng.candidates()[0].word, "简历");
  EXPECT_TRUE(eng.candidates()[0].learned);

  eng.persistUserData();
  // A second engine on the same user directory sees just what was written to disk, as after a
  // restart.
  Engine next;
  ASSERT_TRUE(next.init(data, dir.str()));
  next.input("jianli");
  ASSERT_FALSE(next.candidates().empty());
  EXPECT_EQ(next.candidates()[0].word, "简历");
  EXPECT_TRUE(next.candidates()[0].learned);
}

TEST_F(CommitTest, LearnedPhraseIsReachableByItsInitials) {
  type("womenxinpian");
  EXPECT_EQ(eng.commit(wordIndex("我们")), "我们");
  ASSERT_EQ(eng.raw(), "xinpian");
  EXPECT_EQ(eng.commit(wordIndex("芯片")), "芯片");
  // The first letters of wo men xin pian. The phrase was never chosen as a whole, it comes from
  // the two partial commits.
  type("wmxp");
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_EQ(eng.candidates()[0].word, "我们芯片");
}

}  // namespace
}  // namespace kavri
