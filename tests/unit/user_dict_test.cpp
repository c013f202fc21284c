// User dictionary store: the file format and its reader's tolerance, the changes to the
// user list (learn, upsert, merge, repair, removal) and what they leave in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dict.h"
#include "core/fs_replace.h"
#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

using test::readFile;

// A linear search for the exact word and pinyin that returns the first match, or null if there is
// none. The pointer leads into userItems, so a learn, upsert or removal can leave it dangling or
// on another entry; the tests search again after each change.
const Entry* findEntry(const Dictionary& d, const std::string& word, const std::string& pinyin) {
  for (const auto& item : d.userItems)
    if (item.entry.word == word && item.entry.pinyin == pinyin) return &item.entry;
  return nullptr;
}

// Compares neighbours: keys must rise, and within one key freq must not rise. Equal frequencies
// pass in either order, and so does a list of zero or one item, because the loop starts at 1.
bool sortedByKeyThenFreq(const std::vector<Dictionary::Item>& items) {
  for (size_t i = 1; i < items.size(); ++i) {
    const auto& a = items[i - 1];
    const auto& b = items[i];
    if (a.key > b.key || (a.key == b.key && a.entry.freq < b.entry.freq)) return false;
  }
  return true;
}

// Leaves freq and lastUsed at the defaults of Entry. That is enough for learn, which does its own
// counting and takes the time as a separate argument.
Entry makeEntry(const std::string& word, const std::string& pinyin, uint8_t type = kTypeWord,
                uint8_t cat = 0) {
  Entry e;
  e.word = word;
  e.pinyin = pinyin;
  e.type = type;
  e.cat = cat;
  return e;
}

