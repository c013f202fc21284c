// Forgiving typos: which slips read as what, and that a reading of the letters as typed
// always goes before the reading of a slip.
#include "core/convert/typo_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"

namespace kavri {
namespace {

TEST(TypoCorrection, ReadsTheCommonestSlipsAsMeant) {
  SyllableSet syllables;
  ASSERT_TRUE(syllables.load(std::string(KAVRI_FIXTURE_DIR) + "/convert/syllables.txt"));
  struct Row {
    const char* typed;
    const char* meant;  // empty: no slip found
  };
  const Row rows[] = {
      // gn for ng: a vowel never stands before gn in pinyin.
      {"jign", "jing"},
      {"xiogn", "xiong"},
      {"jignguo", "jingguo"},
      {"jingnian", ""},  // ng|n as written
      // The long forms of iu, ui, un, also where they read as two syllables (ji|ou).
      {"jiou", "jiu"},
      {"guei", "gui"},
      {"shuen", "shun"},
      {"diou", "diu"},
      {"yuenan", ""},  // yue|nan: the n begins the next syllable
      // v for u after j q x y; after l and n v is lü.
      {"qv", "qu"},
      {"jv", "ju"},
      {"xvexi", "xuexi"},
      {"yvan", "yuan"},
      {"lv", ""},
      // A doubled or dropped letter, only where one edit alone reads it all.
      {"niihao", "nihao"},
      {"zhonggguo", "zhongguo"},
      {"zhogguo", "zhongguo"},
      {"pegyou", "pengyou"},
      {"zhonguo", ""},                             // zhong|guo, zhong|duo, zhong|huo...
      {"xuesheg", ""},                             // typing under way: the g begins a syllable
      {"niihaowomenshizhongguorendepengyou", ""},  // too long a block to try every edit
      // Each block on its own, the apostrophes kept.
      {"lawa'jign", "lawa'jing"},
      {"jiou'xvexi", "jiu'xuexi"},
      {"nihao", ""},
      {"'", ""},
      {"", ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(convert::correctedLetters(syllables, r.typed), r.meant) << r.typed;
}

class TypoReading : public ::testing::Test {
 protected:
  void SetUp() override {
    eng = std::make_unique<Engine>();
    ASSERT_TRUE(eng->init(KAVRI_DATA_DIR, ""));
  }
  std::vector<std::string> typed(const std::string& input, bool typo) {
    eng->settings().typo = typo;
    eng->reset();
    eng->input(input);
    std::vector<std::string> out;
    for (const Candidate& c : eng->candidates()) out.push_back(c.word);
    return out;
  }
  static size_t rankIn(const std::vector<std::string>& words, const std::string& w) {
    auto it = std::find(words.begin(), words.end(), w);
    return it == words.end() ? SIZE_MAX : static_cast<size_t>(it - words.begin());
  }

  std::unique_ptr<Engine> eng;
};

constexpr size_t kPage = 9;

// With typo on the slip's words reach the first page; off, where the letters read as
// nothing else, they do not (qv is read as qu already).
TEST_F(TypoReading, SlipsReadAsMeantOnlyWithTypoOn) {
  struct Row {
    const char* input;
    std::vector<const char*> onPage;
    bool slipOnly;  // off, the words are not on the first page
  };
  const Row rows[] = {
      {"jign", {"经", "京"}, true}, {"xiogn", {"熊", "兄"}, true},   {"shuen", {"顺"}, true},
      {"jiou", {"就", "酒"}, true}, {"guei", {"贵", "鬼"}, true},    {"qv", {"去", "区"}, false},
      {"jv", {"据", "局"}, true},   {"niihao", {"你好"}, true},      {"zhogguo", {"中国"}, true},
      {"jignguo", {"经过"}, true},  {"lawa'jign", {"啦挖井"}, true},
  };
  for (const Row& r : rows) {
    std::vector<std::string> on = typed(r.input, true);
    std::vector<std::string> off = typed(r.input, false);
    for (const char* w : r.onPage) {
      EXPECT_LT(rankIn(on, w), kPage) << r.input << " " << w;
      if (r.slipOnly) {
        EXPECT_GE(rankIn(off, w), kPage) << r.input << " " << w << " without typo";
      }
    }
  }
}

// A reading of all the letters as typed always leads: where they read as syllables (ji|ou,
// xi|ou) every word reading them all, completions too, stays in front of the slip's words;
// letters without a slip give the same list with typo on as off.
TEST_F(TypoReading, SpelledReadingAlwaysLeads) {
  struct Row {
    const char* input;
    std::vector<const char*> spelled;  // words reading all the letters as typed
    const char* meant;
  };
  const Row rows[] = {
      {"jiou", {"奇偶", "奇偶性"}, "就"},
      {"xiou", {"西欧", "西欧各国", "西欧国家"}, "修"},
  };
  for (const Row& r : rows) {
    std::vector<std::string> on = typed(r.input, true);
    std::vector<std::string> off = typed(r.input, false);
    ASSERT_FALSE(on.empty()) << r.input;
    EXPECT_EQ(on.front(), off.front()) << r.input;
    size_t meant = rankIn(on, r.meant);
    EXPECT_NE(meant, SIZE_MAX) << r.input << " " << r.meant;
    for (const char* w : r.spelled) EXPECT_LT(rankIn(on, w), meant) << r.input << " " << w;
  }
  for (const char* input : {"nihao", "zhongguoren", "xian", "jingnian", "xuesheg", "lv"})
    EXPECT_EQ(typed(input, true), typed(input, false)) << input;
}

// Choosing the slip's word types it and ends the composition, and it is learned under the
// reading it has.
TEST_F(TypoReading, ChoosingTheMeantWordCommitsTheWholeSlip) {
  std::vector<std::string> words = typed("jignguo", true);
  size_t at = rankIn(words, "经过");
  ASSERT_LT(at, words.size());
  EXPECT_EQ(eng->commit(at), "经过");
  EXPECT_TRUE(eng->raw().empty());
}

}  // namespace
}  // namespace kavri
