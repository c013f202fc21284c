/*
 * Turns a CandView into the texts, colours, sizes and positions of a two-row candidate window, and
 * works out page turns and click targets. rebuildLayout fills a Layout with the labels of one
 * page; measure sizes the window from those labels, and paintPlan places the same labels, so both
 * must advance by the same widths and gaps. snapshotOf bundles layout, top row and hint so that
 * painting needs no view. The page box width comes out of measure and has to be handed on to
 * paintPlan and clickPageDelta. Nothing is kept between calls: the current page lives in the
 * caller's Layout.
 */
#include "front/candidate_layout.h"

#include <algorithm>
#include <cstdlib>

namespace kavri {

namespace {

// An end before the start gives an empty text instead of a count that wraps round. The start must
// not lie past the end of t, or substr throws.
WideText utf16Sub(const WideText& t, size_t from, size_t to) {
  return t.substr(from, to > from ? to - from : 0);
}

// Colour of label i of the page: learned words are orange wherever they stand.
uint32_t labelColor(const Layout& layout, size_t i) {
  const bool learned = i < layout.learnedFlags.size() && layout.learnedFlags[i] != 0;
  if (learned) return kColLearned;
  // Index 0 is the first label of whichever page is shown, not only the first candidate of the
  // list.
  return i == 0 ? kColFirst : kColOther;
}

}  // namespace

int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long num = static_cast<long long>(a) * b;
  const long long den = c;
  const bool negative = (num < 0) != (den < 0);
  // Half the divisor is added to the magnitude and the sign put back afterwards, so both signs
  // round away from zero: -3 * 1 / 2 gives (3 + 1) / 2 = 2, returned as -2.
  const long long q = (std::llabs(num) + std::llabs(den) / 2) / std::llabs(den);
  return static_cast<int>(negative ? -q : q);
}

CandMetrics CandMetrics::forDpi(int dpi) {
  CandMetrics m;
  // Must be set before the sizes below, because scale() reads it. At 144 DPI the pad of 8 becomes
  // 12 and the line height of 34 becomes 51.
  m.dpi = dpi == 0 ? 96 : dpi;
  m.pad = m.scale(8);
  m.lineH = m.scale(34);
  m.gap = m.scale(14);
  m.minW = m.scale(120);
  return m;
}

// Labels and learned flags are pushed in pairs, so one index serves both. Symbol mode is tested
// before stroke mode, as in modeHint, so that line and hint agree.
void rebuildLayout(Layout& layout, const CandView& view) {
  if (view.symbolMode) {
    layout.pinyinLine = L"符号 i" + utf16FromUtf8(view.symbolInput);
  } else if (view.strokeMode) {
    layout.pinyinLine = L"笔画 " + utf16FromUtf8(view.strokeKeys);
  } else {
    layout.pinyinLine = utf16FromUtf8(view.raw);
  }
  layout.labels.clear();
  layout.learnedFlags.clear();

  const int count = view.itemCount();
  // An empty list still counts as one page; going on would clamp the page between 0 and -1, which
  // std::clamp does not allow.
  if (count <= 0) {
    layout.pageCount = 1;
    layout.page = 0;
    return;
  }
  // Rounds up: 20 entries make (20 + 8) / 9 = 3 pages, and page 2 then holds entries 18 and 19.
  layout.pageCount = (count + kPageSize - 1) / kPageSize;
  layout.page = std::clamp(layout.page, 0, layout.pageCount - 1);
  const int first = layout.page * kPageSize;
  const int end = std::min(first + kPageSize, count);

  // The lengths are counted in UTF-16 units because the candidate is cut after conversion; UTF-8
  // byte counts would cut it in the wrong place.
  const size_t prefixLen = view.editMode ? utf16FromUtf8(view.editPrefix).size() : 0;
  const size_t suffixLen = view.editMode ? utf16FromUtf8(view.editSuffix).size() : 0;

  for (int i = first; i < end; ++i) {
    WideText label;
    // Numbering starts again at 1 on each page, and a page size of 9 keeps it to one digit.
    label.push_back(static_cast<wchar_t>(L'1' + (i - first)));
    label.push_back(L' ');
    uint8_t learned = 0;
    if (view.symbolMode) {
      if (view.symbolItem) label += utf16FromUtf8(view.symbolItem(i));
    } else {
      // The pointer cannot be null here: outside symbol mode a null list counts as 0 entries and
      // has returned above.
      const Candidate& c = (*view.candidates)[static_cast<size_t>(i)];
      const WideText t = utf16FromUtf8(c.word);
      if (view.editMode && prefixLen + suffixLen < t.size()) {
        // Only the replaced part matters; a long head is shortened to its last 4 units.
        WideText head = t.substr(0, prefixLen);
        if (head.size() > 4) head = L"…" + head.substr(head.size() - 4);
        label += head + L"[" + utf16Sub(t, prefixLen, t.size() - suffixLen) + L"]";
      } else {
        label += t;
      }
      learned = c.learned ? 1 : 0;
    }
    layout.labels.push_back(std::move(label));
    layout.learnedFlags.push_back(learned);
  }
}

