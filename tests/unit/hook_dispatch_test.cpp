// Key dispatch driven by typed keystrokes: what reaches the application, what stays
// composed and which input state follows.
#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "hook_fake.h"

namespace kavri::test {
namespace {

struct Scenario {
  const char* keys;
  const char* text;  // what the application shows afterwards
  const char* raw;   // the composition left pending
  const char* mode;  // see modeName()
};

// Candidates of the fixture: nihao → 你好 你 泥; ni → 你 泥; wo → 我; a → 啊;
// shi → 13 single characters, two pages (page two starts with 石);
// zhongguoren → the sentence 中国人 first, so it can enter edit mode.
const Scenario kScenarios[] = {
    // Choosing and leaving a composition.
    {"nihao ", "你好", "", "idle"},
    {"ni2", "泥", "", "idle"},
    {"ni5", "", "ni", "composing"},
    {"nihp{Back}ao ", "你好", "", "idle"},
    {"abc\n", "abc", "", "idle"},
    {"abc ", "abc", "", "idle"},
    {"ni'hao\n", "ni'hao", "", "idle"},
    {"nihao{Esc}", "", "", "idle"},
    {"nihao{Esc}wo ", "我", "", "idle"},
    // Keypad digits choose as the row digits do.
    {"nihao{Kp1}", "你好", "", "idle"},
    {"ni{Kp2}", "泥", "", "idle"},
    {"ni{Kp5}", "", "ni", "composing"},
    {"ni\t{Kp2}", "泥", "", "idle"},
    {"uszhs{Kp1}", "中", "", "idle"},
    {"ixx{Kp2}", "☆", "", "idle"},
    {"nihao{Del}{Kp1}", "", "nihao", "composing"},
    {"zhongguoren{Up}{Kp1}\n", "中国人", "", "idle"},
    // Keys that would move the caret or type into the application while the composition
    // waits do something of their own or nothing: the composition never lands elsewhere.
    {"nihao0{Kp0}{Tab}{Down}{Up}{PgDn}{PgUp}{Home}{End} ", "你好", "", "idle"},
    {"shi{PgDn}1", "石", "", "idle"},
    {"shi{PgDn}{PgDn}1", "是", "", "idle"},
    {"shi{PgUp}1", "石", "", "idle"},
    {"shi{End}1", "石", "", "idle"},
    {"shi{End}{Home}1", "是", "", "idle"},
    {"shi{End}{End}1", "石", "", "idle"},
    {"abc{Del}{Tab}", "", "abc", "composing"},
    {"ni[", "你〔", "", "idle"},
    // Keys the composition does not use pass and leave it pending.
    {"nihao{Ctrl+a}", "[Ctrl+A]", "nihao", "composing"},
    {"{Ctrl+a}", "[Ctrl+A]", "", "idle"},
    {"nihao{F5}", "[F5]", "nihao", "composing"},
    // Shift taps switch between Chinese and English; anything else is no tap.
    // A tap with letters pending types them as they stand first.
    {"nihao{Shift}abc{Shift}wo ", "nihaoabc我", "", "idle"},
    {"zhongguoren{Up}{Right}{Shift}", "zhongguoren", "", "english"},
    {"ixx{Shift}", "ixx", "", "english"},
    {"uhs{Shift}", "uhs", "", "english"},
    {"{Shift}abc{Shift}", "abc", "", "idle"},
    {"{RShift}abc.", "abc.", "", "english"},
    {"{down:LShift}{+400}{up:LShift}wo ", "我", "", "idle"},
    {"{down:LShift}{+339}{up:LShift}abc", "abc", "", "english"},
    {"{down:LShift}{up:RShift}{up:LShift}abc", "abc", "", "english"},
    {"{down:LShift}{down:Tab}{up:Tab}{up:LShift}wo ", "[Tab]我", "", "idle"},
    {"{down:Ctrl}{Shift}{up:Ctrl}wo ", "我", "", "idle"},
    // Capitals commit first and reach the application.
    {"nihao{Shift+a}", "你好A", "", "idle"},
    {"{Caps}abc{Caps}wo ", "ABC我", "", "idle"},
    // Punctuation commits what is pending; a period after a digit stays ASCII.
    {"a.", "啊。", "", "idle"},
    {"3.", "3.", "", "idle"},
    {"{Kp3}.", "3.", "", "idle"},
    {"3>", "3》", "", "idle"},
    {"3{Shift}{Shift}.", "3。", "", "idle"},
    {"nihao!", "你好！", "", "idle"},
    // Letters nothing converts are typed as letters before the mark.
    {"abc,", "abc，", "", "idle"},
    {"qqq,", "qqq，", "", "idle"},
    {"nihaov,", "你好v，", "", "idle"},
    {"nihaov{Shift+a}", "你好vA", "", "idle"},
    {"_^", "——……", "", "idle"},
    {"nihao_", "你好——", "", "idle"},
    {"wo'", "", "wo'", "composing"},
    {"wo\"", "我“", "", "idle"},
    // Quotes alternate between opening and closing marks, each kind on its own.
    {"\"a\"''", "“啊”‘’", "", "idle"},
    {"'\"'\"", "‘“’”", "", "idle"},
    // Page keys turn pages only when there are several; else they are punctuation. Comma
    // and period always commit and type their mark.
    {"wo=", "我＝", "", "idle"},
    {"wo-", "我－", "", "idle"},
    {"wo,", "我，", "", "idle"},
    {"shi=1", "石", "", "idle"},
    {"shi{KpAdd}{KpSub}1", "是", "", "idle"},
    {"shi.1", "是。1", "", "idle"},
    {"shi,1", "是，1", "", "idle"},
    {"nihao,", "你好，", "", "idle"},
    {"shi=,", "石，", "", "idle"},
    {"shi= ", "石", "", "idle"},
    {"shi{Shift+Tab}1", "石", "", "idle"},
    {"shi>", "是》", "", "idle"},
    {"wo{Shift+Tab}", "", "wo", "composing"},
    // Edit mode: Up, brackets or a quick double arrow press.
    {"zhongguoren{Up}", "", "zhongguoren", "edit"},
    {"zhongguoren[", "", "zhongguoren", "edit"},
    {"zhongguoren{Left}", "", "zhongguoren", "composing"},
    {"zhongguoren{Left}{Right}", "", "zhongguoren", "composing"},
    {"zhongguoren{Left}{+400}{Left}", "", "zhongguoren", "composing"},
    {"zhongguoren{Left}{+350}{Left}", "", "zhongguoren", "edit"},
    {"zhongguoren{Up}{Enter}", "中国人", "", "idle"},
    {"zhongguoren{Up}{Esc}", "", "zhongguoren", "composing"},
    {"zhongguoren{Up}{Esc} ", "中国人", "", "idle"},
    {"zhongguoren{Up}x", "", "zhongguorenx", "composing"},
    {"zhongguoren{Up}{Back}", "", "zhongguore", "composing"},
    {"zhongguoren{Up}{F5}{Home}", "", "zhongguoren", "edit"},
    {"nihao{Up}", "", "nihao", "composing"},
    // Alt sequences let access keys through.
    {"nihao{Alt}f", "你好f", "", "idle"},
    {"{Alt}f{+1000}o{+1000}x", "fox", "", "idle"},
    {"{Alt}{+1300}wo ", "我", "", "idle"},
    {"{Alt+f}x{+2400}y", "[Alt+F]xy", "", "idle"},
    {"{Alt+f}{+2600}wo ", "[Alt+F]我", "", "idle"},
    {"{Alt}{Left}wo ", "[Left]我", "", "idle"},
    {"nihao{Alt+f}", "[Alt+F]", "nihao", "composing"},
    // Delete mode: the next digit deletes; any other key leaves it.
    {"nihao{Del}", "", "nihao", "delete"},
    {"nihao{Del}{Esc} ", "你好", "", "idle"},
    {"nihao{Del}x", "", "nihaox", "composing"},
    {"nihao{Del}{Enter}", "nihao", "", "idle"},
    {"nihao{Del}!", "你好！", "", "idle"},
    // Symbol mode.
    {"ixx ", "★", "", "idle"},
    {"ixx2", "☆", "", "idle"},
    {"ixx9", "", "", "symbol"},
    {"ixx!", "！", "", "idle"},
    {"ixx{Esc}", "", "", "idle"},
    {"ix{Back}", "", "", "idle"},
    {"ixx{Ctrl+a}", "[Ctrl+A]", "", "idle"},
    {"ixx{Shift+a}", "A", "", "idle"},
    {"ixx0", "0", "", "idle"},
    // Stroke mode (u); a letter that is no stroke leaves it and starts pinyin.
    {"uszhs ", "中", "", "idle"},
    {"upn1", "人", "", "idle"},
    {"upn\n", "人", "", "idle"},
    {"u\n", "", "", "idle"},
    {"uszhs{Back}", "", "", "stroke"},
    {"us{Back}", "", "", "idle"},
    {"upn{Esc}", "", "", "idle"},
    {"upn!", "！", "", "idle"},
    {"ua", "", "a", "composing"},
    // Radical filter (Tab while composing): letters pick a radical, digits choose.
    {"ni\t", "", "ni", "radical"},
    {"ni\ts1", "泥", "", "idle"},
    {"ni\tr ", "你", "", "idle"},
    {"ni\ts\t ", "你", "", "idle"},
    {"ni\t{Esc}2", "泥", "", "idle"},
    {"ni\t{Back}", "", "n", "composing"},
    {"ni\t{Shift+1}", "你！", "", "idle"},
    {"ni\t{Up}", "", "ni", "composing"},
    // English mode passes every key.
    {"{Shift}ni3. ", "ni3. ", "", "english"},
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << '"' << s.keys << '"';
}

class DispatchScenario : public TypingTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(DispatchScenario, TypesAndLeaves) {
  const Scenario& s = GetParam();
  kb.type(s.keys);
  EXPECT_EQ(kb.fe.appText, s.text);
  EXPECT_EQ(eng.raw(), s.raw);
  EXPECT_EQ(modeName(), s.mode);
  EXPECT_EQ(kb.swallowedUps, 0) << "key-ups always pass";
}

INSTANTIATE_TEST_SUITE_P(Keys, DispatchScenario, ::testing::ValuesIn(kScenarios));

// The same keys under the user's settings (settings.ini lines). shi holds 是 时 事 十 市 使
// 世 式 师 石 实 史 世界: five a page makes three pages.
struct SettingsScenario {
  const char* ini;
  const char* keys;
  const char* text;
  const char* raw;
  const char* mode;
};

const SettingsScenario kSettingsScenarios[] = {
    {"page_size=5", "shi5", "市", "", "idle"},
    {"page_size=5", "shi6", "", "shi", "composing"},
    {"page_size=5", "shi{Kp9}", "", "shi", "composing"},
    {"page_size=5", "shi{PgDn}1", "使", "", "idle"},
    {"page_size=5", "shi=2", "世", "", "idle"},
    {"page_size=5", "shi=={PgUp}-1", "是", "", "idle"},
    {"page_size=5", "shi{End}1", "实", "", "idle"},
    {"page_size=5", "shi-1", "实", "", "idle"},
    {"page_size=5", "shi{End}=1", "是", "", "idle"},
    {"page_size=4", "shi{PgDn}1", "石", "", "idle"},  // out of range: nine
    {"shift_key=left", "{RShift}abc", "", "abc", "composing"},
    {"shift_key=left", "{Shift}abc", "abc", "", "english"},
    {"shift_key=right", "{Shift}abc", "", "abc", "composing"},
    {"shift_key=right", "{RShift}abc", "abc", "", "english"},
    {"shift_key=off", "{Shift}{RShift}abc", "", "abc", "composing"},
    {"shift_key=off", "nihao{Shift}", "", "nihao", "composing"},
    // Without Chinese punctuation the keys type their own marks, after what is pending.
    {"chinese_punct=0", "a.", "啊.", "", "idle"},
    {"chinese_punct=0", ",{Shift+1}{Shift+6}\\", ",!^\\", "", "idle"},
    {"chinese_punct=0", "nihao{Shift+'}", "你好\"", "", "idle"},
    {"chinese_punct=0", "nihao{Shift+6}", "你好^", "", "idle"},
    {"chinese_punct=0", "ni[", "你[", "", "idle"},
    {"chinese_punct=0", "shi=1", "石", "", "idle"},
    {"chinese_punct=0", "a{Shift}.", "a.", "", "english"},
};

void PrintTo(const SettingsScenario& s, std::ostream* os) {
  *os << s.ini << " \"" << s.keys << '"';
}

class SettingsScenarioTest : public TypingTest,
                             public ::testing::WithParamInterface<SettingsScenario> {};

TEST_P(SettingsScenarioTest, TypesAndLeaves) {
  const SettingsScenario& s = GetParam();
  eng.settings().parse(s.ini);
  kb.type(s.keys);
  EXPECT_EQ(kb.fe.appText, s.text);
  EXPECT_EQ(eng.raw(), s.raw);
  EXPECT_EQ(modeName(), s.mode);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsScenarioTest, ::testing::ValuesIn(kSettingsScenarios));

using DispatchTest = TypingTest;

TEST_F(DispatchTest, InjectedKeysPassUntouched) {
  for (uint32_t key : {uint32_t{'N'}, vk::kSpace, uint32_t{'1'}, vk::kOemPeriod})
    EXPECT_EQ(kb.injected(key), KeyAction::pass);
  EXPECT_EQ(eng.raw(), "");
  kb.type("ni");
  EXPECT_EQ(kb.injected(vk::kSpace), KeyAction::pass);
  EXPECT_EQ(eng.raw(), "ni");
  EXPECT_EQ(kb.fe.typed, WideText());
}

TEST_F(DispatchTest, ShiftTapToEnglishTypesTheLettersAndHides) {
  kb.type("nihao");
  EXPECT_TRUE(kb.fe.visible);
  kb.type("{Shift}");
  EXPECT_FALSE(kb.session.chineseMode());
  EXPECT_FALSE(kb.fe.visible);
  const std::vector<std::string> want = {"update", "update", "update",    "update",
                                         "update", "hide",   "type nihao"};
  EXPECT_EQ(kb.fe.trace, want) << "the window goes before the letters are typed";
  EXPECT_EQ(kb.fe.trayTips, 1);
  kb.type("{Shift}");
  EXPECT_TRUE(kb.session.chineseMode());
  EXPECT_EQ(kb.fe.trayTips, 2);
}

TEST_F(DispatchTest, ShiftTapInEditModeLeavesEditModeToo) {
  kb.type("zhongguoren{Up}");
  ASSERT_TRUE(eng.editMode());
  kb.type("{Shift}{Shift}wo ");
  EXPECT_EQ(kb.fe.appText, "zhongguoren我");
}

TEST_F(DispatchTest, TraySwitchLeavesCompositionAndKeysPass) {
  kb.type("nihao");
  kb.deliver(kb.session.setChineseMode(false));
  kb.type("x");
  EXPECT_EQ(kb.fe.appText, "x");
  EXPECT_EQ(eng.raw(), "nihao");
}

TEST_F(DispatchTest, AltSequenceIsLogged) {
  kb.type("{Alt}f{Left}{Alt+e}");
  const std::vector<std::string> want = {"ALTSEQ begin by alt-tap", "ALTSEQ pass vk=0x46",
                                         "ALTSEQ end by vk=0x25", "ALTSEQ begin vk=0x45"};
  EXPECT_EQ(kb.fe.logLines, want);
}

// Removing a learned word asks for a save instead of writing on the keyboard's thread.
TEST_F(DispatchTest, DeleteModeDigitForgetsTheLearnedWordAndAsksForASave) {
  kb.type("nihao ");
  const int savesBefore = kb.fe.saves;
  kb.type("nihao{Del}1");
  EXPECT_EQ(kb.fe.saves, savesBefore + 1);
  EXPECT_EQ(modeName(), "composing");
  EXPECT_FALSE(eng.candidates().front().learned);
  EXPECT_EQ(readFile(userDir.file("user_dict.txt")).find("你好\tni hao"), std::string::npos);

  kb.type("{Esc}ni{Del}1");  // 你 was never learned: nothing to save
  EXPECT_EQ(kb.fe.saves, savesBefore + 1);
}

// Every unit 10 px in the candidate font: "1 是" plus the gap takes 44 px, so a screen
// of 16 + 4 * 44 px holds four of the thirteen shi.
class NarrowScreen : public CandFit {
 public:
  class Units : public TextMeasurer {
   public:
    int textWidth(const WideText& text, CandFont) const override {
      return static_cast<int>(text.size()) * 10;
    }
  };
  const TextMeasurer& measurer() const override { return units_; }
  CandMetrics metrics() const override { return CandMetrics::forDpi(96); }
  int availableWidth() const override { return 16 + 4 * 44; }

