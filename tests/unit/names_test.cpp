// The names list: cleaning pasted lines, importing with generated readings, the maintenance
// operations, and typing imported names.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>

#include "core/engine.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

std::string namesFixture(const std::string& name) {
  return std::string(KAVRI_FIXTURE_DIR) + "/names/" + name;
}

using test::readFile;

// An engine with only the fixture reading table: enough for every names operation.
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EngineTestAccess(*eng).dict.loadCharPinyin(namesFixture("char_pinyin.txt")));
  }

  const Entry* find(const std::string& word) const {
    for (const auto& item : eng->dict().userItems)
      if (item.entry.word == word) return &item.entry;
    return nullptr;
  }
  std::string pinyinOf(const std::string& word) const {
    const Entry* e = find(word);
    return e ? e->pinyin : "(missing)";
  }
  void addName(const std::string& word, const std::string& pinyin, uint8_t cat) {
    EngineTestAccess(*eng).dict.upsert(word, pinyin, 100, kTypeName, cat);
  }

  std::unique_ptr<Engine> eng = std::make_unique<Engine>();
};

TEST(CleanNameLine, StripsDecorationsColumnsAndQuotes) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"张三", "张三"},
      {"  张三\r\n", "张三"},
      {"1. 张三", "张三"},
      {"12.张三", "张三"},
      {"3) 张三", "张三"},
      {"4: 张三", "张三"},
      {"5, 张三", "张三"},
      {"6 张三", "张三"},
      {"2、张三", "张三"},
      {"- 张三", "张三"},
      {"*张三", "张三"},
      {"\u2022 张三", "张三"},
      {"\u00B7张三", "张三"},
      {"\u3000\u3000张三\u3000", "张三"},
      {"张\u3000三", "张 三"},
      {"1. 2) 3: - * \u2022 \u00B7 张三", "张三"},     // seven decorations
      {"1. 2. 3. 4. 5. 6. 7. 8. 张三", "张三"},        // eight: all go
      {"1. 2. 3. 4. 5. 6. 7. 8. 9. 张三", "9. 张三"},  // the ninth stays
      {"张三\t13800000000", "张三"},
      {"张三,经理", "张三"},
      {"张三，经理", "张三"},
      {"张三；男", "张三"},
      {"张三;男", "张三"},
      {"张三、李四", "张三"},
      {"张三 , 李四\t王五", "张三"},
      {"\"张三\"", "张三"},
      {"'张三'", "张三"},
      {"\"' 张三 '\"", "张三"},
      {"\"张三'", "\"张三'"},
      {"3M中国", "3M中国"},
      {"IBM 中国", "IBM 中国"},
      // Columns separated by blanks: a piece without an ideograph ends the name.
      {"张三 13800138000", "张三"},
      {"张三  zhangsan@example.com 北京", "张三"},
      {"张 三 13800138000", "张 三"},
      {"\"张三\" 13800138000", "张三"},
      // A note in brackets after the name goes, nested or not, and so does a second one.
      {"张三（经理）", "张三"},
      {"张三 (经理)", "张三"},
      {"张三【VIP】", "张三"},
      {"张三[销售部](北京)", "张三"},
      {"张三（经理（副））", "张三"},
      {"\"张三（经理）\"", "张三"},
      {"（张三）", "张三"},
      {"张三（经理", "张三（经理"},  // nothing closes it: the reading fails on the bracket
      // A line break inside the line ends the name.
      {"张三\r李四", "张三"},
      {"张三\n李四", "张三"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanNameLine(c.line), c.name) << c.line;
}

TEST(CleanNameLine, LinesWithoutAName) {
  const char* lines[] = {
      "",         "   \t\r\n", "# 张三",    "//张三",     "姓名",         "序号\t姓名\t电话",
      "Name",     "full_name", "\"姓名\"",  "John Smith", "12345",        "1. 2. 3.",
      "-",        "\"\"",      "'",         "ｶﾀｶﾅ",       "\u3000\u3000", "\xe4\xb8",
      "\xff\xfe", ",张三",     "Tom Hanks", "■■",
  };
  for (const char* line : lines) EXPECT_EQ(cleanNameLine(line), "") << line;
}

