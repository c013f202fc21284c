// Layout of the candidate window without any window system: which texts the two rows
// hold, how wide the window is, where each text is drawn in which colour, and page
// turning by keys and mouse. Text widths come through TextMeasurer so tests can fake them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry.h"
#include "core/settings.h"
#include "core/utf.h"

namespace kavri {

// Window texts are UTF-16 code units, held in wstring (exact on Windows, where the
// window system takes them; on other platforms each element still holds one unit).
using WideText = std::wstring;

inline constexpr int kPageSize = 9;

// The two fonts of the window: the candidate row (and page text), the top row and hint.
enum class CandFont { candidate, pinyin };

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int textWidth(const WideText& text, CandFont font) const = 0;
  // Height of a line of text in the font; 0 when unknown (the layout then estimates it).
  virtual int lineHeight(CandFont /*font*/) const { return 0; }
};

// What a text is drawn as; the palette (cand_palette.h) gives each its colour.
enum class CandInk { topRow, topRowEdit, hint, pageBox, first, other, learned };

// COLORREF values (0x00BBGGRR) of the light palette.
inline constexpr uint32_t kColTopRow = 0x3C3C3C;
inline constexpr uint32_t kColTopRowEdit = 0x1E1E1E;
inline constexpr uint32_t kColHint = 0x0000C8;
inline constexpr uint32_t kColPageBox = 0x6E6E6E;
inline constexpr uint32_t kColFirst = 0xCC6600;
inline constexpr uint32_t kColOther = 0x141414;
inline constexpr uint32_t kColLearned = 0x0057BF;

// Windows' MulDiv: a * b / c rounded half away from zero, -1 when c is 0.
int mulDiv(int a, int b, int c);

// Layout sizes in device pixels for one DPI.
struct CandMetrics {
  int dpi = 96;
  int fontPct = 100;  // the user's font size, in percent of the normal one
  int pad = 8;
  int lineH = 34;
  int gap = 14;
  int minW = 120;

  // A dpi of 0 counts as 96.
  static CandMetrics forDpi(int dpi, CandFontSize size = CandFontSize::normal);
  int scale(int n) const { return mulDiv(n, dpi, 96); }
  // Scaled by the DPI and the font size: what grows with the text.
  int scaleText(int n) const { return mulDiv(scale(n), fontPct, 100); }
  int fontPx() const { return scaleText(17); }
  int fontPyPx() const { return scaleText(13); }
};

// The font size in percent of the normal one.
int fontPercent(CandFontSize size);

// What keeps the window inside the screen: the widths of texts in the window's own fonts
// at its DPI, and the width it may take (the work area of the monitor typed on).
class CandFit {
 public:
  virtual ~CandFit() = default;
  virtual const TextMeasurer& measurer() const = 0;
  virtual CandMetrics metrics() const = 0;
  virtual int availableWidth() const = 0;  // 0 or less: no limit
};

// Everything the window reads from the application record, the engine and symbol mode.
struct CandView {
  bool chineseMode = true;
  bool deleteMode = false;
  std::string_view raw;
  const std::vector<Candidate>* candidates = nullptr;
  bool strokeMode = false;
  std::string_view strokeKeys;
  bool radicalFilter = false;
  char radicalKey = 0;
  bool editMode = false;
  std::string_view editPrefix;
  std::string_view editSuffix;
  bool editSame = false;
  bool symbolMode = false;
  std::string_view symbolInput;
  int symbolCount = 0;
  std::function<std::string(int)> symbolItem;  // "text name" of hit i
  // The next words after a commit are listed (in candidates), with the word they follow.
  bool nextWords = false;
  std::string_view nextAfter;
  // Without it every page holds pageSize and nothing is shortened.
  const CandFit* fit = nullptr;
  int pageSize = kPageSize;  // the most a page holds, as the user set it (5 to 9)
  bool vertical = false;     // one candidate a row under the top row

  int candidateCount() const { return candidates ? static_cast<int>(candidates->size()) : 0; }
  // The number of entries the window pages through: symbol hits or candidates.
  int itemCount() const { return symbolMode ? symbolCount : candidateCount(); }
  int pageLimit() const { return pageSize >= 1 && pageSize <= kPageSize ? pageSize : kPageSize; }
  // Whether the window has anything to show at all.
  bool wantsWindow() const {
    return chineseMode && (!raw.empty() || strokeMode || symbolMode || nextWords);
  }
};