 private:
  Units units_;
};

TEST_F(DispatchTest, DigitsAndPagesFollowWhatANarrowWindowShows) {
  const NarrowScreen screen;
  kb.session.setFit(&screen);
  kb.type("shi");
  ASSERT_EQ(kb.fe.shown.layout.labels.size(), 4u);
  const std::vector<Candidate> cands = eng.candidates();
  kb.type("5");
  EXPECT_EQ(kb.fe.appText, "") << "no fifth candidate shown, none chosen";
  kb.type("{PgDn}1");
  EXPECT_EQ(kb.fe.appText, cands[4].word) << "the second page starts after the fourth";
  kb.fe.appText.clear();
  kb.type("shi{End}");
  const Layout& last = kb.fe.shown.layout;
  EXPECT_EQ(kb.fe.page(), kb.fe.pageCount() - 1);
  EXPECT_EQ(last.first + last.labels.size(), cands.size()) << "the last page ends the list";
  const std::string lastFirst = cands[static_cast<size_t>(last.first)].word;
  kb.type("{Kp1}");
  EXPECT_EQ(kb.fe.appText, lastFirst);
  kb.fe.appText.clear();
  kb.type("shi= ");
  EXPECT_EQ(kb.fe.appText, cands[4].word) << "Space types the first shown";
}

TEST_F(DispatchTest, SymbolPageKeysTurnPages) {
  kb.type("i");
  ASSERT_EQ(modeName(), "symbol");
  const int pages = kb.fe.pageCount();
  kb.type("=");
  EXPECT_EQ(kb.fe.page(), pages > 1 ? 1 : 0);
  EXPECT_EQ(modeName(), "symbol");
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// On the shipped data the best split of these letters ends in a piece of two syllables
// (chifan), so edit mode must take the syllables of the sentence itself.
TEST(DispatchRealDataTest, EditModeReplacementTypesAndLearnsTheSentence) {
  if (!std::filesystem::exists(std::filesystem::path(KAVRI_DATA_DIR) / "dict_sys.txt"))
    GTEST_SKIP() << "data not generated";
  TempDir userDir;
  Engine eng;
  Symbols sym;
  ASSERT_TRUE(eng.init(KAVRI_DATA_DIR, userDir.str()));
  Keyboard kb(eng, sym);
  for (const char* input : {"woxiangquchifan", "womenyiqiquchifan"}) {
    kb.type(std::string(input) + "{Up}");
    ASSERT_TRUE(eng.editMode()) << input;
    const std::string sentence = eng.editText();
    const size_t qu = sentence.find("去");
    ASSERT_NE(qu, std::string::npos) << sentence;
    while (eng.editPrefix().size() < qu) kb.type("{Right}");
    size_t other = 0;
    while (other < eng.candidates().size() &&
           eng.candidates()[other].word.compare(qu, 3, "去") == 0)
      ++other;
    ASSERT_LT(other, 9u) << "a homophone of 去 on the first page";
    const std::string chosen = eng.candidates()[other].word;
    kb.type(std::to_string(other + 1));
    EXPECT_FALSE(eng.candidates().empty()) << "the next position has its alternatives";
    kb.type("\n");
    EXPECT_EQ(kb.fe.appText, chosen) << input;
    kb.fe.appText.clear();
  }
  const auto& items = eng.dict().userItems;
  const auto learned = std::find_if(items.begin(), items.end(), [](const Dictionary::Item& i) {
    return i.entry.pinyin == "wo xiang qu chi fan";
  });
  ASSERT_NE(learned, items.end()) << "learned with the syllables of the sentence";
  kb.type("woxiangquchifan");
  EXPECT_EQ(eng.candidates().front().word, learned->entry.word) << "and offered first next time";
}

}  // namespace
}  // namespace kavri::test