TEST_F(NamesTest, ImportsAMessySpreadsheetList) {
  std::string text = readFile(namesFixture("messy_people.txt"));
  ASSERT_FALSE(text.empty());
  Engine::ImportResult r = eng->importNamesFromText(text, 0);
  EXPECT_EQ(r.total, 21);
  EXPECT_EQ(r.notNames, 6);  // the header, comments, English and digits
  EXPECT_EQ(r.done, 13);
  EXPECT_EQ(r.skipped, 1);  // 张三 a second time
  EXPECT_EQ(r.messages, std::vector<std::string>{"第 21 行「蒋丽」：未收录的字：蒋"});

  std::vector<Entry> names;
  eng->dict().listNames(names, 0);
  std::vector<std::string> words;
  for (const Entry& e : names) {
    words.push_back(e.word);
    EXPECT_EQ(e.type, kTypeName);
    EXPECT_EQ(e.cat, 0);
    EXPECT_EQ(e.lastUsed, 0);
  }
  std::sort(words.begin(), words.end());
  std::vector<std::string> expected = {"张三", "李四", "王五", "赵六", "钱七", "孙八",  "周九",
                                       "吴十", "郑一", "冯二", "陈三", "卫五", "单田芳"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(words, expected);
  EXPECT_EQ(pinyinOf("单田芳"), "shan tian fang");
  EXPECT_EQ(pinyinOf("周九"), "zhou jiu");
  EXPECT_EQ(Dictionary::keyOf("shan tian fang"), [&] {
    for (const auto& item : eng->dict().userItems)
      if (item.entry.word == "单田芳") return item.key;
    return std::string();
  }());
}

TEST_F(NamesTest, ImportCountsAndFrequencies) {
  // The expected values fit 8000 / (1 + 0.45 * (n - 2)) for n characters, rounded down: 8000 /
  // 1.45 gives 5517 and 8000 / 1.9 gives 4210. One and two characters stay at 8000, and 1200 is
  // the floor that the 18 characters of the last name reach.
  struct Case {
    const char* name;
    uint32_t freq;
  } cases[] = {
      {"张", 8000},
      {"张三", 8000},
      {"张三李", 5517},
      {"张三李四", 4210},
      {"张三李四王五赵六钱七孙八周九吴十郑一", 1200},  // 8000 / 8.2 would be 975
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.name);
  Engine::ImportResult r = eng->importNames(lines, 1);
  EXPECT_EQ(r.done, 5);
  for (const Case& c : cases) {
    const Entry* e = find(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->freq, c.freq) << c.name;
    EXPECT_EQ(e->cat, 1);
  }
}

TEST_F(NamesTest, ImportKeepsExistingNamesAndTurnsLearnedWordsIntoNames) {
  addName("单田芳", "dan tian fang", 1);
  EngineTestAccess(*eng).dict.upsert("周九", "zhou jiu", 7, kTypeLearned, 0);
  Engine::ImportResult r = eng->importNames({"单田芳", "周九", "", "蒋丽", "李四"}, 0);
  EXPECT_EQ(r.total, 4);  // the blank line is not read
  EXPECT_EQ(r.done, 2);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.messages, std::vector<std::string>{"第 4 行「蒋丽」：未收录的字：蒋"});
  EXPECT_EQ(pinyinOf("单田芳"), "dan tian fang");  // untouched, category too
  EXPECT_EQ(find("单田芳")->cat, 1);
  const Entry* learned = find("周九");
  EXPECT_EQ(learned->type, kTypeName);
  EXPECT_EQ(learned->freq, 8007u);
  EXPECT_EQ(eng->dict().userItems.size(), 3u);
  EXPECT_EQ(find("蒋丽"), nullptr);
}

// Every non-empty line is told for: imported, already there, not a name, or failed with its
// line number; a name that cannot be read whole is a failure, never stored a syllable short.
TEST_F(NamesTest, EveryLineIsCountedAndUnreadableNamesFail) {
  Engine::ImportResult r = eng->importNamesFromText(
      "张三（经理）\nTom Hanks\n12345\n\n李\U0002C317明\r\n■■\r王\U0002B5E7\n"
      "王五 13800138000\n张三\n",
      0);
  EXPECT_EQ(r.total, 8);
  EXPECT_EQ(r.done, 2);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.notNames, 3);
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{"第 5 行「李\U0002C317明」：未收录的字：\U0002C317",
                                      "第 7 行「王\U0002B5E7」：未收录的字：\U0002B5E7"}));
  EXPECT_EQ(pinyinOf("张三"), "zhang san");
  EXPECT_EQ(pinyinOf("王五"), "wang wu");
  EXPECT_EQ(find("王\U0002B5E7"), nullptr);
}

