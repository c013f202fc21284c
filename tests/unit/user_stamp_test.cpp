// The stamps of the user's list: every way of changing learned words and names renews the
// whole stamp and exactly the stamps of the initial letters whose rows changed, and nothing
// that leaves the list alone renews any.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/dict.h"
#include "core/engine.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

struct Stamps {
  uint64_t whole = 0;
  std::map<char, uint64_t> letters;
};

Stamps stampsOf(const Dictionary& d) {
  Stamps s{d.userStamp(), {}};
  for (char c = 'a'; c <= 'z'; ++c) s.letters[c] = d.userLetterStamp(c);
  return s;
}

// The letters whose stamps differ, as a string ("bz").
std::string movedLetters(const Stamps& before, const Stamps& after) {
  std::string out;
  for (auto [c, v] : before.letters)
    if (after.letters.at(c) != v) out += c;
  return out;
}

using Row = std::tuple<std::string, std::string, std::string, uint32_t, int64_t, int, int>;

// What the stamps promise, worked out from the rows themselves: the rows under each initial
// letter of their keys, in list order.
std::map<char, std::vector<Row>> rowsByInitial(const Dictionary& d) {
  std::map<char, std::vector<Row>> out;
  for (const auto& item : d.userItems) {
    const Entry& e = item.entry;
    char c = item.key.empty() ? '?' : item.key[0];
    out[c].emplace_back(item.key, e.word, e.pinyin, e.freq, e.lastUsed, e.type, e.cat);
  }
  return out;
}

std::string changedInitials(const std::map<char, std::vector<Row>>& before,
                            const std::map<char, std::vector<Row>>& after) {
  std::string out;
  for (char c = 'a'; c <= 'z'; ++c) {
    auto a = before.find(c), b = after.find(c);
    bool same = (a == before.end() ? std::vector<Row>{} : a->second) ==
                (b == after.end() ? std::vector<Row>{} : b->second);
    if (!same) out += c;
  }
  return out;
}

Dictionary::Item item(const std::string& word, const std::string& pinyin, uint32_t freq,
                      uint8_t type, uint8_t cat = 0) {
  return {Dictionary::keyOf(pinyin), Entry{word, pinyin, freq, type, 0, cat}};
}

// Rows under b, r, x and z (one of them without spaces in its reading); the letters a table step
// touches are spelled out beside it.
class UserStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.loadSystem(test::coreFixtureDir() + "/dict_sys.txt"));  // syllable costs
    ASSERT_TRUE(d.syllables.load(test::coreFixtureDir() + "/syllables.txt"));
    d.replaceUserItems({item("中国", "zhong guo", 5, kTypeLearned),
                        item("西安", "xi an", 3, kTypeLearned), item("人", "ren", 2, kTypeLearned),
                        item("中国", "zhongguo", 4, kTypeLearned),
                        item("张三", "zhang san", 8000, kTypeName, 0),
                        item("百度", "bai du", 8000, kTypeName, 1)});
  }
  std::string copyFile(const std::string& text) { return dir.write("user_dict (1).txt", text); }

  TempDir dir;
  Dictionary d;
};