WideText modeHint(const CandView& view) {
  if (view.deleteMode) return L"    ✕ 删除模式：按数字删除学习词，Esc 取消";
  if (view.symbolMode) return L"    符号模式：名称拼音/首拼，数字选中，+/= 翻页，Esc 退出";
  if (view.strokeMode) return L"    h横 s竖 p撇 n捺 z折，Esc 退出";
  if (view.radicalFilter && view.radicalKey != 0) {
    WideText hint = L"    部首「";
    // The cast through unsigned char keeps a negative char from being sign-extended into a
    // different code unit.
    hint.push_back(static_cast<wchar_t>(static_cast<unsigned char>(view.radicalKey)));
    hint += L"」筛选：";
    for (const char ch : std::to_string(view.itemCount())) hint.push_back(static_cast<wchar_t>(ch));
    hint += L" 条（Tab/Esc 退出）";
    return hint;
  }
  if (view.radicalFilter) return L"    部首首字母筛选：w王 y月 c艹 s水…  （Tab/Esc 退出）";
  return {};
}

CandSize measure(const Layout& layout, const WideText& hint, const CandMetrics& m,
                 const TextMeasurer& tm) {
  CandSize size;
  int rowA = 2 * m.pad;
  for (const WideText& label : layout.labels)
    rowA += tm.textWidth(label, CandFont::candidate) + m.gap;

  // Measured from a fixed sample, so the box keeps its width while pages turn; the row makes room
  // for it only when there are several pages.
  size.pageBoxW = tm.textWidth(L"99/99", CandFont::pinyin) + m.scale(16);

  int rowB = tm.textWidth(layout.pinyinLine, CandFont::pinyin) + 2 * m.pad;
  if (!hint.empty()) rowB += tm.textWidth(hint, CandFont::pinyin) + m.scale(8);
  if (layout.pageCount > 1) rowB += size.pageBoxW;

  size.width = std::max({m.minW, rowA, rowB});
  size.height = m.pad + 2 * m.lineH;
  return size;
}

WideText topRowText(const Layout& layout, const CandView& view) {
  if (!view.editMode) return layout.pinyinLine;
  const size_t prefixLen = utf16FromUtf8(view.editPrefix).size();
  const size_t suffixLen = utf16FromUtf8(view.editSuffix).size();
  WideText middle = L"?";
  if (view.candidateCount() > 0) {
    const WideText t = utf16FromUtf8((*view.candidates)[0].word);
    // The first test protects the unsigned subtraction in the second. If prefix and suffix leave
    // nothing between them, the question mark stays.
    if (t.size() >= suffixLen && prefixLen < t.size() - suffixLen) {
      middle = utf16Sub(t, prefixLen, t.size() - suffixLen);
    }
  }
  WideText row =
      utf16FromUtf8(view.editPrefix) + L"[" + middle + L"]" + utf16FromUtf8(view.editSuffix);
  if (view.editSame) row += L"   已改好 →";
  return row;
}