TEST(UserDictFileTest, RoundTripKeepsEveryFieldAndWritesTheHeader) {
  TempDir dir;
  Dictionary d;
  // The initializer order is word, pinyin, freq, type, lastUsed, cat, while the file writes
  // lastUsed before type. The 张三 entry shows the difference: 2, -5 here becomes -5, 2 in its line.
  d.userItems.push_back(
      {Dictionary::keyOf("zhong guo"), {"中国", "zhong guo", 7, 3, 1700000000, 0}});
  d.userItems.push_back(
      {Dictionary::keyOf("zhang san"), {"张三", "zhang san", 4294967295u, 2, -5, 1}});
  d.userItems.push_back({Dictionary::keyOf("xi an"), {"西安", "xi an", 0, 9, 0, 200}});
  // The loop below compares the two lists by index, and a loaded list comes back sorted, so this
  // one must be in the same order first.
  d.sortUser();
  std::string path = dir.file("user_dict.txt");
  ASSERT_TRUE(d.saveUser(path));

  std::string text = readFile(path);
  // rfind with start 0 can match only at the beginning, so a result of 0 means the text opens with
  // these two lines. The doubled backslashes stand for a literal backslash and t in the header,
  // not for tabs.
  EXPECT_EQ(text.rfind("# kavri user dict v1: word\\tpinyin\\tfreq\\tlastUsed\\ttype\n"
                       "# pinyin-rev: 2\n",
                       0),
            0u);
  // The largest 32-bit count and a negative time must come out in full, which a signed count or an
  // unsigned time would not manage.
  EXPECT_NE(text.find("张三\tzhang san\t4294967295\t-5\t2\t1\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(test::tempFilesBeside(path).empty());

  Dictionary back;
  EXPECT_TRUE(back.loadUser(path));
  ASSERT_EQ(back.userItems.size(), d.userItems.size());
  for (size_t i = 0; i < d.userItems.size(); ++i) {
    const Entry& a = d.userItems[i].entry;
    const Entry& b = back.userItems[i].entry;
    EXPECT_EQ(back.userItems[i].key, d.userItems[i].key);
    EXPECT_EQ(std::tie(a.word, a.pinyin, a.freq, a.type, a.lastUsed, a.cat),
              std::tie(b.word, b.pinyin, b.freq, b.type, b.lastUsed, b.cat));
  }
  EXPECT_TRUE(back.userFileKnown);
  EXPECT_FALSE(back.userFileUnread);
}

// The user file's own field reader takes each line exactly as the shared word-line reader
// with a UTF-8 check does: a line it read otherwise would change or lose a word.
TEST(UserDictFileTest, OwnLineReaderAgreesWithTheSharedOne) {
  const std::string lines[] = {
      "中国\tzhong guo\t5\t1700000000\t3\t0",
      "中国\tzhong guo\t5\t1700000000\t2",  // a name of the first format
      "中国\tzhong guo\t5\t1700000000\t3\t1\textra\tmore",
      "中国\tzhong guo\t5",
      "中国\tzhong guo\t5\t7",
      "中国\tzhong guo",
      "\tzhong guo\t5\t0\t3\t0",
      "中国\t\t\t\t\t",
      "中国\tzhong guo\t+12\t-5\t259\t258\r\r",
      "中国\tzhong guo\t 12x\t- 5\t3\t0",
      "中国\tzhong guo\t99999999999999999999999\t-99999999999999999999\t3\t0",
      "中国\tzhong guo\t4294967296\t9223372036854775808\t18446744073709551615\t0",
      "中国\tzhong guo\t0000000000000000012\t00000000000000000001\t3\t0",
      "abcdefgh\tabcdefghijklmnop\t1\t2\t3\t4",
      "abcdefg\tabcdefgh\tabcdefg\t1\t3\t0",
      "\xE4\xB8\tzhong\t1\t0\t3\t0",  // a character cut short
      "\xC0\xAF"
      "ab\tab\t1\t0\t3\t0",  // an overlong form
      "ab\tcd\t1\t0\t3\t0\xFF",
      "\xED\xA0\x80\tzhong\t1\t0\t3\t0",  // a surrogate
      "\xE0\x80\x80\tzhong\t1\t0\t3\t0",  // an overlong three bytes
      "\xEF\xBF\xBD\xF0\x9F\x98\x80\xE4\xB8\xAD\tzhong\t1\t0\t3\t0",
      "\xE4\xB8\xAD\xE4\xB8\tzhong\t1\t0\t3\t0",  // the last character cut short
      "\xE4\xB8\xE4\xB8\xAD\tzhong\t1\t0\t3\t0",
      "# a comment\tzhong\t1",
      "",
      "\r",
  };
  for (const std::string& line : lines) {
    WordView mine, shared;
    const bool mineRead = parseUserFileLine(line, mine);
    const bool sharedRead = isValidUtf8(line) && parseWordLine(line, true, shared);
    ASSERT_EQ(mineRead, sharedRead) << line;
    if (!mineRead) continue;
    EXPECT_EQ(
        std::tie(mine.word, mine.pinyin, mine.freq, mine.lastUsed, mine.type, mine.cat),
        std::tie(shared.word, shared.pinyin, shared.freq, shared.lastUsed, shared.type, shared.cat))
        << line;
  }
}

// The columns are word, pinyin, freq, lastUsed, type and cat, and a line may stop after freq. Of
// the five data lines one is merged and one dropped, which leaves three entries.
TEST(UserDictFileTest, ReaderRulesForUserLines) {
  TempDir dir;
  std::string path = dir.write("user_dict.txt",
                               "# kavri user dict v1\n"
                               "中国\tzhong guo\t5\n"               // 3 columns: learned
                               "张三\tzhang san\t2\t100\t2\n"       // 5 columns name: cat 2
                               "中国\tzhong guo\t3\t900\t2\t1\n"    // merged into the first
                               "西安\txi an\t1\t50\t3\t0\textra\n"  // further columns ignored
                               "空\t \t5\n");                       // empty key: dropped
  Dictionary d;
  ASSERT_TRUE(d.loadUser(path));
  ASSERT_EQ(d.userItems.size(), 3u);
  const Entry* zg = findEntry(d, "中国", "zhong guo");
  ASSERT_NE(zg, nullptr);
  // Repeated lines within one file add their counts, 5 + 3 = 8, and the later time, 900, is kept.
  // Merging a separate file works differently and takes the larger count.
  EXPECT_EQ(zg->freq, 8u);
  EXPECT_EQ(zg->lastUsed, 900);
  EXPECT_EQ(zg->type, kTypeLearned) << "type of the first line is kept";
  const Entry* zs = findEntry(d, "张三", "zhang san");
  ASSERT_NE(zs, nullptr);
  EXPECT_EQ(zs->type, kTypeName);
  EXPECT_EQ(zs->cat, 2);
  // The list is sorted after reading: 西安 stands fourth among the data lines, 中国 first, but the key
  // xian comes before the keys starting with z.
  EXPECT_EQ(d.userItems[0].key, "xian");
  EXPECT_TRUE(sortedByKeyThenFreq(d.userItems));
  // learnedWords holds the words of learned entries; a name such as 张三 stays out of it.
  EXPECT_EQ(d.learnedWords.count("中国"), 1u);
  EXPECT_EQ(d.learnedWords.count("张三"), 0u);
}

// Damaged or foreign files: every valid line survives, nothing crashes. A file most of
// whose lines are not entries is in another shape: it is kept aside, byte for byte, under a
// name no save or merge takes, and the list starts empty.
TEST(UserDictFileTest, DamagedFilesKeepTheirValidLines) {
  // An array is needed because the text contains nul bytes: a string built from the bare pointer
  // would end at the first one. The sizeof - 1 used in the case below drops just the terminator
  // that the compiler adds.
  static const char kNulLines[] = "西安\txi an\t1\n\0\0\0\t\0\t\0\n";
  struct Case {
    const char* name;
    std::string text;
    size_t expected;  // valid entries loaded; 0 with aside
    bool aside;
  };
  std::string garbage;
  // Reproducible bytes without a random source. Since 7919 is odd, each run of 256 steps yields
  // every byte value once, so nul, tab and newline occur 16 times each in the 4096 bytes. The
  // largest product, about 32 million, fits an int.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  // Writes a byte order mark and then each unit as two bytes: 中, U+4E2D, becomes 2D 4E in
  // little-endian order and 4E 2D in big-endian order.
  auto utf16 = [](const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t u : utf16FromUtf8(utf8)) {
      char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
      out += bigEndian ? hi : lo;
      out += bigEndian ? lo : hi;
    }
    return out;
  };
  const std::string two = "# h\n中国\tzhong guo\t5\t0\t3\t0\n西安\txi an\t1\n";
  // Two cases lie on either side of the rule for foreign files. One bad line of three loads the
  // other two; in "missing columns" three lines of four are bad, so the whole file goes aside and
  // even its valid 西安 line is not loaded.
  const Case cases[] = {
      {"crlf", "# h\r\n中国\tzhong guo\t5\t0\t3\t0\r\n西安\txi an\t1\r\n", 2, false},
      {"bom", "\xEF\xBB\xBF中国\tzhong guo\t5\n西安\txi an\t1\n", 2, false},
      {"UTF-16 little-endian", utf16(two, false), 2, false},
      {"UTF-16 big-endian", utf16(two, true), 2, false},
      {"one bad line of three", "中国\n中国\tzhong guo\t5\n西安\txi an\t1\n", 2, false},
      {"huge numbers",
       "中国\tzhong guo\t99999999999999999999999\t99999999999999999999999\t"
       "99999999999999999999\t99999999999999999999\n",
       1, false},
      {"no final newline", "西安\txi an\t1", 1, false},
      {"nul bytes", std::string(kNulLines, sizeof kNulLines - 1), 1, false},
      {"missing columns", "中国\n中国\tzhong guo\n西安\txi an\t1\n\t\t\n", 0, true},
      {"garbage around a line", garbage + "\n西安\txi an\t1\n" + garbage, 0, true},
      {"blanks for tabs", "中国 zhong guo 5 0 3 0\n西安 xi an 1 0 3 0\n", 0, true},
      {"another encoding", "\xd6\xd0\xb9\xfa\tzhong guo\t5\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own folder: an .unreadable file left by an earlier case would push the
    // next one to the name with -2.
    TempDir dir;
    Dictionary d;
    std::string path = dir.write("user_dict.txt", c.text);
    // Setting a file aside still counts as a successful load: it could be read, and its bytes are
    // kept under the other name.
    EXPECT_TRUE(d.loadUser(path));
    size_t valid = 0;
    for (const auto& item : d.userItems)
      if (item.entry.word == "中国" || item.entry.word == "西安") ++valid;
    EXPECT_EQ(valid, c.expected);
    EXPECT_EQ(readFile(path + ".unreadable"), c.aside ? c.text : "");
    // The file is moved, not copied, so the original name is free again for the next save.
    EXPECT_EQ(std::filesystem::exists(path), !c.aside);
    if (c.aside) {
      EXPECT_TRUE(d.userItems.empty());
      // A second one goes beside the first instead of over it.
      dir.write("user_dict.txt", c.text);
      EXPECT_TRUE(d.loadUser(path));
      EXPECT_EQ(readFile(path + ".unreadable-2"), c.text);
    }
  }
  TempDir dir;
  Dictionary d;
  d.loadUser(dir.write("user_dict.txt",
                       "中国\tzhong guo\t99999999999999999999999\t99999999999999999999999\t"
                       "99999999999999999999\n"));
  ASSERT_EQ(d.userItems.size(), 1u);
  // Wrapping would turn a huge count into an arbitrary, perhaps tiny one. The count stops at the
  // 32-bit maximum and the time at the 64-bit one.
  EXPECT_EQ(d.userItems[0].entry.freq, UINT32_MAX) << "saturates, does not wrap";
  EXPECT_EQ(d.userItems[0].entry.lastUsed, INT64_MAX);

  // The last-used field is read as strtoll reads it: a sign must be followed by digits.
  const std::pair<const char*, int64_t> lastUsedForms[] = {{"-5", -5},
                                                           {"+7", 7},
                                                           {" 12x", 12},
                                                           {"-+5", 0},
                                                           {"- 5", 0},
                                                           {"+-5", 0},
                                                           {"-99999999999999999999", INT64_MIN}};
  // Each form goes into the fourth column of an otherwise valid line, which must load whatever the
  // field holds. Reading skips leading blanks and stops at the first non-digit, so " 12x" gives
  // 12; a sign without a digit right after it gives 0; an overlong negative number stops at
  // INT64_MIN.
  for (const auto& [field, expected] : lastUsedForms) {
    SCOPED_TRACE(field);
    TempDir formDir;
    Dictionary f;
    f.loadUser(
        formDir.write("user_dict.txt", std::string("中国\tzhong guo\t1\t") + field + "\t3\n"));
    ASSERT_EQ(f.userItems.size(), 1u);
    EXPECT_EQ(f.userItems[0].entry.lastUsed, expected);
  }
}

// A file out of order loads as the list's order has it: keys that share their first eight
// letters by the rest, equal keys by freq, equal key and freq in the file's order (so a
// saved list reads back as it was), each initials' bucket in the list's order.
TEST(UserDictFileTest, LoadOrdersRowsAndIndexesThem) {
  TempDir dir;
  Dictionary d;
  ASSERT_TRUE(d.loadUser(dir.write("user_dict.txt",
                                   "中国人民日报\tzhong guo ren min ri bao\t1\t0\t3\t0\n"
                                   "中国人民\tzhong guo ren min\t1\t0\t3\t0\n"
                                   "钟国人\tzhong guo ren\t4\t0\t3\t0\n"
                                   "中国任\tzhong guo ren\t4\t0\t3\t0\n"
                                   "中国人\tzhong guo ren\t9\t0\t3\t0\n"
                                   "中国人民银行\tzhong guo ren min yin hang\t1\t0\t3\t0\n"
                                   "阿\ta\t1\t0\t3\t0\n"
                                   "我们今天下午去公园散步\two men jin tian xia wu qu gong yuan "
                                   "san bu\t9\t0\t3\t0\n"
                                   "哇们今天下午去公园散步\twa men jin tian xia wu qu gong yuan "
                                   "san bu\t1\t0\t3\t0\n")));
  std::vector<std::string> words;
  for (const auto& item : d.userItems) words.push_back(item.entry.word);
  EXPECT_EQ(words, (std::vector<std::string>{"阿", "哇们今天下午去公园散步",
                                             "我们今天下午去公园散步", "中国人", "钟国人", "中国任",
                                             "中国人民", "中国人民日报", "中国人民银行"}));
  std::vector<std::string> bucket;
  for (uint32_t row : d.initialIndex.at("zgr")) bucket.push_back(d.userItems[row].entry.word);
  EXPECT_EQ(bucket, (std::vector<std::string>{"中国人", "钟国人", "中国任"}));
  EXPECT_EQ(d.userItems[d.initialIndex.at("zgrmyh").front()].entry.word, "中国人民银行");
  bucket.clear();
  for (uint32_t row : d.initialIndex.at("wmjtxwqgysb"))
    bucket.push_back(d.userItems[row].entry.word);
  EXPECT_EQ(bucket, (std::vector<std::string>{"哇们今天下午去公园散步", "我们今天下午去公园散步"}));
}

// The revision line is read with the entries, as the start asks for it, from the comments
// before the first entry only.
TEST(UserDictFileTest, RevisionIsReadWithTheEntries) {
  const std::pair<std::string, int> cases[] = {
      {"# kavri user dict v1: x\n# pinyin-rev: 2\n中国\tzhong guo\t1\n", 2},
      {"\xEF\xBB\xBF# pinyin-rev: 3\r\n中国\tzhong guo\t1\n", 3},
      {"中国\tzhong guo\t1\n# pinyin-rev: 2\n", 0},
      {"# pinyin-rev\n中国\tzhong guo\t1\n", 0},
  };
  for (const auto& [text, rev] : cases) {
    SCOPED_TRACE(text);
    TempDir dir;
    Dictionary d;
    d.userFileRevision = 9;
    ASSERT_TRUE(d.loadUser(dir.write("user_dict.txt", text)));
    EXPECT_EQ(d.userFileRevision, rev);
    EXPECT_EQ(d.userItems.size(), 1u);
    // What a save writes is revision 2, whatever it was read as.
    std::vector<Dictionary::Item> again;
    std::vector<std::string> kept;
    int saved = 0;
    ASSERT_TRUE(parseUserText(d.userFileText(), again, kept, &saved));
    EXPECT_EQ(saved, 2);
  }
  TempDir dir;
  Dictionary d;
  d.userFileRevision = 9;
  d.loadUser(dir.file("user_dict.txt"));
  EXPECT_EQ(d.userFileRevision, 0) << "no file";
}

TEST(UserDictFileTest, HundredThousandLinesLoadAndSaveBack) {
  TempDir dir;
  std::string text;
  // All lines share the pinyin ci and so one key, while every word differs. Looking for duplicates
  // by scanning all earlier entries of the key would take about five billion comparisons here. The
  // full count afterwards shows that none were taken for duplicates.
  for (int i = 0; i < 100000; ++i)
    text += "词" + std::to_string(i) + "\tci\t" + std::to_string(i % 50) + "\t" +
            std::to_string(i) + "\t3\t0\n";
  Dictionary d;
  d.loadUser(dir.write("user_dict.txt", text));
  EXPECT_EQ(d.userItems.size(), 100000u);
  ASSERT_TRUE(d.saveUser(dir.file("copy.txt")));
  Dictionary back;
  back.loadUser(dir.file("copy.txt"));
  EXPECT_EQ(back.userItems.size(), 100000u);
}

TEST(UserDictFileTest, MissingAndUnreadableFilesAreTold) {
  TempDir dir;
  Dictionary d;
  // A missing file loads successfully and leaves both flags false. This is the normal state of a
  // first start, unlike the failed read further down.
  EXPECT_TRUE(d.loadUser(dir.file("user_dict.txt")));
  EXPECT_TRUE(d.userItems.empty());
  EXPECT_FALSE(d.userFileUnread) << "a missing file is an empty dictionary";
  EXPECT_FALSE(d.userFileKnown);

  std::string path = dir.write("user_dict.txt", "中国\tzhong guo\t5\n");
  FileIo locked;
  // The file exists on disk but the injected reader fails for its path. The load must return false
  // and set userFileUnread; a caller that took this for an empty dictionary could save an empty
  // list over the user's words.
  locked.read = test::failingReader({path});
  EXPECT_FALSE(d.loadUser(path, locked));
  EXPECT_TRUE(d.userItems.empty());
  EXPECT_TRUE(d.userFileUnread) << "an existing file that cannot be read is not an empty one";
}

class UserDictTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for every test, so each one starts with the syllable
  // table loaded and an empty user list.
  void SetUp() override { test::loadFixtureSyllables(d); }
  Dictionary d;
};

TEST_F(UserDictTest, LearnCountsChoicesAndKeepsNames) {
  d.learn(makeEntry("中国", "zhong guo"), 1000);
  const Entry* e = findEntry(d, "中国", "zhong guo");
  ASSERT_NE(e, nullptr);
  // A first choice is stored with a count of 1, the given time and the learned type, although
  // makeEntry passed kTypeWord.
  EXPECT_EQ(std::tie(e->freq, e->type, e->lastUsed), std::make_tuple(1u, kTypeLearned, 1000));
  // The key drops the blank between syllables and folds zh to z, so zhong guo becomes zongguo. The
  // hand-written keys in later tests must follow the same form.
  EXPECT_EQ(d.userItems[0].key, "zongguo");
  d.learn(makeEntry("中国", "zhong guo"), 2000);
  e = findEntry(d, "中国", "zhong guo");
  EXPECT_EQ(std::tie(e->freq, e->lastUsed), std::make_tuple(2u, 2000));
  EXPECT_EQ(d.learnedWords.count("中国"), 1u);
  EXPECT_EQ(d.initialIndex.count("zg"), 1u) << "reachable by its initials";

  // The entry exists already, so the choice raises its type to name but the passed category 1 is
  // ignored. The new name 张三 below does take its category from the argument.
  d.learn(makeEntry("中国", "zhong guo", kTypeName, 1), 3000);
  e = findEntry(d, "中国", "zhong guo");
  EXPECT_EQ(e->type, kTypeName) << "a learned word chosen as a name becomes a name";
  EXPECT_EQ(e->cat, 0) << "the category stays";

  d.learn(makeEntry("张三", "zhang san", kTypeName, 1), 10);
  e = findEntry(d, "张三", "zhang san");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::tie(e->type, e->cat), std::make_tuple(kTypeName, uint8_t{1}));
  d.learn(makeEntry("张三", "zhang san", kTypeLearned), 20);
  EXPECT_EQ(findEntry(d, "张三", "zhang san")->type, kTypeName) << "never downgraded";
  EXPECT_TRUE(sortedByKeyThenFreq(d.userItems));
}

