// The next-word table (its file, written and read back, damaged ones refused), the user's
// history of what followed a word, and the merge that the session lists after a commit.
#include "core/predict/next_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kavri {
namespace {

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

std::vector<std::string> wordsOf(const NextWordList& list) {
  std::vector<std::string> out;
  for (const NextWord& w : list.words) out.push_back(w.word + (w.own ? "*" : ""));
  return out;
}

const NextWordLists kLists = {
    {"天气", {"预报", "很", "晴朗"}},
    {"好", {"的", "人"}},
    {"很好", {"地", "玩"}},
    {"预报", {"天气"}},
};

NextWordTable tableOf(const NextWordLists& lists) {
  NextWordTable t;
  std::string why;
  EXPECT_TRUE(t.loadBytes(nextWordTableBytes(lists), why)) << why;
  return t;
}

TEST(NextWordTable, ReadsBackWhatWasWritten) {
  const NextWordTable t = tableOf(kLists);
  EXPECT_TRUE(t.verifyChecksum());
  for (const auto& [word, next] : kLists) EXPECT_EQ(strings(t.followers(word)), next) << word;
  // A follower is a word of the table too, without followers of its own.
  EXPECT_TRUE(t.knows("晴朗"));
  EXPECT_TRUE(t.followers("晴朗").empty());
  EXPECT_FALSE(t.knows("雨"));
  EXPECT_FALSE(t.knows(""));
  EXPECT_FALSE(t.knows("天"));  // a prefix of a word is no word
}

void putU32(std::string& b, size_t at, uint32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

TEST(NextWordTable, RefusesDamagedFiles) {
  const std::string good = nextWordTableBytes(kLists);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string badMagic = good, badVersion = good, badCount = good, badEnd = good;
  badMagic[0] = 'X';
  putU32(badVersion, 8, 2);
  putU32(badCount, 16, 1000);      // more followers than the file holds
  putU32(badEnd, 48 + 4 * 10, 3);  // the string offsets end before the strings do
  const Case cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 48)},
      {"truncated", good.substr(0, good.size() - 8)},
      {"magic", badMagic},
      {"version", badVersion},
      {"counts", badCount},
      {"section end", badEnd},
  };
  for (const Case& c : cases) {
    NextWordTable t;
    std::string why;
    EXPECT_FALSE(t.loadBytes(c.bytes, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_TRUE(t.empty()) << c.what;
    EXPECT_TRUE(t.followers("天气").empty()) << c.what;
  }
}

TEST(NextWordTable, DamagedContentStaysInBoundsAndFailsTheChecksum) {
  std::string bytes = nextWordTableBytes(kLists);
  // Words: 人 地 天气 很 很好 好 晴朗 玩 的 预报 (10); the followers start after both offset
  // arrays. Every follower index now points past the words, every start past the entries.
  const size_t words = 10, ids = 48 + 2 * (words + 1) * 4;
  for (size_t k = 0; k < 8; ++k) putU32(bytes, ids + 4 * k, 0xFFFFFFF0u);
  putU32(bytes, 48 + (words + 1) * 4 + 4, 0xFFFFFFFFu);
  NextWordTable t;
  std::string why;
  ASSERT_TRUE(t.loadBytes(bytes, why)) << why;
  EXPECT_FALSE(t.verifyChecksum());
  for (const auto& [word, next] : kLists)
    for (std::string_view f : t.followers(word)) EXPECT_TRUE(t.knows(f));
}

TEST(NextWordHistory, MostOftenFirstThenMostRecentAndBoundedPerWord) {
  NextWordHistory h;
  h.note("天气", "晴");
  h.note("天气", "冷");
  h.note("天气", "热");
  h.note("天气", "冷");
  EXPECT_EQ(h.followers("天气"), (std::vector<std::string>{"冷", "热", "晴"}));
  h.note("", "冷");
  h.note("天气", "");
  EXPECT_FALSE(h.knows(""));
  // A full list lets go of the one typed longest ago, whatever its count.
  NextWordHistory full;
  full.note("我", "old");
  full.note("我", "old");
  for (size_t i = 1; i < kMaxOwnFollowers; ++i) full.note("我", "w" + std::to_string(i));
  full.note("我", "new");
  const std::vector<std::string> kept = full.followers("我");
  EXPECT_EQ(kept.size(), kMaxOwnFollowers);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "old"), 0);
  EXPECT_EQ(kept.front(), "new");
}

TEST(NextWords, TheLongestKnownSuffixDecides) {
  const NextWordTable t = tableOf(kLists);
  NextWordHistory own;
  own.note("今天天", "x");  // the user's own word counts as known
  struct Case {
    const char* text;
    const char* last;
  };
  const Case cases[] = {
      {"今天天气", "天气"}, {"天气很好", "很好"}, {"你好", "好"},
      {"今天天", "今天天"}, {"雨", ""},           {"", ""},
      {"abc", ""},          {"\xff\xfe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(lastKnownWord(c.text, t, own), c.last) << c.text;
  EXPECT_EQ(firstKnownWord("天气很好", t), "天气");
  EXPECT_EQ(firstKnownWord("下雨", t), "下雨");  // unknown but short: one word
  EXPECT_EQ(firstKnownWord("下雨了吗对不对", t), "");
}

TEST(NextWords, TheUsersOwnComeFirstEachWordOnceUpToTheLimit) {
  const NextWordTable t = tableOf(kLists);
  NextWordHistory own;
  EXPECT_EQ(wordsOf(nextWordsAfter("今天天气", t, own, 9)),
            (std::vector<std::string>{"预报", "很", "晴朗"}));
  own.note("天气", "晴朗");
  own.note("天气", "冷");
  own.note("天气", "冷");
  const NextWordList list = nextWordsAfter("今天天气", t, own, 9);
  EXPECT_EQ(list.after, "天气");
  EXPECT_EQ(wordsOf(list), (std::vector<std::string>{"冷*", "晴朗*", "预报", "很"}));
  EXPECT_EQ(wordsOf(nextWordsAfter("天气", t, own, 3)),
            (std::vector<std::string>{"冷*", "晴朗*", "预报"}));
  EXPECT_TRUE(nextWordsAfter("下雨", t, own, 9).words.empty());
}

TEST(Data, NextWordTableIsSoundAndListsOnlyWords) {
  NextWordTable t;
  std::string why;
  ASSERT_TRUE(t.load(std::string(KAVRI_DATA_DIR) + "/next_words.bin", why)) << why;
  EXPECT_TRUE(t.verifyChecksum());
  EXPECT_GT(t.wordCount(), 50000u);
  const std::vector<std::string> weather = strings(t.followers("天气"));
  EXPECT_NE(std::find(weather.begin(), weather.end(), "预报"), weather.end());
  for (const char* word : {"我们", "天气", "中国", "因为", "非常"}) {
    const std::vector<std::string_view> next = t.followers(word);
    EXPECT_GE(next.size(), 5u) << word;
    EXPECT_LE(next.size(), 9u) << word;
    // Single function characters take at most two places, punctuation none.
    int functions = 0;
    for (std::string_view n : next) {
      for (const char* f : {"的", "了", "是", "在", "和", "也", "就", "都"}) functions += n == f;
      EXPECT_GE(static_cast<unsigned char>(n[0]), 0xE3u) << word;  // Chinese characters only
      EXPECT_NE(n, "，") << word;
    }
    EXPECT_LE(functions, 2) << word;
  }
}

}  // namespace
}  // namespace kavri
