#include "front/cand_palette.h"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {

double channel(uint32_t c) {
  const double v = static_cast<double>(c & 0xFF) / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(uint32_t bgr) {
  return 0.2126 * channel(bgr) + 0.7152 * channel(bgr >> 8) + 0.0722 * channel(bgr >> 16);
}

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

}  // namespace

uint32_t CandPalette::colorOf(CandInk ink) const {
  switch (ink) {
    case CandInk::topRow:
      return topRow;
    case CandInk::topRowEdit:
      return topRowEdit;
    case CandInk::hint:
      return hint;
    case CandInk::pageBox:
      return pageBox;
    case CandInk::first:
      return first;
    case CandInk::learned:
      return learned;
    case CandInk::other:
      break;
  }
  return other;
}

CandPalette lightPalette() {
  return {};
}

// The light palette's hues, lightened until they read on a near-black ground: the sentence
// stays blue and learned words orange.
CandPalette darkPalette() {
  CandPalette p;
  p.background = rgb(0x20, 0x20, 0x20);
  p.outline = rgb(0x5A, 0x5A, 0x5A);
  p.topRow = rgb(0xC8, 0xC8, 0xC8);
  p.topRowEdit = rgb(0xE6, 0xE6, 0xE6);
  p.hint = rgb(0xFF, 0x80, 0x80);
  p.pageBox = rgb(0xA0, 0xA0, 0xA0);
  p.first = rgb(0x6C, 0xB4, 0xFF);
  p.other = rgb(0xEB, 0xEB, 0xEB);
  p.learned = rgb(0xFF, 0xA5, 0x4D);
  return p;
}

// Every text in the one text colour: the user chose these colours to read, and hues of our
// own could vanish on them. The first candidate is set apart the way the system marks a
// selection.
CandPalette highContrastPalette(const SystemColors& c) {
  CandPalette p;
  p.background = c.window;
  p.outline = c.windowText;
  p.topRow = p.topRowEdit = p.hint = p.pageBox = p.other = p.learned = c.windowText;
  p.first = c.highlightText;
  p.firstOnHighlight = true;
  p.highlight = c.highlight;
  return p;
}

bool themeIsDark(ColorTheme theme, bool appsUseLight) {
  return theme == ColorTheme::dark || (theme == ColorTheme::system && !appsUseLight);
}

CandPalette choosePalette(ColorTheme theme, const SystemLook& look) {
  if (look.highContrast) return highContrastPalette(look.colors);
  return themeIsDark(theme, look.appsUseLight) ? darkPalette() : lightPalette();
}

double contrastRatio(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace kavri