// Learning and upserting keep the list in order and the initial-letter index as a full
// rebuild would make it, entry for entry and in the same order, without rebuilding.
TEST_F(UserDictTest, InPlaceUpdatesMatchAFullRebuild) {
  const std::pair<const char*, const char*> words[] = {
      {"中国", "zhong guo"}, {"中", "zhong"},
      {"钟国", "zhong guo"}, {"张三", "zhang san"},
      {"战三", "zhan san"},  {"西安", "xi an"},
      {"先", "xian"},        {"中国人", "zhong guo ren"},
      {"张", "zhang"},       {"暂三", "zan san"},
      {"坏", "hu ai"},       {"怪词", "x y"}};
  uint32_t rng = 7;
  auto next = [&rng] {
    rng = rng * 1103515245u + 12345u;
    return rng >> 16;
  };
  for (int step = 0; step < 2000; ++step) {
    const auto& [word, pinyin] = words[next() % std::size(words)];
    uint8_t type = next() % 3 == 0 ? kTypeName : kTypeLearned;
    if (next() % 2)
      d.learn(makeEntry(word, pinyin, type, static_cast<uint8_t>(next() % 3)), step);
    else
      d.upsert(word, pinyin, next() % 4, type, static_cast<uint8_t>(next() % 3));
    if (step % 50 != 0) continue;
    ASSERT_TRUE(sortedByKeyThenFreq(d.userItems)) << step;
    Dictionary rebuilt;
    rebuilt.userItems = d.userItems;
    rebuilt.rebuildInitialIndex();
    ASSERT_EQ(d.learnedWords, rebuilt.learnedWords) << step;
    // Rows of the same list: the index learned step by step is the rebuilt one exactly.
    ASSERT_EQ(d.initialIndex, rebuilt.initialIndex) << step;
  }
}