TEST_F(UserStampTest, EveryChangeRenewsTheStampsOfExactlyTheLettersItTouched) {
  const struct Step {
    const char* what;
    std::function<void(Dictionary&)> change;
    const char* letters;
  } steps[] = {
      {"learning a known word",
       [](Dictionary& u) {
         u.learn(Entry{"西安", "xi an"}, 9);
       },
       "x"},
      {"learning a new word",
       [](Dictionary& u) {
         u.learn(Entry{"安", "an"}, 9);
       },
       "a"},
      {"a name added", [](Dictionary& u) { u.upsert("李四", "li si", 8000, kTypeName, 0); }, "l"},
      {"a learned word made a name",
       [](Dictionary& u) { u.upsert("中国", "zhong guo", 10, kTypeName, 1); }, "z"},
      {"names imported at once",
       [](Dictionary& u) {
         u.upsertBatch({Entry{"马六", "ma liu", 8000, kTypeName, 0, 0},
                        Entry{"人", "ren", 8000, kTypeName, 0, 0}});
       },
       "mr"},
      {"a copy merged",
       [this](Dictionary& u) {
         u.mergeUserFile(copyFile("西安\txi an\t50\t0\t3\t0\n刘\tliu\t1\t0\t3\t0\n"));
       },
       "lx"},
      {"a copy that adds nothing",
       [this](Dictionary& u) { u.mergeUserFile(copyFile("西安\txi an\t1\t0\t3\t0\n")); }, ""},
      {"entries found in another save",
       [](Dictionary& u) {
         u.adoptUserItems(
             {item("丁", "ding", 1, kTypeLearned), item("人", "ren", 9000, kTypeName)});
       },
       "dr"},
      {"readings repaired", [](Dictionary& u) { u.normalizeLearnedOrig(); }, "z"},
      {"nothing left to repair", [](Dictionary& u) { u.normalizeLearnedOrig(); }, ""},
      {"a learned word removed", [](Dictionary& u) { u.removeLearned("安"); }, "a"},
      {"no such learned word", [](Dictionary& u) { u.removeLearned("安"); }, ""},
      {"learned words removed",
       [](Dictionary& u) {
         u.removeLearnedBatch({"丁", "刘"});
       },
       "dl"},
      {"a name's reading set", [](Dictionary& u) { u.setNamePinyin("百度", "bai dou"); }, "b"},
      {"the same reading set again", [](Dictionary& u) { u.setNamePinyin("百度", "bai dou"); }, ""},
      {"a name re-read under another letter",
       [](Dictionary& u) {
         u.setNamePinyins({{"张三", "chang san"}});
       },
       "cz"},
      {"a name renamed", [](Dictionary& u) { u.renameName("张三", "王三", "wang san"); }, "cw"},
      {"no such name to rename", [](Dictionary& u) { u.renameName("张三", "赵三", "zhao san"); },
       ""},
      {"names removed",
       [](Dictionary& u) {
         u.removeNames({"王三", "无名"});
       },
       "w"},
      {"a category cleared", [](Dictionary& u) { u.removeNamesByCat(1); }, "bz"},
      {"an empty copy put back", [](Dictionary& u) { u.replaceUserItems({}); }, "lmrxz"},
      {"every learned word cleared on an empty list", [](Dictionary& u) { u.clearLearned(); }, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Stamps before = stampsOf(d);
    const auto rowsBefore = rowsByInitial(d);
    step.change(d);
    const std::string expected = step.letters;
    EXPECT_EQ(changedInitials(rowsBefore, rowsByInitial(d)), expected) << "the table itself";
    EXPECT_EQ(movedLetters(before, stampsOf(d)), expected);
    EXPECT_EQ(d.userStamp() != before.whole, !expected.empty());
  }
}

TEST_F(UserStampTest, ChangesOfUnknownRowsAndOtherDictionariesNeverReuseAStamp) {
  Stamps before = stampsOf(d);
  d.userItems[0].entry.freq += 1;  // written by hand: only the rebuild tells of it
  d.rebuildInitialIndex();
  EXPECT_EQ(movedLetters(before, stampsOf(d)).size(), 26u);
  before = stampsOf(d);
  d.sortUser();
  EXPECT_EQ(movedLetters(before, stampsOf(d)).size(), 26u);
  // The same rows put back: no letter's rows changed, but they lie elsewhere in memory.
  before = stampsOf(d);
  d.replaceUserItems(d.userItems);
  EXPECT_EQ(movedLetters(before, stampsOf(d)), "");
  EXPECT_NE(d.userStamp(), before.whole);

  // A learned word in each of two dictionaries, or in a copy, gives different stamps.
  Dictionary other;
  other.learn(Entry{"中", "zhong"}, 1);
  d.learn(Entry{"中", "zhong"}, 1);
  EXPECT_NE(other.userStamp(), d.userStamp());
  EXPECT_NE(other.userLetterStamp('z'), d.userLetterStamp('z'));
  const uint64_t z = d.userLetterStamp('z');
  Dictionary moved = std::move(d);
  EXPECT_EQ(moved.userLetterStamp('z'), z) << "the list moved with its stamps";
  EXPECT_NE(d.userLetterStamp('z'), z) << "the emptied one is another list";

  // A list merged elsewhere and taken in moves the letters the merge touched.
  Dictionary copy;
  copy.userItems = moved.userItems;
  UserLetters touched = 0;
  copy.mergeUserItems({item("丁", "ding", 1, kTypeLearned)}, nullptr, &touched);
  EXPECT_EQ(touched, initialOfKey("ding"));
  before = stampsOf(moved);
  moved.takeMergedUserList(copy, touched);
  EXPECT_EQ(movedLetters(before, stampsOf(moved)), "d");
  EXPECT_EQ(moved.userItems.size(), copy.userItems.size() + 1);
}

TEST_F(UserStampTest, LoadingAFileMovesTheLettersItChanges) {
  d.replaceUserItems({item("中国", "zhong guo", 5, kTypeLearned), item("人", "ren", 2, 3)});
  const std::string path =
      dir.write("user_dict.txt", "中国\tzhong guo\t5\t0\t3\t0\n人\tren\t7\t0\t3\t0\n");
  const Stamps before = stampsOf(d);
  ASSERT_TRUE(d.loadUser(path));
  EXPECT_EQ(movedLetters(before, stampsOf(d)), "r");
}

// Every way the program changes the user's words goes through the engine, and each renews
// the stamps of exactly the letters whose rows it changed: the names window's and the
// learned-words window's operations, typing, delete mode, the batch mode's fresh start and
// a start over a changed file with a conflicting copy beside it.
TEST(UserStampEngineTest, NoWayThroughTheEngineChangesTheWordsUnstamped) {
  TempDir user;
  Engine eng;
  ASSERT_TRUE(eng.init(test::coreFixtureDir(), user.str()));
  ASSERT_TRUE(EngineTestAccess(eng).dict.loadCharPinyin(std::string(KAVRI_FIXTURE_DIR) +
                                                        "/names/char_pinyin.txt"));
  auto choose = [&eng](const std::string& letters) {
    eng.reset();
    eng.input(letters);
    ASSERT_FALSE(eng.candidates().empty());
    eng.commit(0);
  };
  std::vector<Dictionary::Item> saved;
  std::string err;
  const struct Step {
    const char* what;
    std::function<void()> change;
    bool changes;  // the step changes some row
  } steps[] = {
      {"a choice learned", [&] { choose("zhongguo"); }, true},
      {"names imported", [&] { eng.importNamesFromText("张三\n李四\n王五\n", 0); }, true},
      {"a copy of the list kept", [&] { saved = eng.dict().userItems; }, false},
      {"a name's reading typed", [&] { eng.setNamePinyin("张三", "Zhang'Shan", &err); }, true},
      {"the names read again", [&] { eng.reannotateNames(true, false); }, true},
      {"a name renamed", [&] { eng.renameName("李四", "赵六", true, &err); }, true},
      {"a name removed", [&] { eng.removeNames({"赵六"}); }, true},
      {"a category cleared", [&] { eng.removeNamesByCat(0); }, true},
      {"a choice learned again", [&] { choose("ren"); }, true},
      {"a learned word removed in delete mode",
       [&] {
         eng.reset();
         eng.input("ren");
         for (size_t i = 0; i < eng.candidates().size(); ++i)
           if (eng.candidates()[i].learned) {
             eng.removeLearnedCandidate(i);
             break;
           }
       },
       true},
      {"a learned word forgotten", [&] { eng.forgetLearned({eng.dict().userItems[0].entry.word}); },
       true},
      {"the saved copy put back", [&] { eng.replaceUserItems(saved); }, true},
      {"the same copy put back", [&] { eng.replaceUserItems(saved); }, false},
      {"every learned word forgotten", [&] { eng.forgetAllLearned(); }, true},
      {"a start over a conflicting copy",
       [&] {
         ASSERT_TRUE(eng.persistUserData());
         user.write("user_dict (1).txt", "西安\txi an\t3\t0\t3\t0\n");
         ASSERT_TRUE(eng.init(test::coreFixtureDir(), user.str()));
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Stamps before = stampsOf(eng.dict());
    const auto rowsBefore = rowsByInitial(eng.dict());
    step.change();
    const std::string changed = changedInitials(rowsBefore, rowsByInitial(eng.dict()));
    EXPECT_EQ(!changed.empty(), step.changes) << "the table itself";
    EXPECT_EQ(movedLetters(before, stampsOf(eng.dict())), changed);
    EXPECT_TRUE(changed.empty() || eng.userStamp() != before.whole);
    for (char c = 'a'; c <= 'z'; ++c)
      EXPECT_EQ(eng.userLetterStamp(c), eng.dict().userLetterStamp(c));
  }
}

}  // namespace
}  // namespace kavri
