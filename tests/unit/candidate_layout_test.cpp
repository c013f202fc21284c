/*
 * Checks the candidate window's content, size, painting and mouse handling as plain data, without
 * opening a window or loading a font. A CandView describes the input state, rebuildLayout turns it
 * into a Layout of top row, labels and page numbers, and measure, paintPlan and topRowText work
 * from the two together. Text widths come from a fixed-width measurer, so the expected pixels can
 * be worked out by hand. Many tests change one view step by step, and the layout follows only when
 * rebuildLayout is called again.
 */
#include "front/candidate_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

// Fixed-width text: 10 px per unit in the candidate font, 7 px in the top-row font.
class FixedMeasurer : public TextMeasurer {
 public:
  // A label such as "1 词0" has 4 units and so measures 40 px, the figure behind the candidate-row
  // sums in the tests below.
  int textWidth(const WideText& text, CandFont font) const override {
    return static_cast<int>(text.size()) * (font == CandFont::candidate ? 10 : 7);
  }
};

// The words are numbered from 0 so that a label shows which list entry it came from. Up to ten
// candidates all words have two units; from 词10 on they are one unit longer.
std::vector<Candidate> makeCandidates(int n) {
  std::vector<Candidate> out;
  for (int i = 0; i < n; ++i) {
    Candidate c;
    c.word = "词" + std::to_string(i);
    out.push_back(c);
  }
  return out;
}

// The view keeps the address of the list, not a copy, so the list must outlive the view, and later
// changes to it show through.
CandView composing(const std::vector<Candidate>& cands, std::string_view raw = "ni") {
  CandView v;
  v.raw = raw;
  v.candidates = &cands;
  return v;
}

// The page count is the candidate count divided by nine, rounded up, and at least 1 for an empty
// list. A page out of range goes to the nearest valid one: with 10 candidates page 7 becomes 1 and
// page -2 becomes 0. With 134 candidates the last page starts at index 126 and holds 8.
TEST(CandidateLayout, PagesOfNineWithClampedPage) {
  struct Case {
    int count;
    int page;
    int wantPageCount;
    int wantPage;
    size_t wantLabels;
  };
  const Case cases[] = {
      {0, 3, 1, 0, 0},  {1, 0, 1, 0, 1},   {9, 0, 1, 0, 9},  {10, 0, 2, 0, 9},     {10, 1, 2, 1, 1},
      {10, 7, 2, 1, 1}, {10, -2, 2, 0, 9}, {27, 2, 3, 2, 9}, {134, 14, 15, 14, 8},
  };
  for (const Case& c : cases) {
    const auto cands = makeCandidates(c.count);
    Layout layout;
    // The page is both input and output: the wanted page is set before the rebuild, which replaces
    // it with the clamped one.
    layout.page = c.page;
    rebuildLayout(layout, composing(cands));
    SCOPED_TRACE(testing::Message() << "count=" << c.count << " page=" << c.page);
    EXPECT_EQ(layout.pageCount, c.wantPageCount);
    EXPECT_EQ(layout.page, c.wantPage);
    ASSERT_EQ(layout.labels.size(), c.wantLabels);
    EXPECT_EQ(layout.learnedFlags.size(), c.wantLabels);
    if (c.wantLabels > 0) {
      // Digits restart at 1 on every page; the text is that of list index page*9.
      EXPECT_EQ(layout.labels[0], L"1 " + utf16FromUtf8(cands[c.wantPage * 9].word));
      EXPECT_EQ(layout.labels.back()[0], static_cast<wchar_t>(L'0' + c.wantLabels));
    }
  }
}

TEST(CandidateLayout, TopRowPerMode) {
  const auto cands = makeCandidates(2);
  CandView v = composing(cands, "nihao");
  Layout layout;
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.pinyinLine, L"nihao");

  v.raw = "";
  v.strokeMode = true;
  v.strokeKeys = "hsp";
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.pinyinLine, L"笔画 hsp");

  // Stroke mode is still on here, so this also checks that symbol mode takes precedence over it in
  // the top row.
  v.symbolMode = true;
  v.symbolInput = "jt";
  v.symbolCount = 11;
  v.symbolItem = [](int i) { return std::string(i == 0 ? "→ jiantou" : "←"); };
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.pinyinLine, L"符号 ijt");
  EXPECT_EQ(layout.pageCount, 2);  // symbol hits are paged, not the engine's candidates
  EXPECT_EQ(layout.labels[0], L"1 → jiantou");
}

