// Conversion faults a user met on the shipped data, each kept as a row: what the first page
// of a short input must hold and what a choice may teach.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"

namespace kavri {
namespace {

constexpr size_t kPage = 9;

class ConversionFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    eng = std::make_unique<Engine>();
    ASSERT_TRUE(eng->init(KAVRI_DATA_DIR, ""));
  }

  // The candidates' words after typing input afresh.
  std::vector<std::string> typed(const std::string& input) {
    eng->reset();
    eng->input(input);
    std::vector<std::string> out;
    for (const Candidate& c : eng->candidates()) out.push_back(c.word);
    return out;
  }
  // Where word stands among the candidates of input, or SIZE_MAX when it is not listed.
  size_t rankOf(const std::string& input, const std::string& word) {
    std::vector<std::string> words = typed(input);
    auto it = std::find(words.begin(), words.end(), word);
    return it == words.end() ? SIZE_MAX : static_cast<size_t>(it - words.begin());
  }
  // Types input and picks the candidate with this word (a sentence or word), as a user does.
  void choose(const std::string& input, const std::string& word) {
    eng->reset();
    eng->input(input);
    const std::vector<Candidate>& list = eng->candidates();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.word == word; });
    ASSERT_NE(it, list.end()) << input << " lists no " << word;
    eng->commit(static_cast<size_t>(it - list.begin()));
    ASSERT_TRUE(eng->raw().empty()) << input << ": " << word << " left " << eng->raw();
  }

  std::unique_ptr<Engine> eng;
};

// Two syllables that also read as a longer first syllable and a stranded rest (jing|ong):
// the two-syllable word is on the first page and Space types it whole, nothing left over.
TEST_F(ConversionFaults, LongerFirstSyllableDoesNotStrandTheRest) {
  struct Row {
    const char* input;
    const char* word;
    const char* spelledWord;  // with the fuzzy switches off: chen gong is not cheng gong
  };
  const Row rows[] = {
      {"jingong", "进攻", "进攻"},  {"fengong", "分工", "分工"}, {"mingong", "民工", "民工"},
      {"wangong", "完工", "完工"},  {"fangong", "反攻", "反攻"}, {"shengong", "神功", "神功"},
      {"chengong", "成功", "臣工"},
  };
  for (bool fuzzy : {true, false}) {
    eng->settings().flatRising = fuzzy;
    eng->settings().nasal = fuzzy;
    for (const Row& r : rows) {
      std::string word = fuzzy ? r.word : r.spelledWord;
      EXPECT_LT(rankOf(r.input, word), kPage) << r.input << " fuzzy " << fuzzy;
      eng->reset();
      eng->input(r.input);
      ASSERT_FALSE(eng->candidates().empty()) << r.input;
      std::string text = eng->commit(0);
      while (!eng->raw().empty() && !eng->candidates().empty()) text += eng->commit(0);
      EXPECT_TRUE(eng->raw().empty())
          << r.input << " fuzzy " << fuzzy << ": " << text << " + " << eng->raw();
      EXPECT_EQ(text, word) << r.input << " fuzzy " << fuzzy;
    }
  }
}

// What the first page of a short input leads with and must hold.
TEST_F(ConversionFaults, FirstPageOfShortInputs) {
  struct Row {
    const char* input;
    const char* first;
    std::vector<const char*> onPage;  // each also on the first page
    std::vector<const char*> after;   // each after first and after every onPage word
  };
  const Row rows[] = {
      // The word spelled as typed leads its folded twins (实施 reads sishi only folded).
      {"sishi", "四十", {"实施"}, {}},
      {"renshen", "人身", {"人参", "人生"}, {}},
      // Characters tied at the list's floor: the ones running text uses come first.
      {"lve", "略", {"掠"}, {"䂮", "圙"}},
      // lüe and nüe as written; no completion (鹿儿岛 lu er dao) goes before them.
      {"lue", "略", {"掠"}, {"䂮", "鹿儿岛"}},
      {"nue", "虐", {"疟"}, {"努尔哈赤"}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> words = typed(r.input);
    ASSERT_FALSE(words.empty()) << r.input;
    EXPECT_EQ(words.front(), r.first) << r.input;
    size_t lastWanted = 0;
    for (const char* w : r.onPage) {
      size_t at = rankOf(r.input, w);
      EXPECT_LT(at, kPage) << r.input << " " << w;
      if (at != SIZE_MAX) lastWanted = std::max(lastWanted, at);
    }
    for (const char* w : r.after) {
      size_t at = rankOf(r.input, w);
      if (at != SIZE_MAX) {
        EXPECT_GT(at, lastWanted) << r.input << " " << w;
      }
    }
  }
}

// Sentences far below the best are no real alternatives: the word list takes their places,
// and the reading that splits xiang into xi|ang offers nothing.
TEST_F(ConversionFaults, FarWorseSentencesGiveWayToWords) {
  std::vector<std::string> words = typed("woxiangquchifan");
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front(), "我想去吃饭");
  for (const std::string& w : words) EXPECT_EQ(w.find("昂"), std::string::npos) << w;
  size_t sentences = 0;
  for (const Candidate& c : eng->candidates()) sentences += c.sylEnds.empty() ? 0 : 1;
  EXPECT_LE(sentences, 8u);
  EXPECT_LT(rankOf("woxiangquchifan", "我想去"), kPage);
}

