// The Traditional-script conversion: OpenCC's phrase-first results on the shipped tables,
// and the reader's own rules (pieces, the chain, damaged files) on small hand-made ones.
#include "core/script/script_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace kavri {
namespace {

using test::scriptTableFile;
using test::ScriptTableMap;

// Small tables that show each rule: 发 alone is 發, but 头发 is a phrase (頭髮); 软件 is
// 軟件 until Taiwan's phrases make it 軟體; 为 is 爲, which Taiwan writes 為.
std::vector<ScriptTableMap> smallTables() {
  return {
      {{"头发", "頭髮"}, {"发现", "發現"}, {"头发现", "X"}, {"软件", "軟件"}},  // stPhrases
      {{"头", "頭"}, {"发", "發"}, {"软", "軟"}, {"件", "件"}, {"为", "爲"}, {"户", "戶"}},
      {{"軟件", "軟體"}, {"體發", "不該"}},  // twPhrases
      {{"爲", "為"}},                        // twVariants
      {{"戶", "户"}},                        // hkVariants
  };
}

TEST(ScriptConvertTest, PhrasesFirstThenCharactersThenTheRegionsChain) {
  ScriptConverter conv;
  std::string why;
  ASSERT_TRUE(conv.loadBytes(scriptTableFile(smallTables()), why)) << why;
  EXPECT_TRUE(conv.verifyChecksum());
  struct Case {
    const char* in;
    OutputScript script;
    const char* out;
  };
  const Case cases[] = {
      {"头发", OutputScript::traditional, "頭髮"},
      {"发头", OutputScript::traditional, "發頭"},  // no phrase: character by character
      {"头发现", OutputScript::traditional, "X"},   // the longest phrase wins
      {"为头发", OutputScript::traditional, "爲頭髮"},
      {"为头发", OutputScript::tw, "為頭髮"},
      {"软件", OutputScript::tw, "軟體"},
      {"软件", OutputScript::traditional, "軟件"},
      {"软件", OutputScript::hk, "軟件"},
      {"户", OutputScript::hk, "户"},
      {"户", OutputScript::tw, "戶"},
      // Taiwan's phrases apply within one piece: 軟體|發 come from two, so 體發 stays.
      {"软件发", OutputScript::tw, "軟體發"},
      {"a头b", OutputScript::traditional, "a頭b"},
      {"头发", OutputScript::simplified, "头发"},
      {"", OutputScript::traditional, ""},
      {"\xFF头", OutputScript::traditional, "\xFF頭"},  // a malformed byte passes as it is
  };
  for (const Case& c : cases)
    EXPECT_EQ(conv.convert(c.in, c.script), c.out)
        << c.in << " in script " << static_cast<int>(c.script);
}

TEST(ScriptConvertTest, DamagedFilesAreRefusedAndLeaveTextAsItIs) {
  const std::string good = scriptTableFile(smallTables());
  auto withU32 = [&](size_t at, uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"", "not a script table file"},
      {"KVRLM\0\0\0" + good.substr(8), "not a script table file"},
      {withU32(8, 2), "unknown version"},
      {withU32(12, 4), "unexpected number of tables"},
      {good.substr(0, good.size() - 8), "size does not match its counts"},
      {withU32(16, 1000), "size does not match its counts"},
      {withU32(48 + 4, 1000), "a table runs past the records"},
  };
  for (const Case& c : cases) {
    ScriptConverter conv;
    std::string why;
    EXPECT_FALSE(conv.loadBytes(c.bytes, why));
    EXPECT_EQ(why, c.why);
    EXPECT_TRUE(conv.empty());
    EXPECT_EQ(conv.convert("头发", OutputScript::traditional), "头发");
  }
  // A record pointing past the strings reads as an empty key: the checksum tells, and the
  // conversion stays in bounds.
  std::string bent = good;
  const uint32_t far = 1u << 30;
  std::memcpy(bent.data() + 48 + 5 * 16, &far, 4);
  ScriptConverter conv;
  std::string why;
  ASSERT_TRUE(conv.loadBytes(bent, why)) << why;
  EXPECT_FALSE(conv.verifyChecksum());
  EXPECT_EQ(conv.convert("发现", OutputScript::traditional), "發现");  // its record is lost
  EXPECT_EQ(conv.convert("头发", OutputScript::traditional), "頭髮");
}

TEST(ScriptData, ShippedTablesConvertByPhraseAsOpenccDoes) {
  ScriptConverter conv;
  std::string why;
  ASSERT_TRUE(conv.load(std::string(KAVRI_DATA_DIR) + "/" + kScriptFileName, why)) << why;
  EXPECT_TRUE(conv.verifyChecksum());
  // Each of these goes wrong character by character (头发 would be 頭發, 干燥 幹燥, 皇后
  // 皇後); the expected texts are what OpenCC 1.1.6's s2t, s2twp and s2hk write.
  struct Case {
    const char* in;
    const char* traditional;
    const char* tw;
    const char* hk;
  };
  const Case cases[] = {
      {"头发", "頭髮", "頭髮", "頭髮"},
      {"发现", "發現", "發現", "發現"},
      {"干燥", "乾燥", "乾燥", "乾燥"},
      {"皇后", "皇后", "皇后", "皇后"},
      {"软件", "軟件", "軟體", "軟件"},
      {"理发店", "理髮店", "理髮店", "理髮店"},
      {"面条", "麪條", "麵條", "麪條"},
      {"我们在后面", "我們在後面", "我們在後面", "我們在後面"},
      {"一干二净", "一乾二淨", "一乾二淨", "一乾二淨"},
      {"计算机里的内存", "計算機裏的內存", "計算機裡的記憶體", "計算機裏的內存"},
      {"户口", "戶口", "戶口", "户口"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conv.convert(c.in, OutputScript::traditional), c.traditional) << c.in;
    EXPECT_EQ(conv.convert(c.in, OutputScript::tw), c.tw) << c.in;
    EXPECT_EQ(conv.convert(c.in, OutputScript::hk), c.hk) << c.in;
  }
}

}  // namespace
}  // namespace kavri
