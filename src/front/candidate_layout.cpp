/*
 * Turns a CandView into the texts, sizes and positions of the candidate window, and maps turns and
 * clicks to page changes. rebuildLayout picks the labels of a page, snapshotOfLayout adds the top
 * row and hint, measure sizes the window and paintPlan lists what to draw where. Nothing is kept
 * between calls except what the caller holds in a Layout or CandSnapshot. Layout::page is input
 * and result: the page asked for when rebuildLayout starts, the clamped one when it ends. Sizing,
 * shortening and painting rely on the same offsets, so a change of spacing must be made in all of
 * them.
 */
#include "front/candidate_layout.h"

#include <algorithm>
#include <cstdlib>

namespace kavri {

namespace {

// Units [from, to) of t, empty when the range is empty or reversed. substr throws when from lies
// beyond the end, so callers check their lengths first.
WideText utf16Sub(const WideText& t, size_t from, size_t to) {
  return t.substr(from, to > from ? to - from : 0);
}

// Ink of label i of the page: learned words are orange wherever they stand.
CandInk labelInk(const Layout& layout, size_t i) {
  // Flags run parallel to the labels; a label without a flag counts as not learned.
  const bool learned = i < layout.learnedFlags.size() && layout.learnedFlags[i] != 0;
  if (learned) return CandInk::learned;
  return i == 0 ? CandInk::first : CandInk::other;
}

uint32_t lightColor(CandInk ink) {
  switch (ink) {
    case CandInk::topRow:
      return kColTopRow;
    case CandInk::topRowEdit:
      return kColTopRowEdit;
    case CandInk::hint:
      return kColHint;
    case CandInk::pageBox:
      return kColPageBox;
    case CandInk::first:
      return kColFirst;
    case CandInk::learned:
      return kColLearned;
    case CandInk::other:
      break;
  }
  return kColOther;
}

int candidateTextHeight(const CandMetrics& m, const TextMeasurer& tm) {
  const int textH = tm.lineHeight(CandFont::candidate);
  // Without a known line height, a line is taken as 4/3 of the font size: 17 px gives 68/3,
  // rounded to 23.
  return textH > 0 ? textH : mulDiv(m.fontPx(), 4, 3);
}

// How far apart the rows of a vertical list are.
int rowStep(const CandMetrics& m, const TextMeasurer& tm) {
  return candidateTextHeight(m, tm) + m.scale(6);
}

// The candidate row's text reaches this far down; the window ends a small margin below it.
// A vertical list has one such row per label.
int windowHeight(const CandMetrics& m, const TextMeasurer& tm, int rows = 1) {
  // The first term is the y at which paintPlan puts the first candidate, so the two must change
  // together. At 96 DPI in the normal size with an unknown line height, one row gives 34 - 4 + 29
  // = 59, nine rows 30 + 261 = 291.
  return m.lineH - m.scale(4) + std::max(rows, 1) * rowStep(m, tm);
}

}  // namespace

int mulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The product is taken in 64 bits, so it cannot overflow before the division.
  const long long num = static_cast<long long>(a) * b;
  const long long den = c;
  const bool negative = (num < 0) != (den < 0);
  // Works on magnitudes, since integer division truncates towards zero: adding half the divisor
  // first rounds halves up, and the sign is put back afterwards. For -5 * 1 / 2 this is (5 + 1) /
  // 2 = 3, so -3.
  const long long q = (std::llabs(num) + std::llabs(den) / 2) / std::llabs(den);
  return static_cast<int>(negative ? -q : q);
}

int fontPercent(CandFontSize size) {
  switch (size) {
    case CandFontSize::small:
      return 85;
    case CandFontSize::large:
      return 125;
    case CandFontSize::normal:
      break;
  }
  return 100;
}

CandMetrics CandMetrics::forDpi(int dpi, CandFontSize size) {
  CandMetrics m;
  // dpi and fontPct have to be set before the sizes below, because scale and scaleText read them.
  // The padding and the minimum width follow the DPI alone; at 120 DPI in the large size, pad is
  // 10 while lineH goes from 34 to 43 and then to 54.
  m.dpi = dpi == 0 ? 96 : dpi;
  m.fontPct = fontPercent(size);
  m.pad = m.scale(8);
  m.lineH = m.scaleText(34);
  m.gap = m.scaleText(14);
  m.minW = m.scale(120);
  return m;
}