// Entries another program saved come into the list in one pass: sorted and indexed as a
// full rebuild would make them, the known ones strengthened, not doubled.
TEST_F(UserDictTest, AdoptedEntriesMatchAFullRebuild) {
  for (int i = 0; i < 30; ++i) d.learn(makeEntry("中" + std::to_string(i), "zhong guo"), i);
  d.learn(makeEntry("西安", "xi an"), 5);
  std::vector<Dictionary::Item> found;
  for (int i = 0; i < 40; i += 3) {
    Entry e = makeEntry("中" + std::to_string(i), "zhong guo");
    e.freq = static_cast<uint32_t>(i % 7);
    found.push_back({Dictionary::keyOf(e.pinyin), e});
  }
  Entry raised = makeEntry("西安", "xi an", kTypeName, 1);
  raised.freq = 9;
  found.push_back({Dictionary::keyOf(raised.pinyin), raised});
  d.adoptUserItems(found);
  EXPECT_EQ(d.userItems.size(), 31u + 4u);  // 30, 33, 36 and 39 are new
  const Entry* xian = findEntry(d, "西安", "xi an");
  ASSERT_NE(xian, nullptr);
  EXPECT_EQ(std::tie(xian->freq, xian->type), std::make_tuple(9u, kTypeName));
  ASSERT_TRUE(sortedByKeyThenFreq(d.userItems));
  Dictionary rebuilt;
  rebuilt.userItems = d.userItems;
  rebuilt.rebuildInitialIndex();
  EXPECT_EQ(d.learnedWords, rebuilt.learnedWords);
  EXPECT_EQ(d.initialIndex, rebuilt.initialIndex);
}