// The bracketed part is what remains of the word once the prefix and suffix are cut off, and the
// suffix is not shown. A prefix of more than four units keeps only its last four behind an
// ellipsis: 一二三四五 becomes …二三四五.
TEST(CandidateLayout, EditModeLabelsShowHeadAndReplacedPartOnly) {
  struct Case {
    const char* prefix;
    const char* suffix;
    const char* word;
    const wchar_t* want;
  };
  const Case cases[] = {
      {"我们", "好", "我们你好", L"1 我们[你]"},                 // short head shown whole
      {"一二三四", "", "一二三四五", L"1 一二三四[五]"},         // 4 units: still whole
      {"一二三四五", "六", "一二三四五X六", L"1 …二三四五[X]"},  // 5 units: shortened
      {"我们", "好", "我们好", L"1 我们好"},                     // nothing replaced: whole word
      {"", "", "中", L"1 [中]"},
  };
  for (const Case& c : cases) {
    std::vector<Candidate> cands(1);
    cands[0].word = c.word;
    CandView v = composing(cands);
    v.editMode = true;
    v.editPrefix = c.prefix;
    v.editSuffix = c.suffix;
    Layout layout;
    rebuildLayout(layout, v);
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_EQ(layout.labels[0], c.want) << c.word;
  }
}

// Unlike the labels, the top row in edit mode includes the suffix. The layout is built once, yet
// the expected text follows later changes to the flags and the first candidate, so topRowText has
// to read these from the view at each call.
TEST(CandidateLayout, EditModeTopRow) {
  std::vector<Candidate> cands(1);
  cands[0].word = "我们你好";
  CandView v = composing(cands, "nihao");
  v.editMode = true;
  v.editPrefix = "我们";
  v.editSuffix = "好";
  Layout layout;
  rebuildLayout(layout, v);
  EXPECT_EQ(topRowText(layout, v), L"我们[你]好");
  v.editSame = true;
  EXPECT_EQ(topRowText(layout, v), L"我们[你]好   已改好 →");
  v.editSame = false;

  cands[0].word = "我们好";  // not longer than prefix + suffix
  EXPECT_EQ(topRowText(layout, v), L"我们[?]好");
  // With no candidate at all the placeholder is the same as for a word too short to hold a
  // replacement. The view's pointer stays valid because it refers to the vector, not to its
  // elements.
  cands.clear();
  EXPECT_EQ(topRowText(layout, v), L"我们[?]好");
  v.editMode = false;
  EXPECT_EQ(topRowText(layout, v), L"nihao");
}

TEST(CandidateLayout, ModeHintTexts) {
  const auto cands = makeCandidates(12);
  struct Case {
    const char* name;
    CandView view;
    const wchar_t* want;
  };
  CandView base = composing(cands);
  CandView del = base, sym = base, stroke = base, radKey = base, rad = base, both = base;
  del.deleteMode = true;
  sym.symbolMode = true;
  stroke.strokeMode = true;
  // With a radical key set the hint names the key and the number of candidates, here the 12 made
  // above; without one it lists sample keys instead.
  radKey.radicalFilter = true;
  radKey.radicalKey = 'w';
  rad.radicalFilter = true;
  both.deleteMode = true;
  both.strokeMode = true;
  const Case cases[] = {
      {"none", base, L""},
      {"delete", del, L"    ✕ 删除模式：按数字删除学习词，Esc 取消"},
      {"symbol", sym, L"    符号模式：名称拼音/首拼，数字选中，+/= 翻页，Esc 退出"},
      {"stroke", stroke, L"    h横 s竖 p撇 n捺 z折，Esc 退出"},
      {"radical key", radKey, L"    部首「w」筛选：12 条（Tab/Esc 退出）"},
      {"radical", rad, L"    部首首字母筛选：w王 y月 c艹 s水…  （Tab/Esc 退出）"},
      {"first row wins", both, L"    ✕ 删除模式：按数字删除学习词，Esc 取消"},
  };
  for (const Case& c : cases) EXPECT_EQ(modeHint(c.view), c.want) << c.name;
}

