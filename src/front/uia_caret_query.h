// One caret query of the locator's worker, as decisions over the answers of an
// accessibility interface: which of the focused element's rectangles and text ranges
// gives the caret point, and which strategy produced it. The UI Automation calls
// themselves sit behind CaretElementProbe.
#pragma once

#include <cstdint>

#include "front/uia_caret_state.h"

namespace kavri {

struct CaretRect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};

inline constexpr long kUiaEditControlType = 50004;
inline constexpr long kCaretTextTolerancePx = 40;

// Answers about the desktop's focused element, asked in the order the query needs them.
class CaretElementProbe {
 public:
  virtual ~CaretElementProbe() = default;
  // The focused element belongs to the window's process (and that process is known).
  virtual bool samePid() = 0;
  virtual bool controlType(long& type) = 0;
  // The element is a password field (false when the question cannot be answered).
  virtual bool isPassword() { return false; }
  virtual bool elementRect(CaretRect& r) = 0;
  virtual bool windowRect(CaretRect& r) = 0;
  virtual bool hasTextPattern() = 0;
  // The start of the element's text; false when it cannot be read. hasText is false
  // for a null or zero-length text.
  virtual bool textStart(bool& hasText, uint16_t& firstUnit) = 0;
  // The first selection range; false when there is none.
  virtual bool hasSelection() = 0;
  // Bounding rectangles (first line) of: the selection, the character before the caret,
  // the character at the caret. False when the range has no visible rectangle.
  virtual bool selectionRect(CaretRect& r) = 0;
  virtual bool prevCharRect(CaretRect& r) = 0;
  virtual bool atCharRect(CaretRect& r) = 0;
};

// Text whose first unit is one of these counts as empty (placeholders, joiners).
bool isInvisibleUnit(uint16_t unit);

CaretQueryResult runCaretQuery(CaretElementProbe& probe);

}  // namespace kavri
