// Stroke mode, the radical filter and the deletion of learned words, on a small dictionary
// whose stroke and radical tables are in tests/fixtures/stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/engine.h"
#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

// Used as the data directory for init, and as the source from which
// RefusedWithoutCandidatesOrRadicalTable copies single tables.
std::string strokeFixtureDir() {
  return std::string(KAVRI_FIXTURE_DIR) + "/stroke";
}

// Keeps list order, so comparing two results with == checks the ranking too. Frequency, pinyin and
// the learned flag are dropped.
std::vector<std::string> wordsOf(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.word);
  return out;
}

bool contains(const std::vector<std::string>& words, const std::string& w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

using test::readFile;

// Each test gets its own engine and user directory, so words learned or removed in one test cannot
// reach another.
class StrokeTest : public ::testing::Test {
 protected:
  // The assertion is fatal: if init fails, gtest skips the test body instead of running it on an
  // engine without tables.
  void SetUp() override { ASSERT_TRUE(eng->init(strokeFixtureDir(), user.str())); }

  // Returns a copy, so a result taken before a call can be compared with the list after it.
  std::vector<std::string> words() const { return wordsOf(eng->candidates()); }

  // Resets first, so an earlier composition, stroke sequence or radical filter cannot mix with the
  // new letters.
  void type(const std::string& text) {
    eng->reset();
    eng->input(text);
  }

  // Declared before eng: members are destroyed in reverse order, so the engine goes first and its
  // user directory object outlives it.
  TempDir user;
  std::unique_ptr<Engine> eng = std::make_unique<Engine>();
};

// ---- stroke mode ----

TEST_F(StrokeTest, StrokeLettersListCharactersByPrefixMostFrequentFirst) {
  EXPECT_FALSE(eng->strokeAdd('h'));  // not in stroke mode
  // Gives strokeBegin a composition and candidates to clear; without them the empty checks below
  // would pass trivially.
  type("li");
  eng->strokeBegin();
  EXPECT_TRUE(eng->strokeMode());
  EXPECT_TRUE(eng->raw().empty());
  EXPECT_TRUE(eng->candidates().empty());

  ASSERT_TRUE(eng->strokeAdd('h'));
  // 理 4000, 十 5000, 李 3000, 石 3000, 王 2000, 玉 1000, 士 800: all begin with h.
  std::vector<std::string> got = words();
  // Fatal, because got.back() on an empty vector would be undefined.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0], "十");
  EXPECT_EQ(got[1], "理");
  EXPECT_EQ(got.back(), "士");
  EXPECT_FALSE(contains(got, "是"));

  ASSERT_TRUE(eng->strokeAdd('s'));
  EXPECT_EQ(eng->strokeKeys(), "hs");
  // The second stroke narrows seven characters to three, still by frequency: 5000, 3000, 800.
  EXPECT_EQ(words(), (std::vector<std::string>{"十", "李", "士"}));
  EXPECT_TRUE(eng->raw().empty());  // the composition stays empty throughout
}

TEST_F(StrokeTest, NonStrokeLetterIsRefusedAndChangesNothing) {
  eng->strokeBegin();
  ASSERT_TRUE(eng->strokeAdd('h'));
  std::vector<std::string> before = words();
  // 'H' shows that case is not folded although h is accepted, and '\0' must be refused too rather
  // than be appended to the key string.
  for (char c : {'x', 'a', 'H', '1', '\0'}) {
    EXPECT_FALSE(eng->strokeAdd(c)) << c;
    EXPECT_EQ(eng->strokeKeys(), "h");
    EXPECT_EQ(words(), before);
    EXPECT_TRUE(eng->strokeMode());
  }
}

TEST_F(StrokeTest, BackspaceLooksUpAgainThenEmptiesThenLeaves) {
  EXPECT_FALSE(eng->strokeBack());  // not in stroke mode
  eng->strokeBegin();
  eng->strokeAdd('h');
  eng->strokeAdd('s');
  eng->strokeAdd('h');
  // The third stroke leaves one match, so each step back has a visibly longer list to restore.
  EXPECT_EQ(words(), (std::vector<std::string>{"士"}));

  // The list must equal the one that typing hs directly gives, including its order.
  ASSERT_TRUE(eng->strokeBack());
  EXPECT_EQ(eng->strokeKeys(), "hs");
  EXPECT_EQ(words(), (std::vector<std::string>{"十", "李", "士"}));
  ASSERT_TRUE(eng->strokeBack());
  ASSERT_TRUE(eng->strokeBack());  // last letter gone: list empty, mode still on
  EXPECT_TRUE(eng->strokeKeys().empty());
  EXPECT_TRUE(eng->candidates().empty());
  EXPECT_TRUE(eng->strokeMode());

  // False here means that the mode has just ended, while removing the last letter above still
  // returned true. Three letters therefore take four calls to leave.
  EXPECT_FALSE(eng->strokeBack());  // nothing left: stroke mode ends
  EXPECT_FALSE(eng->strokeMode());
}

TEST_F(StrokeTest, EndAndResetLeaveStrokeMode) {
  eng->strokeBegin();
  eng->strokeAdd('z');
  // Makes sure z matched something, so the empty list after strokeEnd is a real change.
  ASSERT_FALSE(eng->candidates().empty());
  eng->strokeEnd();
  EXPECT_FALSE(eng->strokeMode());
  EXPECT_TRUE(eng->strokeKeys().empty());
  EXPECT_TRUE(eng->candidates().empty());

  eng->strokeBegin();
  eng->strokeAdd('z');
  // reset must leave stroke mode by itself, without strokeEnd before it.
  eng->reset();
  EXPECT_FALSE(eng->strokeMode());
  EXPECT_TRUE(eng->strokeKeys().empty());
}

TEST_F(StrokeTest, StrokeBeginRestartsAndEndsTheRadicalFilter) {
  eng->strokeBegin();
  eng->strokeAdd('h');
  eng->strokeBegin();  // again: the old strokes are gone
  EXPECT_TRUE(eng->strokeKeys().empty());
  EXPECT_TRUE(eng->candidates().empty());

  // type resets the engine, which also leaves the stroke mode begun above; the filter then starts
  // from an ordinary composition.
  type("li");
  ASSERT_TRUE(eng->beginRadicalFilter());
  // Sets a key so that the check for 0 below sees it cleared; the result does not matter here.
  eng->setRadicalKey('w');
  eng->strokeBegin();
  EXPECT_FALSE(eng->radicalFilter());
  EXPECT_EQ(eng->radicalKey(), 0);
  EXPECT_TRUE(eng->radicalPool().empty());
  EXPECT_TRUE(eng->strokeMode());
  EXPECT_TRUE(eng->candidates().empty());
}

// Builds its own tables with 70 characters that all begin with h, ten more than the limit, and
// checks which ones the cut keeps.
TEST(StrokeLimit, AtMostSixtyCandidates) {
  TempDir data;
  std::string dict;
  std::string strokes;
  for (int i = 0; i < 70; ++i) {
    std::string ch;
    // Consecutive code points give 70 distinct characters, so no two entries can merge and lower
    // the count.
    appendUtf8(ch, 0x4E00 + static_cast<char32_t>(i));
    // Frequency rises with i, against the ranking. Cutting to the first 60 lines before sorting
    // would keep 100 to 159 and fail the checks below.
    dict += ch + "\ta\t" + std::to_string(100 + i) + "\n";
    // None ends at the typed h: a complete stroke sequence would rank first.
    strokes += ch + "\th" + std::string(static_cast<size_t>(i % 5 + 1), 's') + "\n";
  }
  data.write("syllables.txt", "a\n");
  data.write("dict_sys.txt", dict);
  data.write("strokes.txt", strokes);
  Engine eng;
  ASSERT_TRUE(eng.init(data.str(), ""));
  eng.strokeBegin();
  ASSERT_TRUE(eng.strokeAdd('h'));
  ASSERT_EQ(eng.candidates().size(), 60u);
  EXPECT_EQ(eng.candidates().front().freq, 169u);
  // Frequencies run from 100 to 169; the best 60 end at 169 - 59 = 110.
  EXPECT_EQ(eng.candidates().back().freq, 110u);
}

// ---- radical filter ----

TEST(RadicalFilterStart, RefusedWithoutCandidatesOrRadicalTable) {
  // This directory gets the dictionary and strokes but no radical table. init must still succeed,
  // since only the filter depends on that table.
  TempDir data;
  for (const char* name : {"syllables.txt", "dict_sys.txt", "strokes.txt"})
    std::filesystem::copy_file(strokeFixtureDir() + "/" + name, data.file(name));
  Engine eng;
  ASSERT_TRUE(eng.init(data.str(), ""));
  eng.input("li");
  // With candidates present, the refusal that follows can come only from the missing table.
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_FALSE(eng.beginRadicalFilter());  // no radicals.txt
  EXPECT_FALSE(eng.radicalFilter());

  // This engine has the radical table, so its refusals are due to the missing composition or
  // candidates.
  Engine full;
  ASSERT_TRUE(full.init(strokeFixtureDir(), ""));
  EXPECT_FALSE(full.beginRadicalFilter());  // nothing composed
  full.input("li");
  EngineTestAccess(full).candidates.clear();  // letters composed, but no candidate shown
  EXPECT_FALSE(full.beginRadicalFilter());
  EXPECT_FALSE(full.radicalFilter());
}

TEST_F(StrokeTest, StartWidensThePoolAndKeepsTheList) {
  type("li");
  // Taken before the extra candidates are added, so it holds lookup results alone; each of them
  // must be in the pool.
  const std::vector<std::string> shown = words();
  // Something only the current list holds must survive into the pool, once.
  Candidate extra;
  // Only the word is set. The pool must still recognise the duplicate, so it has to compare words
  // and not whole candidates.
  extra.word = "里";  // a duplicate of a lookup result
  Candidate only;
  only.word = "李力";
  only.pinyin = "li li";
  EngineTestAccess(*eng).candidates.push_back(extra);
  EngineTestAccess(*eng).candidates.push_back(only);
  // Added twice, so the count of 1 below also covers duplicates within the current list, not just
  // those against the lookup.
  EngineTestAccess(*eng).candidates.push_back(only);
  const std::vector<std::string> before = words();

  ASSERT_TRUE(eng->beginRadicalFilter());
  EXPECT_TRUE(eng->radicalFilter());
  EXPECT_EQ(eng->radicalKey(), 0);
  EXPECT_EQ(words(), before);  // the list itself is unchanged
  std::vector<std::string> pool = wordsOf(eng->radicalPool());
  for (const std::string& w : shown) EXPECT_TRUE(contains(pool, w)) << w;
  // Words that only the list holds go behind the lookup results.
  EXPECT_EQ(pool.back(), "李力");
  EXPECT_EQ(std::count(pool.begin(), pool.end(), "李力"), 1);
  EXPECT_EQ(std::count(pool.begin(), pool.end(), "里"), 1);

  EXPECT_TRUE(eng->beginRadicalFilter());  // already active: nothing rebuilt
  // A second start must not rebuild the pool, or duplicates or a changed order could appear.
  EXPECT_EQ(wordsOf(eng->radicalPool()), pool);
}

TEST_F(StrokeTest, EachLetterSelectsFromTheWholePool) {
  type("li");
  ASSERT_TRUE(eng->beginRadicalFilter());
  ASSERT_TRUE(eng->setRadicalKey('w'));
  EXPECT_EQ(eng->radicalKey(), 'w');
  std::vector<std::string> w = words();
  EXPECT_TRUE(contains(w, "理"));
  EXPECT_FALSE(contains(w, "里"));
  // Asks the dictionary for the expected letter of each word. The loop would pass on an empty
  // list; the check for 理 above rules that out.
  for (const std::string& word : w) EXPECT_EQ(eng->dict().radicalInitialOf(word), 'w') << word;

  // 里 was absent from the w list, so finding it here proves that the selection starts from the
  // pool again.
  ASSERT_TRUE(eng->setRadicalKey('l'));  // not a selection from the w selection
  std::vector<std::string> l = words();
  EXPECT_TRUE(contains(l, "里"));
  EXPECT_TRUE(contains(l, "力"));
  EXPECT_FALSE(contains(l, "理"));

  ASSERT_TRUE(eng->setRadicalKey('w'));
  // Going from w to l and back loses nothing and keeps the order.
  EXPECT_EQ(words(), w);
}

TEST_F(StrokeTest, RefusedKeysChangeNothing) {
  EXPECT_FALSE(eng->setRadicalKey('w'));  // filter not active
  EXPECT_EQ(eng->radicalKey(), 0);
  type("li");
  ASSERT_TRUE(eng->beginRadicalFilter());
  ASSERT_TRUE(eng->setRadicalKey('l'));
  const std::vector<std::string> before = words();
  // 'W' shows that case is not folded, '{' is the character right after 'z' in ASCII, and the
  // apostrophe can occur in a composition but is no radical letter.
  for (char c : {'W', '1', '\'', ' ', '{'}) {
    EXPECT_FALSE(eng->setRadicalKey(c)) << c;
    EXPECT_EQ(eng->radicalKey(), 'l');
    EXPECT_EQ(words(), before);
  }
}

TEST_F(StrokeTest, LetterMatchingNothingLeavesEmptyListAndFilterOn) {
  type("li");
  ASSERT_TRUE(eng->beginRadicalFilter());
  // False has two meanings: a refused key changes nothing, whereas a valid letter without matches
  // is stored and empties the list. Callers that must tell them apart have to look at radicalKey.
  EXPECT_FALSE(eng->setRadicalKey('q'));
  EXPECT_TRUE(eng->candidates().empty());
  EXPECT_TRUE(eng->radicalFilter());
  EXPECT_EQ(eng->radicalKey(), 'q');
  EXPECT_TRUE(eng->setRadicalKey('w'));  // the pool is still there
}

TEST_F(StrokeTest, ReadingOfTheCompositionComesFirstKeepingPoolOrder) {
  // Builds pool entries with only the two fields this test depends on: the word for the radical
  // letter, the pinyin for the grouping.
  auto cand = [](const char* word, const char* pinyin) {
    Candidate c;
    c.word = word;
    c.pinyin = pinyin;
    return c;
  };
  // shi + a radical letter: the pool order is kept inside both groups.
  EngineTestAccess(*eng).raw = "shi";
  // The filter state is set by hand, because beginRadicalFilter would fill the pool from a lookup
  // and the order would depend on the dictionary.
  EngineTestAccess(*eng).radicalFilter = true;
  EngineTestAccess(*eng).radicalPool = {cand("十分", "shi fen"),  cand("石", "shi"),
                                        cand("是", "shi"),        cand("士", "shi"),
                                        cand("时间", "shi jian"), cand("十", "shi")};
  // Key s drops 是 and 时间. Of the rest, 石, 士 and 十 read exactly shi and move ahead of 十分, though 十分
  // stands first in the pool.
  ASSERT_TRUE(eng->setRadicalKey('s'));
  EXPECT_EQ(words(), (std::vector<std::string>{"石", "士", "十", "十分"}));

  // Apostrophes and other non-letters of the composition do not count.
  EngineTestAccess(*eng).raw = "shi'fen";
  // The same key again must sort anew by the changed composition: shi'fen without the apostrophe
  // equals "shi fen" without the space, so 十分 now leads.
  ASSERT_TRUE(eng->setRadicalKey('s'));
  EXPECT_EQ(words(), (std::vector<std::string>{"十分", "石", "士", "十"}));
}

TEST_F(StrokeTest, EndingShowsTheWidenedPool) {
  // One round ends the filter with no letter chosen, the other after w has narrowed the list; both
  // must end with the full pool on show.
  for (bool chooseFirst : {false, true}) {
    type("li");
    ASSERT_TRUE(eng->beginRadicalFilter());
    // Copied before the end, which empties the pool.
    const std::vector<std::string> pool = wordsOf(eng->radicalPool());
    if (chooseFirst) eng->setRadicalKey('w');
    eng->endRadicalFilter();
    EXPECT_FALSE(eng->radicalFilter());
    EXPECT_EQ(eng->radicalKey(), 0);
    EXPECT_TRUE(eng->radicalPool().empty());
    EXPECT_EQ(words(), pool) << chooseFirst;
  }
  const std::vector<std::string> before = words();
  eng->endRadicalFilter();  // not active: nothing happens
  EXPECT_EQ(words(), before);
}

TEST_F(StrokeTest, ResetEndsTheFilter) {
  type("li");
  ASSERT_TRUE(eng->beginRadicalFilter());
  eng->setRadicalKey('w');
  eng->reset();
  EXPECT_FALSE(eng->radicalFilter());
  EXPECT_EQ(eng->radicalKey(), 0);
  EXPECT_TRUE(eng->radicalPool().empty());
}

// ---- deleting learned words ----

class DeleteLearnedTest : public ::testing::Test {
 protected:
  // The user dictionary must be written before init, which loads it; both learned words are then
  // in memory when the file is removed.
  void SetUp() override {
    user.write("user_dict.txt", "李力\tli li\t50\t0\t3\t0\n力量\tli liang\t30\t0\t3\t0\n");
    ASSERT_TRUE(eng->init(strokeFixtureDir(), user.str()));
    std::filesystem::remove(userPath());  // each save shows up as the file coming back
  }

  std::string userPath() const { return user.file("user_dict.txt"); }

  // Finds a word by its learned flag as well, since a dictionary word may share its text. Returns
  // the list size if there is none, so callers compare with size() before using it as an index.
  size_t indexOf(const std::string& word, bool learned) const {
    for (size_t i = 0; i < eng->candidates().size(); ++i)
      if (eng->candidates()[i].word == word && eng->candidates()[i].learned == learned) return i;
    return eng->candidates().size();
  }

  TempDir user;
  std::unique_ptr<Engine> eng = std::make_unique<Engine>();
};

TEST_F(DeleteLearnedTest, LearnedWordIsRemovedAndTheListRebuilt) {
  eng->input("lili");
  size_t at = indexOf("李力", true);
  ASSERT_LT(at, eng->candidates().size());
  EXPECT_TRUE(eng->removeLearnedCandidate(at));
  // The list has been looked up again from the same letters, so the index used for the removal is
  // no longer valid for that word.
  EXPECT_EQ(indexOf("李力", true), eng->candidates().size());
  EXPECT_EQ(eng->raw(), "lili");

  EXPECT_FALSE(std::filesystem::exists(userPath())) << "the caller saves, off the key's thread";
  ASSERT_TRUE(eng->persistUserData());
  std::string saved = readFile(userPath());
  EXPECT_EQ(saved.find("李力"), std::string::npos);
  // Removing one word must not cost the other one its place in the saved file.
  EXPECT_NE(saved.find("力量"), std::string::npos);
}

TEST_F(DeleteLearnedTest, OtherCandidatesAndBadIndexesRemoveNothing) {
  eng->input("li");
  size_t at = indexOf("里", false);
  ASSERT_LT(at, eng->candidates().size());
  EXPECT_FALSE(eng->removeLearnedCandidate(at));
  EXPECT_FALSE(eng->removeLearnedCandidate(eng->candidates().size()));
  // The largest size_t: a bounds check written as index + 1 <= size would wrap to 0 and let it
  // through.
  EXPECT_FALSE(eng->removeLearnedCandidate(static_cast<size_t>(-1)));
  EXPECT_FALSE(std::filesystem::exists(userPath()));  // nothing saved
  // Both words written in SetUp are still held in memory.
  EXPECT_EQ(eng->dict().userItems.size(), 2u);
}

TEST_F(DeleteLearnedTest, WithoutACompositionTheListIsLeftAlone) {
  // Carries just the word, without pinyin or an explicit learned flag, and is placed in the list
  // while no letters are composed.
  Candidate c;
  c.word = "力量";
  EngineTestAccess(*eng).candidates = {c};
  EXPECT_TRUE(eng->removeLearnedCandidate(0));
  EXPECT_EQ(eng->candidates().size(), 1u);  // no refresh of an empty composition
  // One of the two learned words is gone, although the shown list did not change.
  EXPECT_EQ(eng->dict().userItems.size(), 1u);
}

}  // namespace
}  // namespace kavri
