// settings.ini as the user, an older or a newer version, or a broken editor leaves it.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::readFile;
using test::TempDir;

Settings parsed(std::string_view text) {
  Settings s;
  s.parse(text);
  return s;
}

TEST(SettingsFileTest, HostileFiles) {
  Settings dark;
  dark.theme = ColorTheme::dark;
  Settings five;
  five.pageSize = 5;
  Settings all;
  all.flatRising = false;
  all.pageSize = 7;
  all.layout = CandLayoutKind::vertical;
  all.fontSize = CandFontSize::large;
  all.theme = ColorTheme::light;
  all.shiftKey = ShiftKeyChoice::right;
  all.chinesePunct = false;
  all.scheme = PinyinScheme::xiaohe;
  all.script = OutputScript::tw;
  all.typo = false;
  all.predict = true;
  Settings kept;
  kept.keptLines = {"candidate_font=Noto Sans", " nasal=0", "x=1=2"};
  struct Case {
    const char* text;
    Settings want;
  };
  const Case cases[] = {
      {"", Settings{}},
      {"flat_rising=0\nnasal=1\npage_size=7\nlayout=vertical\nfont_size=large\ntheme=light\n"
       "shift_key=right\nchinese_punct=0\nscheme=xiaohe\nscript=tw\ntypo=0\npredict=1\n",
       all},
      // Out of range or misspelt: the default, not the nearest value nor the earlier line.
      {"page_size=5\npage_size=4\n", Settings{}},
      {"page_size=10\npage_size=\npage_size= 7\npage_size=09\n", Settings{}},
      {"theme=dark\ntheme=Dark\n", Settings{}},
      {"layout=diagonal\nfont_size=huge\nshift_key=both \nchinese_punct=yes\n", Settings{}},
      {"scheme=shuangpin\nscript=Traditional\ntypo=yes\npredict=2\n", Settings{}},
      {"theme=light\r\ntheme=dark\r\n", dark},
      {"page_size =5\r\n", five},
      // Keys another version wrote stay, in their order; a key that only looks like a known
      // one (a blank before it) is one of them.
      {"candidate_font=Noto Sans\r\r\n nasal=0\nno equals sign\n=9\nx=1=2", kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Settings s = parsed(c.text);
    EXPECT_EQ(s, c.want);
    // Whatever was read is written so that reading it again gives the same record.
    EXPECT_EQ(parsed(s.text()), s);
  }
}

TEST(SettingsFileTest, Utf16FileIsRead) {
  const std::string utf8 = "page_size=6\r\nlayout=vertical\r\nlabel=设置\r\n";
  for (bool bigEndian : {false, true}) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : utf16FromUtf8(utf8)) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      bytes += bigEndian ? hi : lo;
      bytes += bigEndian ? lo : hi;
    }
    TempDir dir;
    Settings s;
    ASSERT_TRUE(s.load(dir.write("settings.ini", bytes)));
    EXPECT_EQ(s.pageSize, 6);
    EXPECT_EQ(s.layout, CandLayoutKind::vertical);
    EXPECT_EQ(s.keptLines, std::vector<std::string>{"label=设置"});
  }
}

// A key the user wrote stays in the file, also at its default and also when it was misspelt
// (it is written back as what it means).
TEST(SettingsFileTest, KeysTheFileNamedStay) {
  const Settings s = parsed("page_size=9\ntheme=system\nchinese_punct=yes\n");
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(s.text(), "flat_rising=1\nnasal=1\npage_size=9\ntheme=system\nchinese_punct=1\n");
  EXPECT_EQ(parsed(s.text()).text(), s.text());
}

TEST(SettingsFileTest, OnlyWhatDiffersFromTheDefaultsIsWritten) {
  Settings s;
  s.pageSize = 5;
  s.shiftKey = ShiftKeyChoice::off;
  s.keptLines = {"future=1"};
  EXPECT_EQ(s.text(), "flat_rising=1\nnasal=1\npage_size=5\nshift_key=off\nfuture=1\n");
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  ASSERT_TRUE(s.save(path));
  EXPECT_EQ(readFile(path), s.text());
}

}  // namespace
}  // namespace kavri