// What typing passes over stays bounded whatever a file or a choice holds: a longer word is
// neither learned nor indexed (the file keeps its line).
TEST_F(UserDictTest, OverlongEntriesAreNotTakenIn) {
  std::string word, pinyin;
  for (size_t i = 0; i < kMaxUserWordChars; ++i) {
    word += "中";
    pinyin += pinyin.empty() ? "zhong" : " zhong";
  }
  d.learn(makeEntry(word, pinyin), 1);
  EXPECT_NE(findEntry(d, word, pinyin), nullptr) << "the longest that fits";
  d.learn(makeEntry(word + "中", pinyin + " zhong"), 1);
  d.upsert(word + "中", pinyin + " zhong", 5, kTypeName, 0);
  EXPECT_EQ(d.userItems.size(), 1u);
  TempDir dir;
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "深";
  std::string path =
      dir.write("user_dict.txt", huge + "\tshen\t1\t0\t3\t0\n深\tshen\t1\t0\t3\t0\n");
  Dictionary f;
  ASSERT_TRUE(f.loadUser(path));
  ASSERT_EQ(f.userItems.size(), 1u);
  ASSERT_EQ(f.userKeptLines.size(), 1u);
  EXPECT_EQ(f.userKeptLines[0], huge + "\tshen\t1\t0\t3\t0");
}