// Initials list the user's words by use: a learned word the user chose before a name only
// imported, and a name chosen more often before a word chosen once.
TEST_F(ConversionFaults, InitialsFollowUse) {
  choose("zhongguo", "中国");
  Engine::ImportResult imported = eng->importNamesFromText("诸葛明\n", 0);
  ASSERT_EQ(imported.done, 1);
  std::vector<std::string> words = typed("zg");
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front(), "中国");
  EXPECT_LT(rankOf("zg", "诸葛明"), kPage);
  // 中国 last chosen three days ago, 诸葛明 now: the later choice leads.
  choose("zg", "诸葛明");
  std::vector<Dictionary::Item> items = eng->dict().userItems;
  for (Dictionary::Item& item : items)
    if (item.entry.word == "中国") item.entry.lastUsed -= 3 * 86400;
  eng->replaceUserItems(std::move(items));
  EXPECT_EQ(typed("zg").front(), "诸葛明");
  // Chosen again and again today, 中国 leads once more.
  for (int i = 0; i < 3; ++i) choose("zhongguo", "中国");
  EXPECT_EQ(typed("zg").front(), "中国");
}

// A learned sentence is offered for its own letters and as a completion once most of it is
// typed, never on the first page of a short input it begins with.
TEST_F(ConversionFaults, LearnedSentencesWaitUntilMostlyTyped) {
  const std::string once = "我们一起去吃饭吧";
  const std::string longer = "我们的世界是一个很美丽的地方我们要好好保护它";
  choose("womenyiqiquchifanba", once);
  choose("womendeshijieshiyigehenmeilidedifangwomenyaohaohaobaohuta", longer);
  const std::string today = "我们今天去看电影";
  choose("womenjintianqukandianying", today);
  for (const char* input : {"women", "womeny", "womenjin", "womende"})
    for (const std::string& sentence : {once, longer, today})
      EXPECT_GE(rankOf(input, sentence), kPage) << input << " lists " << sentence;
  for (const char* initials : {"wm", "wmy", "wmjt"})
    for (const std::string& sentence : {once, longer, today})
      EXPECT_GE(rankOf(initials, sentence), kPage) << initials << " lists " << sentence;
  EXPECT_EQ(typed("wmyqqcfb").front(), once);  // most of its initials
  EXPECT_EQ(typed("womenyiqiquchifanba").front(), once);
  EXPECT_LT(rankOf("womenyiqiqu", once), kPage);
}

// A word learned across an apostrophe keeps needing it: xi'an taught 西安, and xian still
// reads as the one syllable it is. A word whose letters read its own syllables (华南 hua nan)
// needs none.
TEST_F(ConversionFaults, WordLearnedAcrossAnApostropheKeepsIt) {
  std::vector<std::string> before = typed("xian");
  std::string sentence = typed("woxianzou").front();
  choose("xi'an", "西安");
  EXPECT_EQ(typed("xian"), before);
  EXPECT_EQ(typed("woxianzou").front(), sentence);
  EXPECT_EQ(typed("xi'an").front(), "西安");
  choose("huanan", "华南");
  EXPECT_EQ(typed("huanan").front(), "华南");
}

// A character typed by its strokes teaches the pinyin conversion nothing: the sentence keeps
// its context.
TEST_F(ConversionFaults, StrokeChoiceDoesNotOutweighContext) {
  const char* input = "wohengaoxingrenshini";
  ASSERT_EQ(typed(input).front(), "我很高兴认识你");
  eng->reset();
  eng->strokeBegin();
  ASSERT_TRUE(eng->strokeAdd('p'));
  ASSERT_TRUE(eng->strokeAdd('n'));
  ASSERT_FALSE(eng->candidates().empty());
  ASSERT_EQ(eng->candidates().front().word, "人");
  EXPECT_EQ(eng->commit(0), "人");
  EXPECT_FALSE(eng->strokeMode());
  EXPECT_EQ(typed(input).front(), "我很高兴认识你");
}

