/*
 * Checks how the engine turns typed letters into a candidate list, and which state survives a
 * reset, a refresh or a failed start. A test types letters, the engine rebuilds its candidates
 * from the raw composition, and the test reads back their order and flags. The engine must be
 * initialised before anything is typed, and the clock is pinned so that the date candidate does
 * not depend on the day of the run. States that would take many steps to reach by typing are
 * planted through EngineTestAccess.
 */
#include "core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

// The engine's clock in these tests: 2024-02-09 10:00 UTC, that day in every time zone from
// UTC-10 to UTC+13.
constexpr int64_t kNow = 1707472800;
const char* const kToday = "2024年2月9日";
int64_t fixedNow() {
  return kNow;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng->init(test::coreFixtureDir(), user.str()));
    eng->setClock(fixedNow);
  }

  // Copies the current user items, appends one and hands the whole list back, so words added
  // earlier in a test stay. The tests call type() afterwards to get a list built with the new
  // word.
  void addUser(const std::string& word, const std::string& pinyin, uint32_t freq, uint8_t type,
               int64_t lastUsed = 0) {
    std::vector<Dictionary::Item> items = eng->dict().userItems;
    items.push_back({Dictionary::keyOf(pinyin), {word, pinyin, freq, type, lastUsed, 0}});
    eng->replaceUserItems(std::move(items));
  }

  std::vector<std::string> words() const {
    std::vector<std::string> out;
    for (const Candidate& c : eng->candidates()) out.push_back(c.word);
    return out;
  }

  void type(const std::string& text) {
    eng->reset();
    eng->input(text);
  }

  // Declared before the engine, so it is destroyed after it: the user directory outlives the
  // engine that was given its path.
  TempDir user;
  std::unique_ptr<Engine> eng = std::make_unique<Engine>();
};

TEST(EngineInit, FailsWithoutSyllablesOrSystemDictionary) {
  TempDir data;
  TempDir user;
  Engine eng;
  // The same engine is tried with nothing, then with syllables only, then with both files, so a
  // failed start must not spoil a later one.
  EXPECT_FALSE(eng.init(data.str(), user.str()));
  data.write("syllables.txt", "a\n");
  EXPECT_FALSE(eng.init(data.str(), user.str()));
  EXPECT_FALSE(eng.loaded());
  data.write("dict_sys.txt", "啊\ta\t5\n");
  EXPECT_TRUE(eng.init(data.str(), user.str()));
  EXPECT_TRUE(eng.loaded());
  EXPECT_EQ(eng.dataDir(), data.str());
  EXPECT_EQ(eng.userDir(), user.str());
}

TEST(EngineInit, NoUserDirectoryMeansNoUserData) {
  Engine eng;
  ASSERT_TRUE(eng.init(test::coreFixtureDir(), ""));
  // init succeeded, so loaded() is not the same answer: it stays false when there is no user
  // directory.
  EXPECT_FALSE(eng.loaded());  // nothing may ever be written
  EXPECT_TRUE(eng.dict().userItems.empty());
}

TEST_F(EngineTest, InputKeepsLettersAndApostrophesOnly) {
  eng->input("Ni'HAO!");
  EXPECT_EQ(eng->raw(), "ni'hao");
  EXPECT_FALSE(eng->candidates().empty());
}

TEST_F(EngineTest, BackspaceAndReset) {
  // A planted marker: with no letters typed, a refresh would empty the list, so the marker's
  // survival shows that backspace did not run one.
  EngineTestAccess(*eng).candidates.resize(1);
  eng->backspace();  // empty composition: no refresh
  EXPECT_EQ(eng->candidates().size(), 1u);
  type("ni'");
  eng->backspace();
  EXPECT_EQ(eng->raw(), "ni");
  eng->backspace();
  eng->backspace();
  EXPECT_TRUE(eng->raw().empty());
  EXPECT_TRUE(eng->candidates().empty());

  type("zhong");
  EngineTestAccess(*eng).partialText = "中";
  EngineTestAccess(*eng).strokeMode = true;
  EngineTestAccess(*eng).strokeKeys = "h";
  EngineTestAccess(*eng).radicalFilter = true;
  EngineTestAccess(*eng).radicalKey = 'w';
  EngineTestAccess(*eng).radicalPool.resize(2);
  EngineTestAccess(*eng).editMode = true;
  EngineTestAccess(*eng).pendingCommit = "x";
  eng->reset();
  EXPECT_TRUE(eng->raw().empty() && eng->candidates().empty() && eng->partialText().empty());
  EXPECT_FALSE(eng->strokeMode() || eng->radicalFilter());
  EXPECT_TRUE(eng->strokeKeys().empty() && eng->radicalPool().empty());
  EXPECT_EQ(eng->radicalKey(), 0);
  EXPECT_TRUE(eng->editMode());  // edit mode is left by its own operations
  EXPECT_EQ(eng->pendingCommit(), "x");
  eng->refresh();
  EXPECT_TRUE(eng->candidates().empty());
}