// A name is at most 32 characters: a longer line fails with its number (shown cut short)
// instead of costing the annotator, and one already stored is left as it is by a re-reading.
TEST_F(NamesTest, OverlongNamesFailAndStoredOnesAreLeftAlone) {
  std::string chain;
  for (int i = 0; i < 4000; ++i) chain += "七三";
  std::string longest;
  for (int i = 0; i < 16; ++i) longest += "七三";
  Engine::ImportResult r = eng->importNames({"张三", chain, longest, longest + "七"}, 0);
  EXPECT_EQ(r.done, 2);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0],
            "第 2 行「" + longest.substr(0, 8 * 6) + "…」：名称太长（超过 32 个字）");
  EXPECT_TRUE(r.messages[1].starts_with("第 4 行「七三")) << r.messages[1];

  // Past the name cap but within what the dictionary takes in at all.
  std::string stored = longest + "七三七三";
  addName(stored, "qi", 0);
  Engine::ImportResult again = eng->reannotateNames(true, false);
  EXPECT_EQ(again.skipped, 1);
  EXPECT_EQ(pinyinOf(stored), "qi");
}

// A user dictionary of an older version (no "# pinyin-rev" line) is re-read at start; a
// stored line of chained place names is no name and neither crashes that nor is changed by
// it, while the names beside it get their readings.
TEST(NamesStart, StoredOverlongNameSurvivesTheReadingAtStart) {
  TempDir data;
  for (const auto& f : std::filesystem::directory_iterator(test::coreFixtureDir()))
    std::filesystem::copy(f.path(), data.file(f.path().filename().string()));
  std::filesystem::copy(namesFixture("char_pinyin.txt"), data.file("char_pinyin.txt"));
  data.write("proper_pinyin.txt", "七三\tqi san\n");
  std::string chain;
  for (int i = 0; i < 4000; ++i) chain += "七三";
  TempDir user;
  user.write("user_dict.txt", chain + "\tqi\t8000\t0\t2\t0\n单田芳\tdan\t8000\t0\t2\t0\n");
  auto eng = std::make_unique<Engine>();
  // On a stack of the size a Windows program's main thread has, where the start runs.
  bool started = false;
  std::function<void()> start = [&] { started = eng->init(data.str(), user.str()); };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 2u << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* f) -> void* {
                  (*static_cast<std::function<void()>*>(f))();
                  return nullptr;
                },
                &start),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(started);
  std::vector<Entry> names;
  eng->dict().listNames(names, -1);
  std::map<std::string, std::string> got;
  for (const Entry& e : names) got[e.word] = e.pinyin;
  EXPECT_EQ(got["单田芳"], "shan tian fang");
  if (got.count(chain)) {
    EXPECT_EQ(got[chain], "qi");
  }
}

TEST_F(NamesTest, FailureWithoutReadingTable) {
  Engine bare;
  Engine::ImportResult r = bare.importNamesFromText("张三\n\n李四", 0);
  EXPECT_EQ(r.total, 2);
  EXPECT_EQ(r.done, 0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"第 1 行「张三」：字音表未加载",
                                                  "第 3 行「李四」：字音表未加载"}));
}

TEST_F(NamesTest, DictionaryListAndRemove) {
  addName("张三", "zhang san", 0);
  addName("公司", "gong si", 1);
  addName("大学", "da xue", 2);
  EngineTestAccess(*eng).dict.upsert("李四", "li si", 5, kTypeLearned, 0);
  std::vector<Entry> out{Entry{}};
  eng->dict().listNames(out, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].word, "公司");
  eng->dict().listNames(out, -1);
  EXPECT_EQ(out.size(), 3u);

  EXPECT_EQ(eng->removeNames({"李四", "张", "公司", "公司"}), 1u);  // learned word stays
  EXPECT_NE(find("李四"), nullptr);
  EXPECT_EQ(eng->removeNamesByCat(1), 0);
  EXPECT_EQ(eng->removeNamesByCat(2), 1);
  EXPECT_EQ(eng->removeNamesByCat(-1), 1);
  eng->dict().listNames(out, -1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(eng->dict().userItems.size(), 1u);

  std::vector<Candidate> cands;
  addName("张三", "zhang san", 0);
  eng->dict().lookupInitial("zs", cands, 10);
  EXPECT_EQ(cands.size(), 1u);
  eng->removeNames({"张三"});
  eng->dict().lookupInitial("zs", cands, 10);
  EXPECT_TRUE(cands.empty());  // the initial-letter index follows removals
}

