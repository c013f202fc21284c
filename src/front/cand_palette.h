// The colours kavri's windows draw with: a light and a dark palette, and in Windows'
// high-contrast mode the system's own colours whatever the user picked.
#pragma once

#include <cstdint>

#include "core/settings.h"
#include "front/candidate_layout.h"

namespace kavri {

// COLORREF values (0x00BBGGRR).
struct CandPalette {
  uint32_t background = 0xFFFFFF;
  uint32_t outline = 0xA0A0A0;
  uint32_t topRow = kColTopRow;
  uint32_t topRowEdit = kColTopRowEdit;
  uint32_t hint = kColHint;
  uint32_t pageBox = kColPageBox;
  uint32_t first = kColFirst;
  uint32_t other = kColOther;
  uint32_t learned = kColLearned;
  // High contrast: the first candidate stands on the highlight colour, in its text colour.
  bool firstOnHighlight = false;
  uint32_t highlight = 0;

  uint32_t colorOf(CandInk ink) const;
};

// The four system colours high contrast draws with (GetSysColor).
struct SystemColors {
  uint32_t window = 0xFFFFFF;
  uint32_t windowText = 0x000000;
  uint32_t highlight = 0xD77800;
  uint32_t highlightText = 0xFFFFFF;
};

// What the system says, read at the edge: whether apps are to be light
// (AppsUseLightTheme) and whether high contrast is on, with its colours.
struct SystemLook {
  bool appsUseLight = true;
  bool highContrast = false;
  SystemColors colors;
};

CandPalette lightPalette();
CandPalette darkPalette();
CandPalette highContrastPalette(const SystemColors& colors);
// The palette for the user's theme under what the system says.
CandPalette choosePalette(ColorTheme theme, const SystemLook& look);
// Whether the dark palette is what the theme means under the system's choice.
bool themeIsDark(ColorTheme theme, bool appsUseLight);

// The WCAG contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(uint32_t a, uint32_t b);

}  // namespace kavri