CandSnapshot snapshotOf(const CandView& view, int page) {
  CandSnapshot snap;
  // Set before rebuildLayout, which clamps it and picks the labels by it.
  snap.layout.page = page;
  rebuildLayout(snap.layout, view);
  snap.topRow = topRowText(snap.layout, view);
  snap.hint = modeHint(view);
  snap.editMode = view.editMode;
  return snap;
}

std::vector<PaintItem> paintPlan(const Layout& layout, const CandView& view, const CandMetrics& m,
                                 const TextMeasurer& tm, int clientRight, int pageBoxW) {
  CandSnapshot snap;
  snap.layout = layout;
  snap.topRow = topRowText(layout, view);
  snap.hint = modeHint(view);
  snap.editMode = view.editMode;
  return paintPlan(snap, m, tm, clientRight, pageBoxW);
}

std::vector<PaintItem> paintPlan(const CandSnapshot& snap, const CandMetrics& m,
                                 const TextMeasurer& tm, int clientRight, int pageBoxW) {
  const Layout& layout = snap.layout;
  std::vector<PaintItem> items;
  PaintItem top;
  top.text = snap.topRow;
  top.font = CandFont::pinyin;
  top.color = snap.editMode ? kColTopRowEdit : kColTopRow;
  top.x = m.pad;
  top.y = m.scale(4);
  const WideText& hint = snap.hint;
  const int topWidth = hint.empty() ? 0 : tm.textWidth(top.text, CandFont::pinyin);
  items.push_back(top);

  if (!hint.empty()) {
    PaintItem h;
    h.text = hint;
    h.font = CandFont::pinyin;
    h.color = kColHint;
    h.x = m.pad + topWidth + m.scale(4);
    h.y = m.scale(4);
    items.push_back(h);
  }

  if (layout.pageCount > 1) {
    PaintItem box;
    box.text = std::to_wstring(layout.page + 1) + L"/" + std::to_wstring(layout.pageCount);
    box.font = CandFont::candidate;
    box.color = kColPageBox;
    box.boxed = true;
    box.left = clientRight - pageBoxW;
    box.top = m.scale(2);
    box.right = clientRight;
    box.bottom = m.lineH - m.scale(4);
    items.push_back(box);
  }

  int x = m.pad;
  const int y = m.lineH - m.scale(4);
  for (size_t i = 0; i < layout.labels.size(); ++i) {
    PaintItem c;
    c.text = layout.labels[i];
    c.font = CandFont::candidate;
    c.color = labelColor(layout, i);
    c.x = x;
    c.y = y;
    items.push_back(c);
    // The same step as in measure, so the labels end where the width was reckoned.
    x += tm.textWidth(layout.labels[i], CandFont::candidate) + m.gap;
  }
  return items;
}

int turnedPage(const Layout& layout, int delta) {
  if (delta == 0 || layout.pageCount <= 1) return -1;
  // Overshooting either end lands on the opposite end: with 3 pages, -1 from page 0 gives 2 and +1
  // from page 2 gives 0.
  int next = layout.page + delta;
  if (next < 0) next = layout.pageCount - 1;
  if (next >= layout.pageCount) next = 0;
  return next == layout.page ? -1 : next;
}

int clickPageDelta(const Layout& layout, int x, int y, int clientRight, int pageBoxW, int lineH) {
  if (layout.pageCount <= 1) return 0;
  // The height is not looked at here, so the strip under the page box turns pages too: its right
  // half forward, its left half back. Elsewhere the top row goes back and the lower row forward.
  if (x > clientRight - pageBoxW) return x > clientRight - pageBoxW / 2 ? 1 : -1;
  return y < lineH ? -1 : 1;
}

}  // namespace kavri