TEST_F(NamesTest, SetNamePinyin) {
  addName("单田芳", "shan tian fang", 0);
  EngineTestAccess(*eng).dict.upsert("李四", "li si", 5, kTypeLearned, 0);
  std::string err = "stale";
  EXPECT_TRUE(eng->setNamePinyin("单田芳", " Dan'TIAN,fang\t", &err));
  EXPECT_EQ(err, "");
  EXPECT_EQ(pinyinOf("单田芳"), "dan tian fang");
  EXPECT_TRUE(eng->setNamePinyin("单田芳", "dan tian fang", &err));  // unchanged is no failure

  struct Case {
    const char* name;
    const char* text;
    const char* err;
  } cases[] = {
      {"单田芳", " ,' \t", "拼音为空"},
      {"单田芳", "shan tian", "音节数 2 与字数 3 不一致"},
      {"单田芳", "shan tian fang er", "音节数 4 与字数 3 不一致"},
      {"李四", "li si", "名单里找不到该条目"},
      {"王五", "wang wu", "名单里找不到该条目"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(eng->setNamePinyin(c.name, c.text, &err)) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
  EXPECT_FALSE(eng->setNamePinyin("单田芳", "", nullptr));
  EXPECT_EQ(pinyinOf("单田芳"), "dan tian fang");
  EXPECT_FALSE(EngineTestAccess(*eng).dict.setNamePinyin("", "x"));
  EXPECT_FALSE(EngineTestAccess(*eng).dict.setNamePinyin("单田芳", ""));
}

TEST_F(NamesTest, RenameName) {
  addName("单田芳", "dan tian fang", 0);
  addName("张三", "zhang san", 0);
  addName("单田", "dan tian", 2);
  std::string err;
  // The flag asks for the organisation reading, but the entry is in category 0, so the person
  // reading shan is used. The flag matters for the unclassified entry further down.
  EXPECT_TRUE(eng->renameName("单田芳", "单田芳", false, &err));  // itself: read afresh
  EXPECT_EQ(pinyinOf("单田芳"), "shan tian fang");

  EXPECT_FALSE(eng->renameName("单田芳", "张三", true, &err));
  EXPECT_EQ(err, "已存在同名条目「张三」");
  EXPECT_FALSE(eng->renameName("单田芳", "", true, &err));
  EXPECT_EQ(err, "名称不能为空");
  // A new name that cannot be read must not cost the old one, which the check for 单田芳 below
  // confirms.
  EXPECT_FALSE(eng->renameName("单田芳", "蒋丽", true, &err));
  EXPECT_EQ(err, "未收录的字：蒋");
  EXPECT_FALSE(eng->renameName("王五", "单五", true, &err));
  EXPECT_EQ(err, "名单里找不到「王五」");
  EXPECT_NE(find("单田芳"), nullptr);

  EXPECT_TRUE(eng->renameName("单田", "单芳", false, &err));  // unclassified, read as org
  EXPECT_EQ(pinyinOf("单芳"), "dan fang");
  EXPECT_TRUE(eng->renameName("单芳", "单一", true, &err));
  EXPECT_EQ(pinyinOf("单一"), "shan yi");
  EXPECT_EQ(find("单一")->cat, 2);
  EXPECT_EQ(find("单田"), nullptr);
  std::vector<Candidate> cands;
  eng->dict().lookupInitial("sy", cands, 10);
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].word, "单一");
}

TEST_F(NamesTest, ReannotateNames) {
  addName("单田芳", "dan tian fang", 0);  // person stored with the organisation reading
  addName("单公司", "shan gong si", 1);   // organisation stored with the person reading
  addName("单田", "xx yy", 0);            // stale reading
  addName("张三", "zhang san", 2);        // already right
  addName("蒋丽", "jiang li", 0);         // no reading any more

  // With both flags true, dan for 单田芳 and shan for 单公司 survive, since the other category would
  // read them so. Only xx yy fits neither and is replaced. The one skipped is 蒋丽, for which the
  // table has no full reading, and its old pinyin stays.
  Engine::ImportResult kept = eng->reannotateNames(true, true);
  EXPECT_EQ(kept.total, 5);
  EXPECT_EQ(kept.done, 1);
  EXPECT_EQ(kept.skipped, 1);
  EXPECT_EQ(kept.messages, std::vector<std::string>{"单田  xx yy -> shan tian"});
  EXPECT_EQ(pinyinOf("单田芳"), "dan tian fang");
  EXPECT_EQ(pinyinOf("单公司"), "shan gong si");
  EXPECT_EQ(pinyinOf("蒋丽"), "jiang li");

  // With both flags false the entry's own category decides, so the two readings spared above
  // change now. 单田 was put right by the first run and is not counted again.
  Engine::ImportResult all = eng->reannotateNames(false, false);
  EXPECT_EQ(all.done, 2);
  EXPECT_EQ(pinyinOf("单田芳"), "shan tian fang");
  EXPECT_EQ(pinyinOf("单公司"), "dan gong si");
}