// A page holds at most the page size; where that many do not fit the width it holds fewer, and the
// next page starts after the last one shown. Pages beyond the current one are laid out only when
// reached and count as full until then, so the count can grow as the user pages on.
struct Layout {
  WideText pinyinLine;
  std::vector<WideText> labels;  // may be shortened: the digit still types the whole text
  std::vector<uint8_t> learnedFlags;
  int page = 0;
  int pageCount = 1;
  int first = 0;           // list index of the page's first label
  bool countExact = true;  // false while pages after this one are only counted
  bool vertical = false;   // the labels stand one a row
};

// A page asked for beyond the end is the last one: this asks for the last page.
inline constexpr int kLastPage = 1 << 30;

// Everything the window needs to draw one state, copied out of the session: the window
// keeps it and paints it without asking anything back.
struct CandSnapshot {
  Layout layout;    // texts of the current page, the page and the page count
  WideText topRow;  // the top row as drawn
  WideText hint;    // the red mode hint, empty when none applies
  bool editMode = false;
};

// The snapshot of `view` on `page` (clamped into range).
CandSnapshot snapshotOf(const CandView& view, int page);
// The snapshot of `view` on the page `layout` holds, which rebuildLayout made for this view:
// the pages are measured once.
CandSnapshot snapshotOfLayout(const CandView& view, const Layout& layout);

// Rebuilds the texts of the current page of `layout` (its page is clamped into range).
void rebuildLayout(Layout& layout, const CandView& view);

// The red one-line hint of the special modes, empty when none applies.
WideText modeHint(const CandView& view);

struct CandSize {
  int width = 0;
  int height = 0;
  int pageBoxW = 0;  // width of the page box, also needed for painting and clicks
};
CandSize measure(const Layout& layout, const WideText& hint, const CandMetrics& m,
                 const TextMeasurer& tm);
// The size of the window for a snapshot, at most maxWidth wide (0: no limit); its width
// comes from the top row as drawn.
CandSize measure(const CandSnapshot& snap, const CandMetrics& m, const TextMeasurer& tm,
                 int maxWidth);

// Text shortened to at most maxWidth pixels: in the middle ("head…tail"), or from the left
// ("…tail", for the composition, whose end is where the user types). Never splits a
// surrogate pair; returned unchanged when it fits.
WideText elideMiddle(const WideText& text, CandFont font, int maxWidth, const TextMeasurer& tm);
WideText elideLeft(const WideText& text, CandFont font, int maxWidth, const TextMeasurer& tm);

// One text to draw. A boxed item is centred in its rectangle (the page box).
struct PaintItem {
  WideText text;
  CandFont font = CandFont::pinyin;
  CandInk ink = CandInk::other;
  uint32_t color = 0;  // the light palette's colour of the ink
  int x = 0;
  int y = 0;
  bool boxed = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The top row actually drawn: the composition, or in edit mode the sentence with the
// character under correction in brackets.
WideText topRowText(const Layout& layout, const CandView& view);

// What to draw, in painting order, for a client area `clientRight` pixels wide.
std::vector<PaintItem> paintPlan(const Layout& layout, const CandView& view, const CandMetrics& m,
                                 const TextMeasurer& tm, int clientRight, int pageBoxW);

// The page after turning by delta with wrap-around, or -1 when nothing would change;
// kLastPage when wrapping back onto a last page not yet laid out.
int turnedPage(const Layout& layout, int delta);

std::vector<PaintItem> paintPlan(const CandSnapshot& snap, const CandMetrics& m,
                                 const TextMeasurer& tm, int clientRight, int pageBoxW);

// Page turn for a released click at client (x, y): +1, -1 or 0. Clicks never choose.
int clickPageDelta(const Layout& layout, int x, int y, int clientRight, int pageBoxW, int lineH);

// Page turn for a wheel delta: away from the user goes back.
inline int wheelPageDelta(int wheelDelta) {
  return wheelDelta > 0 ? -1 : (wheelDelta < 0 ? 1 : 0);
}

}  // namespace kavri