TEST(CandidateLayout, MeasureTakesWidestRow) {
  const FixedMeasurer tm;
  const CandMetrics m = CandMetrics::forDpi(96);
  // Five units of the top-row font at 7 px plus 16 px give 51, the box width that the painting
  // test passes in.
  const int pageBoxW = 5 * 7 + 16;

  // Empty list: only the top row and the minimum width.
  std::vector<Candidate> none;
  Layout layout;
  rebuildLayout(layout, composing(none, "zzz"));
  CandSize s = measure(layout, L"", m, tm);
  // The three letters need only 21 px plus margins, so the minimum width applies. The height
  // counts both rows even though there are no candidates.
  EXPECT_EQ(s.width, 120);
  EXPECT_EQ(s.height, 8 + 2 * 34);
  EXPECT_EQ(s.pageBoxW, pageBoxW);

  // Nine labels of 4 units each: 2*8 + 9*(40 + 14).
  const auto nine = makeCandidates(9);
  rebuildLayout(layout, composing(nine));
  EXPECT_EQ(measure(layout, L"", m, tm).width, 16 + 9 * 54);

  // A long top row with a hint and a page box wins over the candidate row.
  const auto ten = makeCandidates(10);
  const std::string raw(80, 'a');
  rebuildLayout(layout, composing(ten, raw));
  const WideText hint = L"hint";
  // The sum is 560 + 16 + 36 + 51 = 663 px, more than the 502 px of nine labels. The tenth
  // candidate matters: it makes a second page, and with it the page box.
  EXPECT_EQ(measure(layout, hint, m, tm).width, 80 * 7 + 16 + (4 * 7 + 8) + pageBoxW);
}

// 144 dpi is one and a half times 96, so a 34 px line becomes 51 and a 14 px gap 21. A dpi of 0
// falls back to 96.
TEST(CandidateLayout, MetricsScaleWithDpi) {
  const CandMetrics m = CandMetrics::forDpi(144);
  EXPECT_EQ(m.pad, 12);
  EXPECT_EQ(m.lineH, 51);
  EXPECT_EQ(m.gap, 21);
  EXPECT_EQ(m.minW, 180);
  EXPECT_EQ(m.fontPx(), 26);  // 25.5 rounds away from zero like MulDiv
  EXPECT_EQ(m.fontPyPx(), 20);
  EXPECT_EQ(CandMetrics::forDpi(0).dpi, 96);
}