// Upsert adds the given count to an existing entry: 5 + 3 = 8 for 张三 and 2 + 2 = 4 for 中国. A
// repeated name also takes the new category, while a learned word keeps its old one. No time is
// passed, so lastUsed stays 0.
TEST_F(UserDictTest, UpsertAddsOrStrengthens) {
  d.upsert("张三", "zhang san", 5, kTypeName, 0);
  d.upsert("张三", "zhang san", 3, kTypeName, 1);
  d.upsert("中国", "zhong guo", 2, kTypeLearned, 0);
  d.upsert("中国", "zhong guo", 2, kTypeLearned, 1);
  const Entry* zs = findEntry(d, "张三", "zhang san");
  ASSERT_NE(zs, nullptr);
  EXPECT_EQ(std::tie(zs->freq, zs->type, zs->cat, zs->lastUsed),
            std::make_tuple(8u, kTypeName, uint8_t{1}, int64_t{0}));
  const Entry* zg = findEntry(d, "中国", "zhong guo");
  EXPECT_EQ(std::tie(zg->freq, zg->cat), std::make_tuple(4u, uint8_t{0}));
  EXPECT_EQ(d.userItems.size(), 2u);
}

TEST_F(UserDictTest, MergeTakesMaximaAndUpdatesNamesByWord) {
  TempDir dir;
  // Pushing directly bypasses ordering, so the key is written out by hand and sortUser has to
  // follow before the dictionary is used.
  d.userItems.push_back({"zongguo", {"中国", "zhong guo", 10, 3, 500, 0}});
  d.userItems.push_back({"zansan", {"张三", "zhang san", 5, 2, 0, 0}});
  d.sortUser();
  std::string copy = dir.write("user_dict (1).txt",
                               "中国\tzhong guo\t4\t900\t3\t0\n"  // lower freq, later time
                               "张三\tzhang shan\t1\t0\t2\t1\n"   // same name, other reading
                               "西安\txi an\t2\t0\t3\t0\n");      // new
  bool complete = false;
  // The result counts added entries, here just 西安. The later time for 中国 and the new category for
  // 张三 are applied but not counted.
  EXPECT_EQ(d.mergeUserFile(copy, &complete), 1);
  EXPECT_TRUE(complete);
  const Entry* zg = findEntry(d, "中国", "zhong guo");
  // Each field takes its maximum: 10 from the list against 4, and 900 from the copy against 500.
  // Adding the counts would give 14, then 18 if the same copy were merged again.
  EXPECT_EQ(std::tie(zg->freq, zg->lastUsed), std::make_tuple(10u, int64_t{900}));
  const Entry* zs = findEntry(d, "张三", "zhang san");
  EXPECT_EQ(zs->cat, 1) << "category taken from the copy, no second name added";
  EXPECT_EQ(findEntry(d, "张三", "zhang shan"), nullptr);
  EXPECT_NE(findEntry(d, "西安", "xi an"), nullptr);
  EXPECT_EQ(d.learnedWords.count("西安"), 1u);

  auto before = d.userItems.size();
  EXPECT_EQ(d.mergeUserFile(copy), 0) << "merging the same copy twice changes nothing";
  EXPECT_EQ(d.userItems.size(), before);
  EXPECT_EQ(findEntry(d, "中国", "zhong guo")->freq, 10u);

  // Zero is also the result of merging a copy with nothing new, so a caller has to look at
  // complete to learn whether the file was really read.
  EXPECT_EQ(d.mergeUserFile(dir.file("missing.txt"), &complete), 0);
  EXPECT_FALSE(complete);
  EXPECT_EQ(d.mergeUserFile(copy, &complete, test::failingReader({copy})), 0);
  EXPECT_FALSE(complete);
}

