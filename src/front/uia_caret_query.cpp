#include "front/uia_caret_query.h"

namespace kavri {

namespace {

constexpr uint16_t kInvisible[] = {0xFEFF, 0x200B, 0x200C, 0x200D, 0x2060};

bool validRect(const CaretRect& r) {
  return r.right > r.left && r.bottom > r.top;
}

long long area(const CaretRect& r) {
  return static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
}

CaretQueryResult pointResult(CaretQueryResult res, long x, long y, const char* strategy) {
  res.ok = true;
  res.pt = {x, y};
  res.strategy = strategy;
  return res;
}

// A non-edit element is a usable anchor only when it is clearly smaller than its window;
// otherwise its corner says nothing about where the text is.
CaretQueryResult nonEditResult(CaretElementProbe& probe, CaretQueryResult res, bool rectValid,
                               const CaretRect& er) {
  CaretRect wr;
  if (!rectValid || !probe.windowRect(wr)) return res;
  const long long windowArea = validRect(wr) ? area(wr) : 0;
  if (windowArea > 0 && area(er) * 10 <= windowArea * 6) {
    return pointResult(res, er.left, er.bottom, kStrategyElementRect);
  }
  return res;
}

// The caret point from the text ranges; false when none of them has a rectangle.
bool textPoint(CaretElementProbe& probe, bool empty, CaretPt& pt, const char*& strategy) {
  if (!probe.hasSelection()) return false;
  CaretRect r;
  if (probe.selectionRect(r)) {
    pt = {r.left, r.bottom};
    strategy = "selection";
    return true;
  }
  // The end of the character before the caret is the caret, except in an empty field,
  // where that "character" may be a placeholder far from it.
  if (!empty && probe.prevCharRect(r)) {
    pt = {r.right, r.bottom};
    strategy = "caret-prev";
    return true;
  }
  if (probe.atCharRect(r)) {
    pt = {r.left, r.bottom};
    strategy = empty ? "caret-head" : "caret-next";
    return true;
  }
  return false;
}

bool nearRect(const CaretPt& p, const CaretRect& r) {
  const long t = kCaretTextTolerancePx;
  return p.x >= r.left - t && p.x <= r.right + t && p.y >= r.top - t && p.y <= r.bottom + t;
}

}  // namespace

bool isInvisibleUnit(uint16_t unit) {
  for (const uint16_t u : kInvisible) {
    if (u == unit) return true;
  }
  return false;
}

CaretQueryResult runCaretQuery(CaretElementProbe& probe) {
  CaretQueryResult res;
  long type = 0;
  if (!probe.samePid()) return res;
  res.password = probe.isPassword();
  if (!probe.controlType(type)) return res;
  CaretRect er;
  const bool rectValid = probe.elementRect(er) && validRect(er);
  if (type != kUiaEditControlType) return nonEditResult(probe, res, rectValid, er);

  bool useElementRect = rectValid;
  if (!probe.hasTextPattern()) {
    return rectValid ? pointResult(res, er.left, er.bottom, kStrategyElementRect) : res;
  }

  bool empty = false;
  bool hasText = false;
  uint16_t first = 0;
  if (probe.textStart(hasText, first)) {
    if (!hasText) {
      empty = true;
    } else {
      res.firstChar = first;
      empty = isInvisibleUnit(first);
    }
  }
  res.emptyDoc = empty ? 1 : 0;

  CaretPt pt;
  const char* strategy = "none";
  bool havePoint = textPoint(probe, empty, pt, strategy);
  // Some providers report caret rectangles far from the control; trust the element then.
  if (havePoint && useElementRect) {
    if (nearRect(pt, er)) {
      useElementRect = false;
    } else {
      havePoint = false;
    }
  }
  if (useElementRect) return pointResult(res, er.left, er.bottom, kStrategyElementRect);
  if (havePoint) return pointResult(res, pt.x, pt.y, strategy);
  return res;
}

}  // namespace kavri