TEST_F(EngineTest, DateCandidate) {
  const std::string date = kToday;
  for (const char* in : {"rq", "riqi"}) {
    type(in);
    ASSERT_GE(eng->candidates().size(), 2u) << in;
    EXPECT_EQ(eng->candidates()[1].word, date) << in;
    EXPECT_TRUE(eng->candidates()[1].noLearn);
    EXPECT_TRUE(eng->candidates()[1].pinyin.empty());
  }
  // The apostrophe makes the composition differ from rq, so no date is offered although the
  // letters are the same.
  type("r'q");
  std::vector<std::string> apart = words();
  EXPECT_EQ(std::count(apart.begin(), apart.end(), date), 0);
  // Not added twice when a word with the same text is already listed.
  addUser(date, "ri qi", 5, kTypeLearned);
  type("riqi");
  std::vector<std::string> got = words();
  EXPECT_EQ(std::count(got.begin(), got.end(), date), 1);
}

TEST(EngineDate, FirstWhenNothingElseMatches) {
  TempDir data;
  TempDir user;
  data.write("syllables.txt", "a\nri\nqi\n");
  data.write("dict_sys.txt", "啊\ta\t5\n");
  Engine eng;
  ASSERT_TRUE(eng.init(data.str(), user.str()));
  eng.setClock(fixedNow);
  eng.input("rq");
  // No dictionary word matches rq here, so the date, second in the test above, moves up to index
  // 0.
  ASSERT_EQ(eng.candidates().size(), 1u);
  EXPECT_EQ(eng.candidates()[0].word, kToday);
}

TEST_F(EngineTest, ShortInputsHaveNoSentences) {
  for (const char* in : {"zhong", "zhongguo", "xi'an"}) {
    type(in);
    for (const Candidate& c : eng->candidates()) EXPECT_TRUE(c.sylEnds.empty()) << in << c.word;
  }
  type("zhongguo");
  EXPECT_EQ(eng->candidates().front().word, "中国");
}

TEST_F(EngineTest, LongInputListsEachTextOnce) {
  type("zhongguoren");
  std::vector<std::string> got = words();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "中国人");
  // adjacent_find sees only neighbours, so equal texts must be sorted together first; the check of
  // the front has to come before that.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
}

TEST_F(EngineTest, LearnedWordSpellingTheInputGoesFirst) {
  // Despite its huge frequency and its use a minute before the fixed clock, 中国人 needs ren beyond
  // the typed zhongguo. 中果, with frequency 1, spells the input exactly and wins.
  addUser("中国人", "zhong guo ren", 1000000, kTypeName, kNow - 60);  // ranks high, other letters
  addUser("中果", "zhong guo", 1, kTypeLearned);
  type("zhongguo");
  std::vector<std::string> got = words();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "中果");
  EXPECT_TRUE(eng->candidates()[0].learned);
  for (const Candidate& c : eng->candidates()) EXPECT_EQ(c.learned, c.word == "中果") << c.word;
}

TEST_F(EngineTest, AbbreviationsStandInFront) {
  addUser("中国", "zhong guo", 2, kTypeLearned);
  addUser("张三", "zhang san", 2, kTypeName);
  type("zg");
  ASSERT_FALSE(eng->candidates().empty());
  EXPECT_EQ(eng->candidates()[0].word, "中国");
  type("zs");
  EXPECT_EQ(eng->candidates()[0].word, "张三");
}

// Plants the state behind the last position, cursor 2 of length 2. The refresh alone must then
// leave edit mode, move the edited text to the pending commit and list the ordinary candidates for
// zhong again.
TEST_F(EngineTest, EditModeFinishesWhenTheCursorPassesTheEnd) {
  type("zhong");
  std::vector<std::string> before = words();
  EngineTestAccess(*eng).editMode = true;
  EngineTestAccess(*eng).editPos = 2;
  EngineTestAccess(*eng).editLen = 2;
  EngineTestAccess(*eng).editText = "中国";
  eng->refresh();
  EXPECT_FALSE(eng->editMode());
  EXPECT_EQ(words(), before);
  EXPECT_EQ(eng->takePendingCommit(), "中国");
  EXPECT_EQ(eng->takePendingCommit(), "");
}

TEST_F(EngineTest, CandidateOutOfRangeIsEmpty) {
  type("zhong");
  // An index past the end yields an empty candidate of type kTypeWord instead of failing, so the
  // result can be read without a range check.
  const Candidate& c = eng->candidate(1000);
  EXPECT_TRUE(c.word.empty());
  EXPECT_EQ(c.type, kTypeWord);
  EXPECT_EQ(eng->candidate(0).word, eng->candidates()[0].word);
}

}  // namespace
}  // namespace kavri