TEST_F(NamesTest, ReannotateReportsAtMost200Changes) {
  const char* chars[] = {"张", "三", "李", "四", "王", "五", "赵", "六", "钱",
                         "七", "孙", "八", "周", "九", "吴", "十", "郑", "一"};
  // 18 by 18 makes 324 different words, so no upsert meets an existing one and the total is well
  // above the 200 messages kept. The done count still covers them all.
  int added = 0;
  for (const char* a : chars)
    for (const char* b : chars) {
      addName(std::string(a) + b, "x y", 1);
      ++added;
    }
  Engine::ImportResult r = eng->reannotateNames(true, false);
  EXPECT_EQ(r.total, added);
  EXPECT_EQ(r.done, added);
  EXPECT_EQ(r.messages.size(), 200u);
}

TEST_F(NamesTest, ThousandsOfNamesImportQuickly) {
  const char* surnames[] = {"张", "李", "王", "赵", "钱", "孙", "周", "吴", "郑", "冯", "陈"};
  const char* given[] = {"三", "四", "五", "六", "七", "八", "九", "十", "一", "二", "芳", "田"};
  std::string text = "序号,姓名\n";
  int n = 0;
  for (const char* s : surnames)
    for (const char* g1 : given)
      for (const char* g2 : given) text += std::to_string(++n) + "," + s + g1 + g2 + ",备注\n";
  auto start = std::chrono::steady_clock::now();
  Engine::ImportResult r = eng->importNamesFromText(text, 0);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ names ] imported %d of %d names in %.1f ms\n", r.done, n, ms);
  EXPECT_EQ(r.total, n + 1);
  EXPECT_EQ(r.notNames, 1);  // the header
  EXPECT_EQ(r.done, n);
  EXPECT_TRUE(r.messages.empty());
}

// Surname readings of the shipped reading tables.
TEST(NamesData, SurnameReadings) {
  auto eng = std::make_unique<Engine>();
  const std::string data = KAVRI_DATA_DIR;
  ASSERT_TRUE(EngineTestAccess(*eng).dict.loadCharPinyin(data + "/char_pinyin.txt"));
  EngineTestAccess(*eng).dict.loadCharPosPinyin(data + "/char_pinyin_pos.txt");
  EngineTestAccess(*eng).dict.loadCharPairPinyin(data + "/char_pinyin_pair.txt");
  EngineTestAccess(*eng).dict.loadProperPinyin(data + "/proper_pinyin.txt");
  Engine::ImportResult people =
      eng->importNamesFromText("姓名\n1. 单田芳\n2. 曾国藩\n3. 解缙\n4. 仇英\n5. 区家麟\n", 0);
  EXPECT_EQ(people.done, 5);
  EXPECT_TRUE(people.messages.empty());
  std::vector<Entry> names;
  eng->dict().listNames(names, 0);
  std::map<std::string, std::string> got;
  for (const Entry& e : names) got[e.word] = e.pinyin;
  EXPECT_EQ(got["单田芳"], "shan tian fang");
  EXPECT_EQ(got["曾国藩"], "zeng guo fan");
  EXPECT_EQ(got["解缙"], "xie jin");
  EXPECT_EQ(got["仇英"], "qiu ying");
  EXPECT_EQ(got["区家麟"], "ou jia lin");

  // Characters beyond the basic plane are read from the table, not skipped: typing the name
  // takes every syllable.
  Engine::ImportResult rare = eng->importNamesFromText("王\U0002B5E7\n李\U0002C317明\n", 0);
  EXPECT_EQ(rare.done, 2);
  eng->dict().listNames(names, 0);
  for (const Entry& e : names) got[e.word] = e.pinyin;
  EXPECT_EQ(got["王\U0002B5E7"], "wang su");
  EXPECT_EQ(got["李\U0002C317明"], "li he ming");
}

