/*
 * Checks how the candidate window is paged, worded, measured, painted and clicked, without a
 * window or real fonts. A test fills a CandView, rebuildLayout turns it into the labels and page
 * numbers of a Layout, and measure, paintPlan, turnedPage and clickPageDelta work from that
 * Layout. Text widths come from a fake measurer with fixed widths, so the expected pixels can be
 * worked out by hand. When the view has a CandFit, pages also depend on the screen width; without
 * one they go by the page size alone. A Layout keeps its page between rebuilds, so tests that
 * reuse one set the page themselves where it matters.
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
  // The width counts units of the wide string, so a surrogate pair measures 20 px in the candidate
  // font.
  int textWidth(const WideText& text, CandFont font) const override {
    return static_cast<int>(text.size()) * (font == CandFont::candidate ? 10 : 7);
  }
};

// Words are 词0, 词1 and so on. With its number, "1 词0" is 4 units or 40 px, but from index 10 a
// word is one unit longer, which the fitting tests depend on.
std::vector<Candidate> makeCandidates(int n) {
  std::vector<Candidate> out;
  for (int i = 0; i < n; ++i) {
    Candidate c;
    c.word = "词" + std::to_string(i);
    out.push_back(c);
  }
  return out;
}

// The view points at the caller's list, so the list must outlive it, and later changes to the list
// show through the view.
CandView composing(const std::vector<Candidate>& cands, std::string_view raw = "ni") {
  CandView v;
  v.raw = raw;
  v.candidates = &cands;
  return v;
}

TEST(CandidateLayout, PagesOfNineWithClampedPage) {
  struct Case {
    int count;
    int page;
    int wantPageCount;
    int wantPage;
    size_t wantLabels;
  };
  // For example, 134 candidates are 14 full pages and 8 more, so page 14 of 15 has 8 labels. Page
  // 7 of 10 candidates is pulled back to 1 and page -2 up to 0. An empty list still counts as one
  // page, with no labels.
  const Case cases[] = {
      {0, 3, 1, 0, 0},  {1, 0, 1, 0, 1},   {9, 0, 1, 0, 9},  {10, 0, 2, 0, 9},     {10, 1, 2, 1, 1},
      {10, 7, 2, 1, 1}, {10, -2, 2, 0, 9}, {27, 2, 3, 2, 9}, {134, 14, 15, 14, 8},
  };
  for (const Case& c : cases) {
    const auto cands = makeCandidates(c.count);
    Layout layout;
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
      // The last label's digit equals the number of labels, as in "8 " on a page of eight. One
      // character is enough because a page never passes nine here.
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

  // Stroke mode is left on, so this also checks that symbol mode wins when both are set.
  v.symbolMode = true;
  v.symbolInput = "jt";
  // Eleven hits make two pages of nine, while the two candidates would make one, so the page count
  // shows which list was used.
  v.symbolCount = 11;
  v.symbolItem = [](int i) { return std::string(i == 0 ? "→ jiantou" : "←"); };
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.pinyinLine, L"符号 ijt");
  EXPECT_EQ(layout.pageCount, 2);  // symbol hits are paged, not the engine's candidates
  EXPECT_EQ(layout.labels[0], L"1 → jiantou");
}

TEST(CandidateLayout, EditModeLabelsShowHeadAndReplacedPartOnly) {
  struct Case {
    const char* prefix;
    const char* suffix;
    const char* word;
    const wchar_t* want;
  };
  // The part in brackets is the word without the prefix and suffix: 我们你好 less 我们 and 好 leaves 你. A
  // prefix of five units is cut to an ellipsis and its last four.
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
  // topRowText reads this flag from the view at the call, so the layout is not rebuilt in between.
  v.editSame = true;
  EXPECT_EQ(topRowText(layout, v), L"我们[你]好   已改好 →");
  v.editSame = false;

  // Three units less a prefix of two and a suffix of one leave nothing to put in the brackets, so
  // a question mark stands there.
  cands[0].word = "我们好";  // not longer than prefix + suffix
  EXPECT_EQ(topRowText(layout, v), L"我们[?]好");
  // The view still points at this vector, so it now sees an empty list, which must give the
  // question mark too.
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
  // Each copy switches on one mode, except both, which sets two to show which hint is preferred.
  // The count of 12 in the radical hint is the size of the candidate list.
  CandView del = base, sym = base, stroke = base, radKey = base, rad = base, both = base;
  del.deleteMode = true;
  sym.symbolMode = true;
  stroke.strokeMode = true;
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
  // Five units of the top-row font and 16 px of padding. The same width is reported for an empty
  // list, although it is not added to the window's width there.
  const int pageBoxW = 5 * 7 + 16;

  // Empty list: only the top row and the minimum width.
  std::vector<Candidate> none;
  Layout layout;
  rebuildLayout(layout, composing(none, "zzz"));
  CandSize s = measure(layout, L"", m, tm);
  // The top row needs just 3*7 + 16 = 37 px, so the minimum width decides.
  EXPECT_EQ(s.width, 120);
  EXPECT_EQ(s.height, 30 + 23 + 6) << "candidate row, its text, a small margin: no empty band";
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
  // That is 560 + 16 + 36 + 51 = 663 px, against 502 for the row of nine labels. The 36 is the
  // hint's 28 px and a gap of 8.
  EXPECT_EQ(measure(layout, hint, m, tm).width, 80 * 7 + 16 + (4 * 7 + 8) + pageBoxW);
}

// The window's fonts and a screen of a given width, as the Win32 glue hands them over.
class FixedFit : public CandFit {
 public:
  explicit FixedFit(int width, int dpi = 96) : width_(width), m_(CandMetrics::forDpi(dpi)) {}
  // The reference is to a member, so the FixedFit must live as long as a view that points to it is
  // in use.
  const TextMeasurer& measurer() const override { return tm_; }
  CandMetrics metrics() const override { return m_; }
  int availableWidth() const override { return width_; }

 private:
  FixedMeasurer tm_;
  int width_;
  CandMetrics m_;
};

std::vector<Candidate> wordsOf(std::initializer_list<std::string> words) {
  std::vector<Candidate> out;
  for (const std::string& w : words) {
    Candidate c;
    c.word = w;
    out.push_back(c);
  }
  return out;
}

// True if a cut left half a surrogate pair: a low unit without its high one, or a high unit that
// no low one follows.
bool splitsAPair(const WideText& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const bool high = t[i] >= 0xD800 && t[i] <= 0xDBFF;
    const bool low = t[i] >= 0xDC00 && t[i] <= 0xDFFF;
    if (low) return true;
    if (high && (i + 1 >= t.size() || t[i + 1] < 0xDC00 || t[i + 1] > 0xDFFF)) return true;
    // Skips the low half of a whole pair, so that a low unit met at the top of the loop is known
    // to be alone.
    if (high) ++i;
  }
  return false;
}

// Labels of 4 units are 40 + 14 px; a 192 px screen leaves 176 px of row for four.
TEST(CandidateFit, PagesHoldWhatFitsAndTheNextPageStartsAfterIt) {
  const auto cands = makeCandidates(12);
  // The padding of 16 px and four labels of 54 px, so four short labels fit exactly with nothing
  // to spare.
  const FixedFit fit(16 + 4 * 54);
  CandView v = composing(cands);
  v.fit = &fit;
  struct Case {
    int page, wantPage, wantFirst, wantShown, wantPageCount;
  };
  // Eight left after page 0 count as one full page until reached; 词10 is a unit wider, so
  // page 2 holds only three and the count grows.
  const Case cases[] = {
      {0, 0, 0, 4, 2},  {1, 1, 4, 4, 3},          {2, 2, 8, 3, 4},
      {5, 3, 11, 1, 4}, {kLastPage, 3, 11, 1, 4}, {-1, 0, 0, 4, 2},
  };
  for (const Case& c : cases) {
    Layout layout;
    layout.page = c.page;
    rebuildLayout(layout, v);
    SCOPED_TRACE(testing::Message() << "page " << c.page);
    EXPECT_EQ(layout.page, c.wantPage);
    EXPECT_EQ(layout.first, c.wantFirst);
    ASSERT_EQ(layout.labels.size(), static_cast<size_t>(c.wantShown));
    EXPECT_EQ(layout.labels[0],
              L"1 " + utf16FromUtf8(cands[static_cast<size_t>(c.wantFirst)].word));
    EXPECT_EQ(layout.pageCount, c.wantPageCount);
    // On page 2 the count of four is already right, but it stays an estimate until the end of the
    // list has been reached.
    EXPECT_EQ(layout.countExact, c.wantPage == 3);
    // Back past the first page goes to the real last one, known or not.
    if (c.wantPage == 0) {
      EXPECT_EQ(turnedPage(layout, -1), kLastPage);
    } else if (c.wantPage == 3) {
      EXPECT_EQ(turnedPage(layout, -1), 2);
      // The count is exact here, so a step forward wraps to the start.
      EXPECT_EQ(turnedPage(layout, +1), 0);
    }
  }
  // A wide screen keeps pages of nine.
  const FixedFit wide(1280);
  v.fit = &wide;
  Layout layout;
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.labels.size(), 9u);
  EXPECT_EQ(layout.pageCount, 2);
}

TEST(CandidateFit, LongCandidatesLoseTheirMiddle) {
  const std::string head(30, 'h');
  const std::string tail(30, 't');
  const auto cands = wordsOf({head + tail, "ab", std::string(100, 'x')});
  const FixedFit fit(600);  // row 584 px; a label at most 2/3 of it less a gap: 375 px
  CandView v = composing(cands);
  v.fit = &fit;
  Layout layout;
  rebuildLayout(layout, v);
  ASSERT_EQ(layout.labels.size(), 2u) << "the third no longer fits beside the first";
  const WideText& first = layout.labels[0];
  EXPECT_LE(static_cast<int>(first.size()) * 10, 375);
  // The number and space, 17 letters, the ellipsis and 17 letters make 37 units or 370 px; one
  // unit more would be 380 and pass the 375 allowed.
  EXPECT_EQ(first, L"1 " + WideText(17, L'h') + L"…" + WideText(17, L't'));
  EXPECT_EQ(layout.labels[1], L"2 ab");
  layout.page = 1;
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.first, 2);
  ASSERT_EQ(layout.labels.size(), 1u);
  // The third word opens the second page, so it is numbered 1 again, and its start survives the
  // cut.
  EXPECT_EQ(layout.labels[0].substr(0, 5), L"1 xxx");

  // Characters beyond the BMP are kept or dropped whole.
  const FixedMeasurer tm;
  WideText clefs;
  for (int i = 0; i < 40; ++i) clefs += L"\xD834\xDD1E";
  // These widths hold 2, 5, 20 and 21 units, and the ellipsis takes one. What remains is sometimes
  // odd, where a cut by units alone would split a pair.
  for (int width : {25, 55, 205, 215}) {
    const WideText cut = elideMiddle(clefs, CandFont::candidate, width, tm);
    EXPECT_LE(tm.textWidth(cut, CandFont::candidate), width);
    EXPECT_FALSE(splitsAPair(cut)) << width;
    const WideText left = elideLeft(clefs, CandFont::candidate, width, tm);
    EXPECT_LE(tm.textWidth(left, CandFont::candidate), width);
    EXPECT_FALSE(splitsAPair(left)) << width;
  }
  // Five units are exactly 50 px, so a text that just fits is returned unchanged.
  EXPECT_EQ(elideMiddle(L"short", CandFont::candidate, 50, tm), L"short");
}

// The composition at its 200-letter cap, the hint and the page box share one row.
TEST(CandidateFit, TopRowLosesItsStartAndTheWindowStaysInside) {
  const auto cands = makeCandidates(20);
  std::string raw;
  // Forty groups of five letters make the 200 that the next line confirms.
  for (int i = 0; i < 40; ++i) raw += "jintian"[i % 7] + std::string("abcd");
  ASSERT_EQ(raw.size(), 200u);
  for (int dpi : {96, 144}) {
    const FixedFit fit(1280, dpi);
    const CandMetrics m = fit.metrics();
    CandView v = composing(cands, raw);
    v.fit = &fit;
    // Delete mode adds a hint to the row. The letters alone are 1400 px at 7 px each, so they must
    // give way to it and to the page box.
    v.deleteMode = true;
    const CandSnapshot snap = snapshotOf(v, 0);
    SCOPED_TRACE(testing::Message() << "dpi " << dpi);
    ASSERT_EQ(snap.topRow.substr(0, 1), L"…");
    const WideText wholeRow = utf16FromUtf8(raw);
    // Leaves out the ellipsis and compares the rest with as many units from the end of the full
    // composition.
    EXPECT_EQ(wholeRow.substr(wholeRow.size() - (snap.topRow.size() - 1)), snap.topRow.substr(1))
        << "the end of the composition stays";
    const CandSize size = measure(snap, m, fit.measurer(), 1280);
    EXPECT_LE(size.width, 1280);
    // Adds up the row from the left: padding, composition, hint, the scaled 8 px gap and the page
    // box.
    const int topRight = m.pad + fit.measurer().textWidth(snap.topRow, CandFont::pinyin) +
                         fit.measurer().textWidth(snap.hint, CandFont::pinyin) + m.scale(8) +
                         size.pageBoxW;
    EXPECT_LE(topRight, 1280 - m.pad) << "hint and page box still drawn inside";
    // Without a limit the same snapshot is as wide as its texts.
    EXPECT_EQ(measure(snapshotOf(composing(cands, raw), 0), m, fit.measurer(), 0).width,
              200 * 7 + 2 * m.pad + size.pageBoxW);
  }
}

TEST(CandidateLayout, MetricsScaleWithDpi) {
  const CandMetrics m = CandMetrics::forDpi(144);
  // 144 dpi is one and a half times 96, so 8, 34, 14 and 120 px become 12, 51, 21 and 180.
  EXPECT_EQ(m.pad, 12);
  EXPECT_EQ(m.lineH, 51);
  EXPECT_EQ(m.gap, 21);
  EXPECT_EQ(m.minW, 180);
  EXPECT_EQ(m.fontPx(), 26);  // 25.5 rounds away from zero like MulDiv
  EXPECT_EQ(m.fontPyPx(), 20);
  // A dpi of 0 falls back to 96.
  EXPECT_EQ(CandMetrics::forDpi(0).dpi, 96);
}

TEST(CandidateLayout, MulDivRoundsLikeWindows) {
  struct Case {
    int a, b, c, want;
  };
  // Halves round away from zero: 17*144/96 is 25.5 and gives 26, and the negative gives -26. A
  // third rounds down to 0, and a divisor of 0 gives -1.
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
  // The client is 600 px wide and the page box 51. The checks below go by index, so the order of
  // the items matters as well as their contents.
  const auto items = paintPlan(layout, v, m, tm, 600, 51);
  // Top row, page box, nine labels (no hint outside the special modes).
  ASSERT_EQ(items.size(), 1u + 1u + 9u);
  EXPECT_EQ(items[0].color, kColTopRow);
  EXPECT_EQ(items[0].x, 8);
  EXPECT_EQ(items[0].y, 4);
  EXPECT_TRUE(items[1].boxed);
  EXPECT_EQ(items[1].text, L"1/2");
  EXPECT_EQ(items[1].left, 600 - 51);
  EXPECT_EQ(items[1].bottom, 30);
  EXPECT_EQ(items[2].color, kColFirst);
  EXPECT_EQ(items[3].color, kColOther);
  EXPECT_EQ(items[4].color, kColLearned);
  EXPECT_EQ(items[2].y, 30);
  // The second label starts after the first one's 40 px and the gap of 14.
  EXPECT_EQ(items[3].x, items[2].x + 40 + 14);

  // A learned first candidate is orange, not blue; a hint follows the top row in red.
  cands[0].learned = true;
  v.deleteMode = true;
  rebuildLayout(layout, v);
  const auto del = paintPlan(layout, v, m, tm, 600, 51);
  ASSERT_GE(del.size(), 4u);
  EXPECT_EQ(del[1].color, kColHint);
  // The hint starts after the padding of 8, the two letters of "ni" at 7 px each and 4 px of
  // space.
  EXPECT_EQ(del[1].x, 8 + 2 * 7 + 4);
  // The hint moved the page box to index 2, so the first label is now item 3.
  EXPECT_EQ(del[3].color, kColLearned);

  // One page: no page box.
  const auto few = makeCandidates(3);
  CandView one = composing(few);
  rebuildLayout(layout, one);
  for (const PaintItem& it : paintPlan(layout, one, m, tm, 300, 51)) EXPECT_FALSE(it.boxed);
}

TEST(CandidateLayout, TurnPageWrapsAround) {
  struct Case {
    int pageCount, page, delta, want;
  };
  // A result of -1 means there is no page to turn to: a single page, a delta of 0, or a wrap back
  // to the same page, as with two pages and a delta of 2.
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

TEST(CandidateLayout, ClicksOnlyTurnPages) {
  // Client 300 wide, page box 60 wide (240..300), rows split at LINE_H 34.
  struct Case {
    int pageCount, x, y, want;
  };
  // The box splits at its middle, 270: from 271 on a click goes forward, at 270 or left of it
  // back. Left of the box the top row goes back, and from y 34 down the click goes forward. With
  // one page nothing happens.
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
  // Wheel up goes back and wheel down forward, by one page whatever the distance: -240 still gives
  // 1.
  EXPECT_EQ(wheelPageDelta(120), -1);
  EXPECT_EQ(wheelPageDelta(-240), 1);
  EXPECT_EQ(wheelPageDelta(0), 0);
}

TEST(CandidateLayout, WindowWantedOnlyInChineseModeWithSomethingToShow) {
  CandView v;
  EXPECT_FALSE(v.wantsWindow());
  v.raw = "a";
  EXPECT_TRUE(v.wantsWindow());
  v.chineseMode = false;
  EXPECT_FALSE(v.wantsWindow());
  v.chineseMode = true;
  v.raw = "";
  // Stroke mode alone is enough, even before anything has been typed.
  v.strokeMode = true;
  EXPECT_TRUE(v.wantsWindow());
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// Takes the view by value, so the caller's view keeps its own settings.
CandView withSettings(CandView v, int pageSize, bool vertical) {
  v.pageSize = pageSize;
  v.vertical = vertical;
  return v;
}

TEST(CandidateLayout, PageSizeSetsWhatAPageHolds) {
  const auto cands = makeCandidates(12);
  for (int size : {5, 7, 9}) {
    Layout layout;
    layout.page = 1;
    rebuildLayout(layout, withSettings(composing(cands), size, false));
    EXPECT_EQ(layout.pageCount, (12 + size - 1) / size);
    EXPECT_EQ(layout.first, size);
    // For a size of 5 the second page starts at index 5 and holds 5 of the remaining 7; for 9 it
    // holds the last 3.
    EXPECT_EQ(layout.labels.size(), static_cast<size_t>(std::min(size, 12 - size)));
    // With the window's fonts a wide screen holds no more than the page size either.
    const FixedFit wide(4000);
    CandView fitted = withSettings(composing(cands), size, false);
    fitted.fit = &wide;
    // The layout still has page 1 from above, and the full page expected next is the first.
    layout.page = 0;
    rebuildLayout(layout, fitted);
    EXPECT_EQ(layout.labels.size(), static_cast<size_t>(size));
    EXPECT_EQ(layout.pageCount, (12 + size - 1) / size);
  }
  Layout layout;
  rebuildLayout(layout, withSettings(composing(cands), 0, false));
  EXPECT_EQ(layout.labels.size(), 9u) << "a size out of range holds nine";
}

// One candidate a row with its number under the top row: the window is as wide as the
// widest of the rows and one row taller per label.
TEST(CandidateLayout, VerticalListOneRowPerCandidate) {
  const FixedMeasurer tm;
  const CandMetrics m = CandMetrics::forDpi(96);
  const auto cands = wordsOf({"你好", "你", "拟好的一句很长的话", "泥"});
  Layout layout;
  rebuildLayout(layout, withSettings(composing(cands, "nihao"), 9, true));
  ASSERT_EQ(layout.labels.size(), 4u);
  EXPECT_EQ(layout.labels[2], L"3 拟好的一句很长的话");
  const CandSize size = measure(layout, L"", m, tm);
  // A row is 23 px of text and 6 px of space, so four rows under the 30 px top row make 146.
  const int step = 23 + 6;
  // The longest label is 2 + 9 = 11 units, and its 126 px pass the minimum width of 120.
  EXPECT_EQ(size.width, 16 + 11 * 10);
  EXPECT_EQ(size.height, 30 + 4 * step);
  // This view is built without the vertical setting, so the rows below show that paintPlan takes
  // the direction from the layout.
  const auto items = paintPlan(layout, composing(cands, "nihao"), m, tm, size.width, 0);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, L"nihao");
  for (size_t i = 0; i < 4; ++i) {
    const PaintItem& row = items[i + 1];
    EXPECT_EQ(row.text, layout.labels[i]);
    EXPECT_EQ(row.x, m.pad);
    EXPECT_EQ(row.y, 30 + static_cast<int>(i) * step);
    EXPECT_LE(row.y + 23, size.height) << "inside the window";
    EXPECT_LE(row.x + tm.textWidth(row.text, CandFont::candidate), size.width - m.pad);
  }
  EXPECT_EQ(items[1].ink, CandInk::first);
  EXPECT_EQ(items[2].ink, CandInk::other);
}

// A vertical page is not cut short by the width: a label only loses its middle when
// it alone would not fit.
TEST(CandidateFit, VerticalPagesHoldThePageSizeOnANarrowScreen) {
  const auto cands = makeCandidates(12);
  // Leaves 60 px for a row. Side by side, a single label of 54 px would fill it, so six labels
  // show that the width does not limit a vertical page.
  const FixedFit narrow(16 + 60);
  CandView v = withSettings(composing(cands), 6, true);
  v.fit = &narrow;
  Layout layout;
  rebuildLayout(layout, v);
  EXPECT_EQ(layout.labels.size(), 6u);
  EXPECT_EQ(layout.pageCount, 2);
  // With its number the first label is 32 units or 320 px, far over the 60 allowed, so it must be
  // shortened while "y" keeps its own row.
  const auto longOnes = wordsOf({std::string(30, 'x'), "y"});
  v.candidates = &longOnes;
  rebuildLayout(layout, v);
  ASSERT_EQ(layout.labels.size(), 2u);
  EXPECT_LE(FixedMeasurer().textWidth(layout.labels[0], CandFont::candidate), 60);
}

TEST(CandidateLayout, FontSizeScalesTextButNotTheFrame) {
  const CandMetrics small = CandMetrics::forDpi(96, CandFontSize::small);
  const CandMetrics normal = CandMetrics::forDpi(96, CandFontSize::normal);
  const CandMetrics large = CandMetrics::forDpi(144, CandFontSize::large);
  EXPECT_LT(small.fontPx(), normal.fontPx());
  EXPECT_EQ(normal.fontPx(), 17);
  // The rounding to 26 comes before the enlargement: 26 and a quarter is 32.5, which gives 33,
  // while 25.5 and a quarter would give 32.
  EXPECT_EQ(large.fontPx(), 33);  // 26 at 144 dpi, and a quarter more
  EXPECT_GT(large.lineH, CandMetrics::forDpi(144).lineH);
  EXPECT_EQ(large.pad, CandMetrics::forDpi(144).pad);
}

}  // namespace
}  // namespace kavri