// A word the model knows but rarely sees whole does not displace common words for the credit
// a longer word earns per syllable (蜗角 for 我叫, 高精 for 告警).
TEST_F(ConversionFaults, RareWordsDoNotDisplaceCommonOnes) {
  struct Row {
    const char* input;
    const char* sentence;
  };
  const Row rows[] = {
      {"wojiaolili", "我叫莉莉"},
      {"qingjieshengyongdian", "请节省用电"},
      {"dangyudaogaojingshi", "当遇到告警时"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> words = typed(r.input);
    ASSERT_FALSE(words.empty()) << r.input;
    EXPECT_EQ(words.front(), r.sentence) << r.input;
  }
}

// A single character chosen by its pinyin says little of how it reads among other words:
// once learned, it must not outweigh the words and context of every sentence with its
// syllable, yet it still decides between homophones that nothing else tells apart.
TEST_F(ConversionFaults, SingleCharacterChoiceOnlyTipsOpenChoices) {
  struct Row {
    const char* syllable;
    const char* character;
    const char* sentenceInput;
    const char* after;  // the first sentence once the character is learned
  };
  const Row rows[] = {
      {"shi", "时", "shijianguodehenkuai", "时间过得很快"},
      {"ren", "人", "wohengaoxingrenshini", "我很高兴认识你"},
      {"zai", "再", "womenzaizheli", "我们在这里"},
      {"ta", "她", "tashiwodepengyou", "她是我的朋友"},
  };
  for (const Row& r : rows) {
    SetUp();
    choose(r.syllable, r.character);
    EXPECT_EQ(typed(r.sentenceInput).front(), r.after) << r.syllable << " " << r.character;
  }
}

// Apostrophes fix syllable boundaries: words read across them are left out (先 for xi'an),
// also with the stored lüe spelled as written and a fuzzy initial; a fixed half-typed initial
// ('zh, sh') aligns with nothing, so the filter gives way and the list is not empty.
TEST_F(ConversionFaults, ApostrophesFilterByTheirBoundaries) {
  struct Row {
    const char* input;
    const char* first;
    const char* absent;  // nullptr: no reading crosses the boundary
  };
  const Row rows[] = {
      {"xi'an", "西安", "先"},       {"fang'an", "方案", nullptr}, {"zhong'guo", "中国", nullptr},
      {"zong'guo", "中国", nullptr}, {"lue'duo", "掠夺", nullptr}, {"xian'zai", "现在", nullptr},
  };
  for (const Row& r : rows) {
    std::vector<std::string> words = typed(r.input);
    ASSERT_FALSE(words.empty()) << r.input;
    EXPECT_EQ(words.front(), r.first) << r.input;
    if (r.absent) {
      EXPECT_EQ(rankOf(r.input, r.absent), SIZE_MAX) << r.input;
    }
  }
  for (const char* input : {"'zh", "z'", "sh'", "zhongguo'zh", "wo'men'sh"})
    EXPECT_FALSE(typed(input).empty()) << input;
}

// A word learned across an apostrophe (西安 for xi'an) stands in a sentence only where an
// apostrophe was typed between its syllables: xian alone reads as one syllable.
TEST_F(ConversionFaults, SentencesPlaceAWordLearnedAcrossAnApostropheOnlyThere) {
  choose("xi'an", "西安");
  struct Row {
    const char* input;
    bool withIt;  // the first sentence begins with 西安
  };
  const Row rows[] = {
      {"xianzaizuoshenme", false},
      {"xi'anzaizuoshenme", true},
      {"womenxianzoule", false},
  };
  for (const Row& r : rows) {
    std::vector<std::string> words = typed(r.input);
    ASSERT_FALSE(words.empty()) << r.input;
    bool first = words.front().find("西安") != std::string::npos;
    EXPECT_EQ(first, r.withIt) << r.input << ": " << words.front();
  }
}

// An apostrophe at some boundaries and not at others: each block reads as the syllables it
// splits into, never as one half-typed piece (teshu), and the whole converts as it does with
// an apostrophe at every boundary.
TEST_F(ConversionFaults, ApostrophesAtSomeBoundariesConvert) {
  struct Row {
    const char* input;
    const char* everyBoundary;
  };
  const Row rows[] = {
      {"teshu'an'jian", "te'shu'an'jian"}, {"lawa'na'er", "la'wa'na'er"},
      {"teshu'an", "te'shu'an"},           {"'teshu", "te'shu"},
      {"changan'jie", "chang'an'jie"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> words = typed(r.input);
    ASSERT_FALSE(words.empty()) << r.input;
    EXPECT_EQ(words.front(), typed(r.everyBoundary).front()) << r.input;
  }
  // The letters come back only where a block has no syllables to read.
  EXPECT_EQ(typed("teshu'an'jian").front(), "特殊案件");
}

// The apostrophe only forbids readings across it: the words that read the composition's
// start stay listed (你 for ni'hao) beside the word that reads it all, on the first page
// wherever they are there without the apostrophe.
TEST_F(ConversionFaults, ApostrophesKeepTheWordsOfTheStart) {
  struct Row {
    const char* input;
    const char* plain;
    std::vector<const char*> words;
  };
  const Row rows[] = {
      {"ni'hao", "nihao", {"你"}},
      {"zhong'guo'ren", "zhongguoren", {"中国", "中"}},
      {"wo'men'de", "womende", {"我们", "我"}},
      {"xian'zai", "xianzai", {"先", "先在"}},
      {"fang'an", "fangan", {"方", "房"}},
  };
  for (const Row& r : rows) {
    for (const char* w : r.words) {
      size_t at = rankOf(r.input, w);
      EXPECT_NE(at, SIZE_MAX) << r.input << " lists no " << w;
      if (rankOf(r.plain, w) < kPage) {
        EXPECT_LT(at, kPage) << r.input << " " << w;
      }
    }
  }
}

}  // namespace
}  // namespace kavri
