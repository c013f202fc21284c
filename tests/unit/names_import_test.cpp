// Importing a names list from the window: file decoding, the size limit, lines and the
// status line of a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf.h"
#include "front/names_import.h"
#include "front/names_layout.h"
#include "front/names_texts.h"

namespace kavri {
namespace {

// Stands in for the system's GBK conversion: records that it was asked.
struct FakeGbk {
  std::string seen;
  CodePageDecoder decoder() {
    return [this](std::string_view bytes) {
      seen = std::string(bytes);
      return std::string("GBK:") + std::string(bytes.size(), '.');
    };
  }
};

TEST(DecodeNamesFile, ByteOrderMarksUtf8AndGbkFallback) {
  FakeGbk gbk;
  EXPECT_EQ(decodeNamesFile("\xEF\xBB\xBF张三\n", gbk.decoder()), "张三\n");
  // UTF-16LE "张三" (U+5F20 U+4E09) with a stray odd byte at the end.
  EXPECT_EQ(decodeNamesFile(std::string("\xFF\xFE\x20\x5F\x09\x4E\x0A", 7), gbk.decoder()), "张三");
  EXPECT_EQ(decodeNamesFile("李四\r\n王五", gbk.decoder()), "李四\r\n王五");
  EXPECT_EQ(decodeNamesFile("plain ascii", gbk.decoder()), "plain ascii");
  EXPECT_TRUE(gbk.seen.empty());
  // "张三" in GBK: D5 C5 C8 FD is no UTF-8.
  const std::string gbkBytes = "\xD5\xC5\xC8\xFD";
  EXPECT_EQ(decodeNamesFile(gbkBytes, gbk.decoder()), "GBK:....");
  EXPECT_EQ(gbk.seen, gbkBytes);
}

TEST(LooksLikeUtf8, LeadBytesNeedTheirContinuations) {
  struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"张三 abc", true},
      {"\xF0\x9F\x98\x80", true},       // four bytes
      {"\xE5\xBC", false},              // cut short at the end of the file
      {"\xE5\x41\xA0", false},          // a continuation missing
      {"\x80", false},                  // a continuation byte cannot lead
      {"\xF8\x80\x80\x80\x80", false},  // no 5-byte sequences
      {"\xC8\xFD\xCA\xAE", false},      // GBK 三十: C8 leads two bytes, FD is no continuation
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(NamesFileSize, EmptyUnknownAndTooLargeAreRefused) {
  EXPECT_EQ(namesFileSizeProblem(std::nullopt), "文件为空");
  EXPECT_EQ(namesFileSizeProblem(0), "文件为空");
  EXPECT_EQ(namesFileSizeProblem(1), std::nullopt);
  EXPECT_EQ(namesFileSizeProblem(kMaxNamesFileBytes), std::nullopt);
  const auto tooLarge = namesFileSizeProblem(kMaxNamesFileBytes + 1);
  ASSERT_TRUE(tooLarge);
  EXPECT_NE(tooLarge->find("16 MB"), std::string::npos);
}

TEST(ImportReportStatus, CountsThenTheHintAndOnASecondLineTheFirstTwoFailures) {
  Engine::ImportResult r;
  r.total = 10;
  r.done = 5;
  r.skipped = 1;
  r.notNames = 4;
  EXPECT_EQ(importReportStatus(kNamesSourceText, r),
            "读取 10 行：成功 5，已存在跳过 1，非名称跳过 4，失败 0");
  EXPECT_FALSE(importFoundNoName(r));
  r.messages = {"第 2 行「甲」：a"};
  EXPECT_EQ(importReportStatus(kNamesSourceClipboard, r),
            "从剪贴板读取 10 行：成功 5，已存在跳过 1，非名称跳过 4，失败 1\n"
            "【点击这里看全部失败明细】第 2 行「甲」：a");
  r.messages = {"第 2 行「甲」：a", "第 5 行「乙」：b", "第 9 行「丙」：c"};
  EXPECT_EQ(importReportStatus(kNamesSourceText, r),
            "读取 10 行：成功 5，已存在跳过 1，非名称跳过 4，失败 3\n"
            "【点击这里看全部失败明细】第 2 行「甲」：a；第 5 行「乙」：b …");
  Engine::ImportResult comments;
  comments.total = comments.notNames = 3;
  EXPECT_TRUE(importFoundNoName(comments));
}

// A width in the window's font: ideographs and full-width marks one em, the rest half.
int fakeWidth(std::wstring_view text, unsigned dpi) {
  int w = 0;
  for (wchar_t c : text) w += scaleForDpi(c < 0x2E80 ? 8 : 14, dpi);
  return w;
}

TEST(FitStatusLines, EachLineIsCutWithAnEllipsis) {
  auto measure = [](std::wstring_view t) { return static_cast<int>(t.size()) * 10; };
  EXPECT_EQ(fitStatusLines(L"abc\ndefgh", 50, measure), L"abc\ndefgh");
  EXPECT_EQ(fitStatusLines(L"abcdefg\nxy", 50, measure), L"abcd…\nxy");
  EXPECT_EQ(fitStatusLines(utf16FromUtf8("\U0002C317\U0002C317\U0002C317"), 30, measure),
            utf16FromUtf8("\U0002C317…"))
      << "a surrogate pair is never split";
  EXPECT_EQ(fitStatusLines(L"", 50, measure), L"");
}

// The counts of a large import and the click hint fit the status lines of the window at its
// own size at 96 and 144 DPI; only the failures after the hint may be cut.
TEST(FitStatusLines, TheHintFitsAt96And144Dpi) {
  Engine::ImportResult r;
  r.total = 12000;
  r.done = 10000;
  r.skipped = 1000;
  r.notNames = 500;
  r.messages.assign(500, "第 11999 行「欧阳娜娜」：未收录的字：娜");
  const std::wstring status = utf16FromUtf8(importReportStatus(kNamesSourceClipboard, r));
  for (unsigned dpi : {96u, 144u}) {
    const int clientW = scaleForDpi(kNamesWindowW - 16, dpi);
    const int clientH = scaleForDpi(kNamesWindowH - 39, dpi);
    int width = 0;
    for (const ControlRect& c : namesLayout(clientW, clientH, dpi))
      if (c.id == kNamesStatusId) width = c.w;
    const std::wstring shown =
        fitStatusLines(status, width, [dpi](std::wstring_view t) { return fakeWidth(t, dpi); });
    const size_t second = shown.find(L'\n') + 1;
    EXPECT_EQ(shown.substr(0, second), status.substr(0, second)) << "the counts, whole, at " << dpi;
    EXPECT_EQ(shown.compare(second, 13, L"【点击这里看全部失败明细】"), 0) << dpi;
    EXPECT_TRUE(shown.ends_with(L"…")) << dpi;
  }
}

TEST(JoinErrorLines, AllOrSelectedWithCrLf) {
  const std::vector<std::string> lines = {"一", "二", "三"};
  EXPECT_EQ(joinErrorLines(lines), "一\r\n二\r\n三");
  EXPECT_EQ(joinErrorLines({}), "");
  EXPECT_EQ(joinErrorLines(lines, {0, 2, 7, -1}), "一\r\n三");
  EXPECT_EQ(joinErrorLines(lines, {}), "");
  // A separator follows only text: an empty first line adds none.
  EXPECT_EQ(joinErrorLines({"", "二"}), "二");
}

TEST(DemoImportErrors, ThreeLinesInTheImportFormat) {
  const auto lines = demoImportErrors();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("第 390 行「"));
  EXPECT_NE(lines[0].find("」：未收录的字："), std::string::npos);
  EXPECT_TRUE(lines[1].starts_with("第 954 行「"));
  EXPECT_EQ(lines[2], "第 1201 行「测试条目」：拼音音节不合法：ce si");
}

TEST(NamesTexts, QuestionsAndStatusesCarryTheirNumbers) {
  EXPECT_EQ(namesDeleteQuestion("张三", 1), "删除「张三」？");
  EXPECT_EQ(namesDeleteQuestion("张三", 4), "删除选中的 4 条名单？");
  EXPECT_EQ(namesDeletedStatus(2), "已删除 2 条（Shift / Ctrl 可多选，Ctrl+A 全选）");
  Engine::ImportResult r;
  r.total = 5;
  r.done = 2;
  r.skipped = 1;
  EXPECT_EQ(namesReannotateStatus(r), "重算完成：共 5 条，修正 2 条，失败 1 条");
  EXPECT_TRUE(namesClearQuestion(-1, 7).starts_with("清空「全部」类别共 7 条名单？"));
  EXPECT_EQ(namesClearedStatus(1, 3), "已清空 机构名 3 条，可重新导入");
  EXPECT_EQ(namesClearEmptyStatus(0), "当前类别（人名）没有名单");
}

}  // namespace
}  // namespace kavri