namespace {

bool isHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

// Where each character starts, in code units, and the end: cuts there never split a pair.
std::vector<size_t> charStarts(const WideText& t) {
  // Holds one entry more than there are characters, so entry k is also the end of the first k
  // characters. An "a", a surrogate pair and a "b" give 0, 1, 3, 4.
  std::vector<size_t> starts;
  for (size_t i = 0; i < t.size(); ++i) {
    starts.push_back(i);
    // The second unit of a pair gets no entry of its own; a high surrogate at the very end stands
    // as a character by itself.
    if (isHighSurrogate(t[i]) && i + 1 < t.size()) ++i;
  }
  starts.push_back(t.size());
  return starts;
}

// The largest k in [0, n] for which fits(k) holds, fits being monotonic; -1 when none.
template <typename Fits>
int largestFitting(int n, Fits fits) {
  // Binary search, so a long text costs only a logarithmic number of measurements. A negative n
  // leaves the range empty and gives -1.
  int lo = 0, hi = n, best = -1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (fits(mid)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

constexpr wchar_t kEllipsis[] = L"\u2026";

// The text under digit `digit` for item i of the list, before any shortening.
WideText itemText(const CandView& view, int i, size_t prefixLen, size_t suffixLen,
                  uint8_t& learned) {
  learned = 0;
  if (view.symbolMode) return view.symbolItem ? utf16FromUtf8(view.symbolItem(i)) : WideText();
  const Candidate& c = (*view.candidates)[static_cast<size_t>(i)];
  learned = c.learned ? 1 : 0;
  const WideText t = utf16FromUtf8(c.word);
  // The brackets need at least one unit between prefix and suffix. Otherwise the word is shown
  // whole, and the subtraction below cannot wrap around.
  if (!view.editMode || prefixLen + suffixLen >= t.size()) return t;
  // Only the replaced part matters; a long head is shortened to its last 4 units.
  WideText head = t.substr(0, prefixLen);
  if (head.size() > 4) head = kEllipsis + head.substr(head.size() - 4);
  return head + L"[" + utf16Sub(t, prefixLen, t.size() - suffixLen) + L"]";
}

WideText digitPrefix(int digit) {
  // Holds for a single digit only, which kPageSize of 9 guarantees.
  return {static_cast<wchar_t>(L'0' + digit), L' '};
}

WideText topRowOf(const CandView& view) {
  if (view.symbolMode) return L"符号 i" + utf16FromUtf8(view.symbolInput);
  if (view.strokeMode) return L"笔画 " + utf16FromUtf8(view.strokeKeys);
  if (view.nextWords) return L"联想 " + utf16FromUtf8(view.nextAfter) + L" →";
  return utf16FromUtf8(view.raw);
}

// Fills the page at list index `first` with at most a page's size of labels, as many as fit in
// `rowRoom` pixels (at least one, shortened to `cap`); returns how many it took.
int fillPage(Layout& layout, const CandView& view, int first, int count, const CandFit* fit,
             int rowRoom, int cap, int gap) {
  layout.labels.clear();
  layout.learnedFlags.clear();
  // Both lengths are counted in UTF-16 units, because itemText cuts the converted word with them;
  // UTF-8 byte counts would cut in the wrong place.
  const size_t prefixLen = view.editMode ? utf16FromUtf8(view.editPrefix).size() : 0;
  const size_t suffixLen = view.editMode ? utf16FromUtf8(view.editSuffix).size() : 0;
  const int end = std::min(first + view.pageLimit(), count);
  int used = 0;
  for (int i = first; i < end; ++i) {
    uint8_t learned = 0;
    const WideText prefix = digitPrefix(i - first + 1);
    const WideText text = itemText(view, i, prefixLen, suffixLen, learned);
    WideText label = prefix + text;
    if (fit) {
      const TextMeasurer& tm = fit->measurer();
      int w = tm.textWidth(label, CandFont::candidate);
      if (w > cap) {
        const int prefixW = tm.textWidth(prefix, CandFont::candidate);
        // Only the text is shortened, so the digit that selects the entry stays readable.
        label = prefix + elideMiddle(text, CandFont::candidate, cap - prefixW, tm);
        w = tm.textWidth(label, CandFont::candidate);
      }
      w += gap;
      // A vertical list gives each label a row of its own: only its length is capped.
      if (!view.vertical && !layout.labels.empty() && used + w > rowRoom) break;
      used += w;
    }
    layout.labels.push_back(std::move(label));
    layout.learnedFlags.push_back(learned);
  }
  return static_cast<int>(layout.labels.size());
}

}  // namespace

WideText elideMiddle(const WideText& text, CandFont font, int maxWidth, const TextMeasurer& tm) {
  if (tm.textWidth(text, font) <= maxWidth) return text;
  const std::vector<size_t> starts = charStarts(text);
  const int n = static_cast<int>(starts.size()) - 1;
  // Keeps k characters around the ellipsis, the odd one going to the head: k = 5 keeps 3 in front
  // and 2 behind.
  auto kept = [&](int k) {
    const int head = (k + 1) / 2;
    const int tail = k / 2;
    return text.substr(0, starts[static_cast<size_t>(head)]) + kEllipsis +
           text.substr(starts[static_cast<size_t>(n - tail)]);
  };
  // The search starts from n - 1 characters, since the whole text is already known not to fit.
  const int k =
      largestFitting(n - 1, [&](int keep) { return tm.textWidth(kept(keep), font) <= maxWidth; });
  // A result of -1 means that not even the ellipsis alone fits; it is returned by itself then.
  return kept(std::max(k, 0));
}

WideText elideLeft(const WideText& text, CandFont font, int maxWidth, const TextMeasurer& tm) {
  if (tm.textWidth(text, font) <= maxWidth) return text;
  const std::vector<size_t> starts = charStarts(text);
  const int n = static_cast<int>(starts.size()) - 1;
  // Keeps the last k characters, counted back from the end entry of starts.
  auto kept = [&](int k) { return kEllipsis + text.substr(starts[static_cast<size_t>(n - k)]); };
  const int k =
      largestFitting(n - 1, [&](int keep) { return tm.textWidth(kept(keep), font) <= maxWidth; });
  return kept(std::max(k, 0));
}

void rebuildLayout(Layout& layout, const CandView& view) {
  layout.pinyinLine = topRowOf(view);
  layout.labels.clear();
  layout.learnedFlags.clear();
  layout.first = 0;
  layout.countExact = true;
  layout.vertical = view.vertical;

  const int count = view.itemCount();
  // An empty list is still page 0 of 1, so neither the page box nor page turning comes into play.
  if (count <= 0) {
    layout.pageCount = 1;
    layout.page = 0;
    return;
  }
  // A negative page asks for the first one. Too large a page, such as kLastPage, is brought into
  // range below.
  const int want = std::max(layout.page, 0);
  const int available = view.fit ? view.fit->availableWidth() : 0;
  const CandFit* fit = available > 0 ? view.fit : nullptr;
  const int size = view.pageLimit();
  if (!fit) {
    // Rounds up: 20 entries at 9 a page give 28 / 9 = 3 pages.
    layout.pageCount = (count + size - 1) / size;
    layout.page = std::min(want, layout.pageCount - 1);
    layout.first = layout.page * size;
    fillPage(layout, view, layout.first, count, nullptr, 0, 0, 0);
    return;
  }
  // A label takes at most two thirds of the row, so a long sentence leaves room for words.
  // Pages are laid out up to the one wanted, so a key costs as many measurements as the
  // pages before it hold, whatever the length of the list; those after it count as full.
  const CandMetrics m = fit->metrics();
  const int rowRoom = available - 2 * m.pad;
  // In a horizontal list, 800 available pixels at 96 DPI leave a rowRoom of 784 and a cap of 522 -
  // 14 = 508. The gap is taken off because fillPage adds it to every label's width. The lower
  // bound keeps the cap positive on a very narrow screen.
  const int cap = view.vertical ? std::max(rowRoom, m.scale(40))
                                : std::max(rowRoom * 2 / 3 - m.gap, m.scale(40));
  int first = 0;
  int page = 0;
  int shown = fillPage(layout, view, first, count, fit, rowRoom, cap, m.gap);
  // Where a page starts depends on how many labels the earlier ones held, so there is no jumping
  // ahead. The second condition stops on the last page, which is how an oversized request is
  // clamped.
  while (page < want && first + shown < count) {
    first += shown;
    ++page;
    shown = fillPage(layout, view, first, count, fit, rowRoom, cap, m.gap);
  }
  layout.page = page;
  layout.first = first;
  const int rest = count - (first + shown);
  // With 50 entries, a size of 9 and 6 shown on page 0, the remaining 44 count as 5 pages, making
  // 6 in all. The number may rise once those pages are measured.
  layout.pageCount = page + 1 + (rest + size - 1) / size;
  layout.countExact = rest == 0;
}

WideText modeHint(const CandView& view) {
  // The order of these tests is the precedence: when several modes are on, the first match
  // supplies the hint.
  if (view.deleteMode) return L"    ✕ 删除模式：按数字删除学习词，Esc 取消";
  if (view.symbolMode) return L"    符号模式：名称拼音/首拼，数字选中，+/= 翻页，Esc 退出";
  if (view.strokeMode) return L"    h横 s竖 p撇 n捺 z折，Esc 退出";
  if (view.radicalFilter && view.radicalKey != 0) {
    WideText hint = L"    部首「";
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a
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
  for (const WideText& label : layout.labels) {
    const int w = tm.textWidth(label, CandFont::candidate);
    // Rows stacked vertically need the widest label, a horizontal row the sum of all, each
    // followed by a gap as in paintPlan.
    rowA = layout.vertical ? std::max(rowA, w + 2 * m.pad) : rowA + w + m.gap;
  }

  // Measured on a fixed sample, so the box keeps its width while the page number changes. It is
  // set even for a single page, but widens the window only when there are several.
  size.pageBoxW = tm.textWidth(L"99/99", CandFont::pinyin) + m.scale(16);

  int rowB = tm.textWidth(layout.pinyinLine, CandFont::pinyin) + 2 * m.pad;
  if (!hint.empty()) rowB += tm.textWidth(hint, CandFont::pinyin) + m.scale(8);
  if (layout.pageCount > 1) rowB += size.pageBoxW;

  size.width = std::max({m.minW, rowA, rowB});
  size.height = windowHeight(m, tm, layout.vertical ? static_cast<int>(layout.labels.size()) : 1);
  return size;
}

CandSize measure(const CandSnapshot& snap, const CandMetrics& m, const TextMeasurer& tm,
                 int maxWidth) {
  Layout drawn = snap.layout;
  // In edit mode the drawn top row differs from pinyinLine, so the width has to be taken from the
  // former.
  drawn.pinyinLine = snap.topRow;
  CandSize size = measure(drawn, snap.hint, m, tm);
  if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
  return size;
}

WideText topRowText(const Layout& layout, const CandView& view) {
  if (!view.editMode) return layout.pinyinLine;
  const size_t prefixLen = utf16FromUtf8(view.editPrefix).size();
  const size_t suffixLen = utf16FromUtf8(view.editSuffix).size();
  // Stays when there is no candidate, or when the first one is too short to have anything between
  // prefix and suffix.
  WideText middle = L"?";
  if (view.candidateCount() > 0) {
    const WideText t = utf16FromUtf8((*view.candidates)[0].word);
    // The sizes are unsigned, so the suffix is checked before it is subtracted; the other way
    // round, a short word would wrap to a huge length and pass.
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
  Layout layout;
  layout.page = page;
  rebuildLayout(layout, view);
  return snapshotOfLayout(view, layout);
}

CandSnapshot snapshotOfLayout(const CandView& view, const Layout& layout) {
  CandSnapshot snap;
  snap.layout = layout;
  snap.topRow = topRowText(snap.layout, view);
  snap.hint = modeHint(view);
  snap.editMode = view.editMode;
  const int available = view.fit ? view.fit->availableWidth() : 0;
  if (available > 0) {
    // The top row gives way to the hint and the page box, losing its start: the end of
    // the composition is where the user types.
    const TextMeasurer& tm = view.fit->measurer();
    const CandMetrics m = view.fit->metrics();
    // Takes off the same padding, hint and page box widths that measure adds to the top row. This
    // needs the final hint and page count, hence the order of the steps.
    int room = available - 2 * m.pad;
    if (!snap.hint.empty()) room -= tm.textWidth(snap.hint, CandFont::pinyin) + m.scale(8);
    if (snap.layout.pageCount > 1) room -= tm.textWidth(L"99/99", CandFont::pinyin) + m.scale(16);
    snap.topRow = elideLeft(snap.topRow, CandFont::pinyin, room, tm);
    // Outside edit mode both fields hold the same text and are kept equal; in edit mode pinyinLine
    // keeps the plain composition.
    if (!view.editMode) snap.layout.pinyinLine = snap.topRow;
  }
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
  top.ink = snap.editMode ? CandInk::topRowEdit : CandInk::topRow;
  top.color = lightColor(top.ink);
  top.x = m.pad;
  top.y = m.scale(4);
  const WideText& hint = snap.hint;
  // The width matters only for placing the hint behind the top row, so it is not measured without
  // one.
  const int topWidth = hint.empty() ? 0 : tm.textWidth(top.text, CandFont::pinyin);
  items.push_back(top);

  if (!hint.empty()) {
    PaintItem h;
    h.text = hint;
    h.font = CandFont::pinyin;
    h.ink = CandInk::hint;
    h.color = lightColor(h.ink);
    h.x = m.pad + topWidth + m.scale(4);
    h.y = m.scale(4);
    items.push_back(h);
  }

  if (layout.pageCount > 1) {
    PaintItem box;
    box.text = std::to_wstring(layout.page + 1) + L"/" + std::to_wstring(layout.pageCount);
    box.font = CandFont::candidate;
    box.ink = CandInk::pageBox;
    box.color = lightColor(box.ink);
    box.boxed = true;
    box.left = clientRight - pageBoxW;
    box.top = m.scale(2);
    box.right = clientRight;
    box.bottom = m.lineH - m.scale(4);
    items.push_back(box);
  }

  int x = m.pad;
  // Candidates start where windowHeight assumes they do, level with the bottom of the page box.
  int y = m.lineH - m.scale(4);
  const int step = rowStep(m, tm);
  for (size_t i = 0; i < layout.labels.size(); ++i) {
    PaintItem c;
    c.text = layout.labels[i];
    c.font = CandFont::candidate;
    c.ink = labelInk(layout, i);
    c.color = lightColor(c.ink);
    c.x = x;
    c.y = y;
    items.push_back(c);
    if (layout.vertical)
      y += step;
    else
      x += tm.textWidth(layout.labels[i], CandFont::candidate) + m.gap;
  }
  return items;
}

int turnedPage(const Layout& layout, int delta) {
  if (delta == 0 || layout.pageCount <= 1) return -1;
  int next = layout.page + delta;
  // Backwards past the first page: the last one, which a counted estimate may not know.
  if (next < 0 && !layout.countExact) return kLastPage;
  if (next < 0) next = layout.pageCount - 1;
  if (next >= layout.pageCount) next = 0;
  // A turn of several pages can wrap onto the page it left: -5 from page index 2 of 3 exact pages
  // gives 2 again, reported as -1.
  return next == layout.page ? -1 : next;
}

int clickPageDelta(const Layout& layout, int x, int y, int clientRight, int pageBoxW, int lineH) {
  if (layout.pageCount <= 1) return 0;
  // The right half of the page box goes forward, the left half back: with clientRight 400 and a
  // box of 60, x from 341 to 370 gives -1 and anything beyond gives 1. y is not looked at, so this
  // strip works over the window's full height.
  if (x > clientRight - pageBoxW) return x > clientRight - pageBoxW / 2 ? 1 : -1;
  // Left of the strip, the top row turns back and the candidate rows turn forward.
  return y < lineH ? -1 : 1;
}

}  // namespace kavri
