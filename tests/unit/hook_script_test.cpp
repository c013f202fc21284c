// Traditional output through the input session: the window and the application get the
// script of the setting, the engine and what it learns keep the Simplified words.
#include <gtest/gtest.h>

#include <fstream>

#include "hook_fake.h"
#include "script_fixture.h"

namespace kavri::test {
namespace {

class ScriptSessionTest : public TypingTest {
 protected:
  void SetUp() override {
    TypingTest::SetUp();
    std::ofstream(tables.file(kScriptFileName), std::ios::binary) << scriptTableFile({
        {{"我们", "我們"}, {"中国", "中國"}, {"中国人", "中國人"}},  // phrases
        {{"们", "們"}, {"国", "國"}, {"时", "時"}, {"实", "實"}},    // characters
        {{"中國人", "中華人"}},                                      // Taiwan's phrases
        {},                                                          // Taiwan's variants
        {{"們", "门"}},                                              // Hong Kong's variants
    });
    std::string why;
    ASSERT_TRUE(kb.session.loadScript(tables.str(), why)) << why;
  }

  std::string shownLabels() const {
    std::string out;
    for (const WideText& l : kb.fe.shown.layout.labels) out += utf8FromUnits(l) + "|";
    return out;
  }

  TempDir tables;
};

TEST_F(ScriptSessionTest, ShownAndTypedInTheScriptWhileTheEngineLearnsSimplified) {
  eng.settings().script = OutputScript::traditional;
  kb.type("women");
  EXPECT_EQ(shownLabels(), "1 我們|2 我|");
  kb.type(" ");
  EXPECT_EQ(kb.fe.appText, "我們");
  ASSERT_TRUE(eng.persistUserData());
  EXPECT_NE(readFile(userDir.file("user_dict.txt")).find("我们\two men"), std::string::npos);

  // The setting takes effect with the next key, in the middle of a composition too.
  kb.type("women");
  eng.settings().script = OutputScript::simplified;
  kb.type("{Back}n");
  EXPECT_EQ(shownLabels(), "1 我们|2 我|");
  eng.settings().script = OutputScript::hk;
  kb.type("{Back}n");
  EXPECT_EQ(shownLabels(), "1 我门|2 我|");
  kb.type("{Enter}");
  EXPECT_EQ(kb.fe.appText, "我們women") << "Enter types the letters as they are";
}

TEST_F(ScriptSessionTest, EditModeConvertsAroundTheReplacedPart) {
  eng.settings().script = OutputScript::tw;
  kb.type("zhongguoren{Up}");
  ASSERT_TRUE(eng.editMode());
  // The fixed part converts apart from the part under correction, so the brackets hold
  // the replaced characters alone (Taiwan's 中華人 spans both and is left for the commit).
  EXPECT_EQ(utf8FromUnits(kb.fe.shown.topRow), "[中]國人   已改好 →");
  EXPECT_EQ(shownLabels(), "1 [中]|");
  kb.type("{Enter}");
  EXPECT_EQ(kb.fe.appText, "中華人") << "the sentence as a whole takes Taiwan's phrases";
}

TEST_F(ScriptSessionTest, NextWordsAreShownAndTypedInTheScript) {
  NextWordTable table;
  std::string why;
  ASSERT_TRUE(table.loadBytes(nextWordTableBytes({{"我们", {"中国", "时"}}}), why)) << why;
  eng.setNextWords(std::move(table));
  eng.settings().predict = true;
  eng.settings().script = OutputScript::traditional;
  kb.type("women ");
  EXPECT_EQ(shownLabels(), "1 中國|2 時|");
  kb.type("1");
  EXPECT_EQ(kb.fe.appText, "我們中國");
}

}  // namespace
}  // namespace kavri::test