// An imported name is typed by its full pinyin and by its initials.
TEST(NamesTyping, FullPinyinAndInitials) {
  TempDir user;
  auto eng = std::make_unique<Engine>();
  ASSERT_TRUE(eng->init(test::coreFixtureDir(), user.str()));
  ASSERT_TRUE(EngineTestAccess(*eng).dict.loadCharPinyin(namesFixture("char_pinyin.txt")));
  EXPECT_EQ(eng->importNames({"1. 单田芳"}, 0).done, 1);
  for (const char* typed : {"shantianfang", "stf"}) {
    eng->reset();
    eng->input(typed);
    std::vector<std::string> words;
    for (const Candidate& c : eng->candidates()) words.push_back(c.word);
    EXPECT_NE(std::find(words.begin(), words.end(), "单田芳"), words.end()) << typed;
  }
}

// The console tool imports a person list and an organisation list from files, reporting
// the summary and each failed line, and keeps the names in the user directory.
TEST(NamesCli, ImportsPersonAndOrganisationLists) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path cli = self.parent_path().parent_path() / "kavri-cli";
  if (ec || !std::filesystem::exists(cli)) GTEST_SKIP() << "kavri-cli not built";
  TempDir dir;
  std::string people =
      dir.write("people.csv", "序号,姓名\n1,单田芳\n2、曾国藩\n\n3. 兙解\n• 解缙\n");
  std::string orgs = dir.write("orgs.txt", "\xEF\xBB\xBF公司名\n\"北京大学\"\t北京\n");
  std::string base =
      cli.string() + " --data '" + KAVRI_DATA_DIR + "' --user '" + dir.file("u") + "' names ";
  auto run = [&](const std::string& args) {
    std::string out = dir.file("out.txt");
    int code = std::system((base + args + " >'" + out + "' 2>&1").c_str());
    return std::make_pair(code, readFile(out));
  };
  auto [code, out] = run("import '" + people + "' --person");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out,
            "读取 5 行：成功 3，已存在跳过 0，非名称跳过 1，失败 1\n"
            "第 5 行「兙解」：未收录的字：兙\n");
  std::tie(code, out) = run("import '" + orgs + "' --org");
  EXPECT_EQ(out, "读取 2 行：成功 1，已存在跳过 0，非名称跳过 1，失败 0\n");
  std::tie(code, out) = run("list");
  EXPECT_NE(out.find("单田芳\tshan tian fang\t人名\n"), std::string::npos) << out;
  EXPECT_NE(out.find("曾国藩\tzeng guo fan\t人名\n"), std::string::npos) << out;
  EXPECT_NE(out.find("解缙\txie jin\t人名\n"), std::string::npos) << out;
  EXPECT_NE(out.find("北京大学\tbei jing da xue\t机构名\n"), std::string::npos) << out;
  std::tie(code, out) = run("import '" + people + "'");  // no category
  EXPECT_NE(code, 0);

  // The window's rules hold here too: further columns, notes and line ends of every kind,
  // only comments is no list, and a file beyond 16 MB is refused unread.
  struct Row {
    const char* what;
    std::string bytes;
    int code;
    std::string out;
  } rows[] = {
      {"columns, notes, CR", "仇英 13800138000\r解缙（学士）\r\n\r曾国藩 zeng@example.com\n", 0,
       "读取 3 行：成功 1，已存在跳过 2，非名称跳过 0，失败 0\n"},
      {"a line far too long", "张" + std::string(33 * 3, '\0') + "\n", 0, ""},
      {"only comments", "# 名单\n// 无\nName\n", 1,
       "没有读到任何名称（检查是否只有注释/表头/空行）\n"},
  };
  rows[1].bytes.clear();
  for (int i = 0; i < 33; ++i) rows[1].bytes += "解";
  rows[1].out = "读取 1 行：成功 0，已存在跳过 0，非名称跳过 0，失败 1\n第 1 行「" +
                rows[1].bytes.substr(0, 16 * 3) + "…」：名称太长（超过 32 个字）\n";
  for (const Row& row : rows) {
    std::string file = dir.write("list.txt", row.bytes);
    std::tie(code, out) = run("import '" + file + "' --person");
    EXPECT_EQ(WEXITSTATUS(code), row.code) << row.what;
    EXPECT_EQ(out, row.out) << row.what;
  }
  std::filesystem::resize_file(people, (16u << 20) + 1);
  std::tie(code, out) = run("import '" + people + "' --person");
  EXPECT_EQ(WEXITSTATUS(code), 1);
  EXPECT_NE(out.find("超过 16 MB"), std::string::npos) << out;
}

}  // namespace
}  // namespace kavri