// Halves round away from zero on both sides: 17*144/96 is 25.5 and gives 26, the negative gives
// -26, while 6.25 gives 6. A zero divisor returns -1 instead of dividing.
TEST(CandidateLayout, MulDivRoundsLikeWindows) {
  struct Case {
    int a, b, c, want;
  };
  const Case cases[] = {{8, 96, 96, 8},  {17, 144, 96, 26}, {-17, 144, 96, -26},
                        {3, 1, 2, 2},    {-3, 1, 2, -2},    {1, 1, 3, 0},
                        {5, 120, 96, 6}, {1, 1, 0, -1},     {40000, 40000, 40000, 40000}};
  for (const Case& c : cases)
    EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(CandidateLayout, PaintColoursAndOrder) {
  const FixedMeasurer tm;
  const CandMetrics m = CandMetrics::forDpi(96);
  auto cands = makeCandidates(12);
  cands[2].learned = true;
  CandView v = composing(cands);
  Layout layout;
  rebuildLayout(layout, v);
  const auto items = paintPlan(layout, v, m, tm, 600, 51);
  // Top row, page box, nine labels (no hint outside the special modes).
  ASSERT_EQ(items.size(), 1u + 1u + 9u);
  EXPECT_EQ(items[0].color, kColTopRow);
  EXPECT_EQ(items[0].x, 8);
  EXPECT_EQ(items[0].y, 4);
  EXPECT_TRUE(items[1].boxed);
  EXPECT_EQ(items[1].text, L"1/2");
  // The box sits flush with the right edge of the 600 px client area, from 549 on.
  EXPECT_EQ(items[1].left, 600 - 51);
  EXPECT_EQ(items[1].bottom, 30);
  EXPECT_EQ(items[2].color, kColFirst);
  EXPECT_EQ(items[3].color, kColOther);
  EXPECT_EQ(items[4].color, kColLearned);
  EXPECT_EQ(items[2].y, 30);
  EXPECT_EQ(items[3].x, items[2].x + 40 + 14);

  // A learned first candidate is orange, not blue; a hint follows the top row in red.
  cands[0].learned = true;
  v.deleteMode = true;
  rebuildLayout(layout, v);
  const auto del = paintPlan(layout, v, m, tm, 600, 51);
  // The hint takes index 1, which moves the page box to 2 and the first label to 3. The size is
  // asserted first because the lines below index up to 3.
  ASSERT_GE(del.size(), 4u);
  EXPECT_EQ(del[1].color, kColHint);
  // The hint starts after the 8 px margin, the 14 px of "ni" and a 4 px space, at 26.
  EXPECT_EQ(del[1].x, 8 + 2 * 7 + 4);
  EXPECT_EQ(del[3].color, kColLearned);

  // One page: no page box.
  const auto few = makeCandidates(3);
  CandView one = composing(few);
  rebuildLayout(layout, one);
  for (const PaintItem& it : paintPlan(layout, one, m, tm, 300, 51)) EXPECT_FALSE(it.boxed);
}

// The result is the new page, or -1 when nothing would change: a single page, a delta of 0, or a
// full circle such as 2 steps on 2 pages. Going back from page 0 must land on the last page; a
// plain C++ remainder would leave -1 there, which means no turn.
TEST(CandidateLayout, TurnPageWrapsAround) {
  struct Case {
    int pageCount, page, delta, want;
  };
  const Case cases[] = {
      {1, 0, 1, -1}, {1, 0, -1, -1}, {3, 0, 0, -1}, {3, 0, 1, 1},
      {3, 2, 1, 0},  {3, 0, -1, 2},  {2, 1, -1, 0}, {2, 0, 2, -1},
  };
  for (const Case& c : cases) {
    Layout layout;
    layout.pageCount = c.pageCount;
    layout.page = c.page;
    EXPECT_EQ(turnedPage(layout, c.delta), c.want)
        << c.pageCount << " pages, page " << c.page << " delta " << c.delta;
  }
}

// In the top row only the right half of the page box, x above 270, goes forward; the other points
// tried there go back. The candidate row, from y 34 on, goes forward, and with a single page no
// click does anything.
TEST(CandidateLayout, ClicksOnlyTurnPages) {
  // Client 300 wide, page box 60 wide (240..300), rows split at LINE_H 34.
  struct Case {
    int pageCount, x, y, want;
  };
  const Case cases[] = {
      {2, 290, 10, 1},  {2, 271, 10, 1},  {2, 270, 10, -1}, {2, 250, 10, -1},
      {2, 240, 10, -1}, {2, 100, 10, -1}, {2, 100, 33, -1}, {2, 100, 34, 1},
      {2, 100, 60, 1},  {1, 290, 10, 0},  {1, 100, 60, 0},
  };
  for (const Case& c : cases) {
    Layout layout;
    layout.pageCount = c.pageCount;
    EXPECT_EQ(clickPageDelta(layout, c.x, c.y, 300, 60, 34), c.want) << c.x << "," << c.y;
  }
  // A positive delta, the wheel turned away from the user, goes back a page. Only the sign counts,
  // so two notches in one message (-240) still turn one page.
  EXPECT_EQ(wheelPageDelta(120), -1);
  EXPECT_EQ(wheelPageDelta(-240), 1);
  EXPECT_EQ(wheelPageDelta(0), 0);
}

// The default view is already in Chinese mode, so typed text alone is enough. Stroke mode wants
// the window even before the first stroke key, and leaving Chinese mode hides it despite the text.
TEST(CandidateLayout, WindowWantedOnlyInChineseModeWithSomethingToShow) {
  CandView v;
  EXPECT_FALSE(v.wantsWindow());
  v.raw = "a";
  EXPECT_TRUE(v.wantsWindow());
  v.chineseMode = false;
  EXPECT_FALSE(v.wantsWindow());
  v.chineseMode = true;
  v.raw = "";
  v.strokeMode = true;
  EXPECT_TRUE(v.wantsWindow());
}

}  // namespace
}  // namespace kavri