TEST_F(UserDictTest, NormalizeRepairsLearnedPinyinWithoutSpaces) {
  ASSERT_TRUE(d.loadSystem(test::coreFixtureDir() + "/dict_sys.txt"));  // syllable costs
  d.userItems.push_back({"zongguo", {"中国", "zhongguo", 3, 3, 0, 0}});
  // The pinyin reads as one syllable but the word has two characters. With no split that fits, the
  // entry stays as it is, whereas zhongguo gives two syllables for two characters.
  d.userItems.push_back({"xian", {"西安", "xian", 3, 3, 0, 0}});        // 1 syllable, 2 chars
  d.userItems.push_back({"zansan", {"张三", "zhangsan", 3, 2, 0, 0}});  // names untouched
  EXPECT_EQ(d.normalizeLearnedOrig(), 1);
  EXPECT_NE(findEntry(d, "中国", "zhong guo"), nullptr);
  EXPECT_NE(findEntry(d, "西安", "xian"), nullptr);
  EXPECT_NE(findEntry(d, "张三", "zhangsan"), nullptr);
  // A repaired entry has its blanks and is not counted again, so the call can be repeated without
  // effect.
  EXPECT_EQ(d.normalizeLearnedOrig(), 0);
}

// Type 3 marks learned entries and type 2 names. 中国 appears as both, and also as learned under a
// second reading, so removal has to choose by word and type together.
TEST_F(UserDictTest, RemovalTouchesOnlyLearnedWords) {
  d.userItems.push_back({"zongguo", {"中国", "zhong guo", 3, 3, 0, 0}});
  d.userItems.push_back({"zongguo", {"中国", "zhong guo", 1, 2, 0, 0}});
  d.userItems.push_back({"zonguo", {"中国", "zhon guo", 1, 3, 0, 0}});
  d.userItems.push_back({"xian", {"西安", "xi an", 3, 3, 0, 0}});
  d.userItems.push_back({"ren", {"人", "ren", 3, 3, 0, 0}});
  d.userItems.push_back({"zansan", {"张三", "zhang san", 3, 2, 0, 0}});
  d.sortUser();
  // The entries were pushed directly, so learnedWords and the initial index must be built before
  // removal can be checked against them.
  d.rebuildInitialIndex();

  EXPECT_FALSE(d.removeLearned(""));
  // One call removes both learned readings, zhong guo and zhon guo. The second call finds just the
  // name left and returns false.
  EXPECT_TRUE(d.removeLearned("中国"));
  EXPECT_FALSE(d.removeLearned("中国"));
  EXPECT_NE(findEntry(d, "中国", "zhong guo"), nullptr) << "the name stays";
  EXPECT_EQ(d.learnedWords.count("中国"), 0u);

  std::vector<Entry> learned;
  d.listLearned(learned);
  ASSERT_EQ(learned.size(), 2u);
  EXPECT_EQ(d.removeLearnedBatch({}), 0u);
  // Of the three words one counts: 张三 is a name and 无 is not in the list. That leaves 人 as the
  // single entry for clearLearned.
  EXPECT_EQ(d.removeLearnedBatch({"西安", "张三", "无"}), 1u);
  EXPECT_EQ(d.clearLearned(), 1u);
  // The vector still holds two entries from the earlier call, so an empty result also shows that
  // listLearned replaces the contents instead of appending.
  d.listLearned(learned);
  EXPECT_TRUE(learned.empty());
  EXPECT_EQ(d.userItems.size(), 2u);
  EXPECT_EQ(d.clearLearned(), 0u) << "only names left";
}

}  // namespace
}  // namespace kavri
