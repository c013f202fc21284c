#include "core/convert/candidate_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

// 2024-02-09 10:00 UTC: that day in every time zone from UTC-10 to UTC+13.
constexpr int64_t kNow = 1707472800;
const char* const kToday = "2024年2月9日";

Candidate sentence(const char* word, const char* pinyin, float score,
                   std::vector<uint16_t> sylEnds) {
  Candidate c;
  c.word = word;
  c.pinyin = pinyin;
  c.score = score;
  c.sylEnds = std::move(sylEnds);
  return c;
}

Candidate word(const char* text, const char* pinyin, uint32_t freq, uint8_t type = kTypeWord) {
  Candidate c;
  c.word = text;
  c.pinyin = pinyin;
  c.freq = freq;
  c.type = type;
  return c;
}

struct RankCase {
  const char* name;
  std::vector<Candidate> sentences;
  std::vector<Candidate> words;
  std::vector<Candidate> initials;
  size_t syllables;
  const char* raw;
  std::vector<std::string> expected;
};

std::vector<std::string> wordsOf(const std::vector<Candidate>& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.word);
  return out;
}

TEST(CandidateList, RanksTheSourcesIntoOneList) {
  const RankCase cases[] = {
      {"sentences first, then the words no sentence repeats",
       {sentence("今天好", "jin tian hao", 0, {2, 3}),
        sentence("金田好", "jin tian hao", -1, {2, 3})},
       {word("今天", "jin tian", 50), word("金田好", "jin tian hao", 0), word("进", "jin", 90)},
       {},
       3,
       "jintianhao",
       {"今天好", "金田好", "今天", "进"}},
      // The span is 6 below the best: -5.9 stays, -6.1 goes, and its word may come back
      // from the word list at the word's place.
      {"sentences far below the best are dropped",
       {sentence("我想去", "wo xiang qu", -10, {2, 3}),
        sentence("我像去", "wo xiang qu", -15.9f, {2, 3}),
        sentence("我洗昂去", "wo xi ang qu", -16.1f, {1, 3, 4})},
       {word("我", "wo", 90), word("我洗昂去", "wo xi ang qu", 0)},
       {},
       3,
       "woxiangqu",
       {"我想去", "我像去", "我", "我洗昂去"}},
      // A frequent word or a one-word sentence that spells the whole input goes before the
      // sentences; what follows the last of them keeps its place.
      {"whole-input words go first",
       {sentence("我想去", "wo xiang qu", 0, {1, 2, 3}),
        sentence("沃享趣", "wo xiang qu", -1, {3})},
       {word("卧箱区", "wo xiang qu", 5), word("我", "wo", 90), word("窝香曲", "wo xiang qu", 0)},
       {},
       3,
       "woxiangqu",
       {"沃享趣", "卧箱区", "我想去", "我", "窝香曲"}},
      {"a whole-input word of another syllable count stays",
       {sentence("西安人", "xi an ren", 0, {2, 3})},
       {word("先人", "xian ren", 50)},
       {},
       3,
       "xianren",
       {"西安人", "先人"}},
      {"without sentences the word list keeps its order",
       {},
       {word("我", "wo", 90), word("卧箱区", "wo xiang qu", 5)},
       {},
       3,
       "woxiangqu",
       {"我", "卧箱区"}},
      // Only a learned word or name of two characters or more with a count moves, the
      // first of them; apostrophes are not letters.
      {"the learned word goes first",
       {},
       {word("你好", "ni hao", 100), word("泥豪", "ni hao", 0, kTypeLearned),
        word("妮", "ni", 4, kTypeLearned), word("倪浩", "ni hao", 3, kTypeName),
        word("拟好", "ni hao", 3, kTypeLearned)},
       {},
       2,
       "ni'hao",
       {"倪浩", "你好", "泥豪", "妮", "拟好"}},
      {"initials not yet listed go in front, in their own order",
       {},
       {word("你好", "ni hao", 100), word("你", "ni", 90)},
       {word("南海", "nan hai", 10), word("你好", "ni hao", 100), word("内涵", "nei han", 5)},
       0,
       "nh",
       {"南海", "内涵", "你好", "你"}},
      {"the date goes second for rq",
       {},
       {word("日期", "ri qi", 60), word("人群", "ren qun", 40)},
       {},
       0,
       "rq",
       {"日期", kToday, "人群"}},
      {"the date alone for riqi with nothing else", {}, {}, {}, 2, "riqi", {kToday}},
      {"the date is not listed twice",
       {},
       {word(kToday, "", 0), word("日期", "ri qi", 60)},
       {},
       2,
       "riqi",
       {kToday, "日期"}},
      {"no date for other letters", {}, {word("日期", "ri qi", 60)}, {}, 2, "riqia", {"日期"}},
  };
  for (const RankCase& c : cases) {
    CandidateSources sources{c.sentences, c.words, c.initials, c.syllables, c.raw, kNow};
    EXPECT_EQ(wordsOf(rankCandidates(std::move(sources))), c.expected) << c.name;
  }
}

TEST(CandidateList, TheDateIsCommittedAsPlainText) {
  CandidateSources sources;
  sources.words = {word("日期", "ri qi", 60)};
  sources.raw = "rq";
  sources.now = kNow;
  std::vector<Candidate> list = rankCandidates(std::move(sources));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[1].noLearn);
  EXPECT_FALSE(list[0].noLearn);
}

}  // namespace
}  // namespace kavri
