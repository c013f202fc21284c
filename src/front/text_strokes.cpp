/*
 * Turns each UTF-16 unit into a press followed by its release, so three units give six strokes.
 */
#include "front/text_strokes.h"

namespace kavri {

std::vector<UnitStroke> unitStrokes(const WideText& units) {
  std::vector<UnitStroke> strokes;
  strokes.reserve(units.size() * 2);
  for (const wchar_t unit : units) {
    strokes.push_back({unit, false});
    strokes.push_back({unit, true});
  }
  return strokes;
}

}  // namespace kavri
