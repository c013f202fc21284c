/*
 * Exercises the candidate window's colours with fixed numbers and no window. contrastRatio is
 * pinned to known values first, because the next test uses it to judge the two built-in palettes.
 * choosePalette is then called with a theme and a hand-made SystemLook, and its result is compared
 * with those palettes or, in high contrast, with the colours put into the look.
 */
#include "front/cand_palette.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

// Two tests loop over this list, so an ink left out here is checked by neither loop.
constexpr CandInk kTextInks[] = {CandInk::topRow,  CandInk::topRowEdit, CandInk::hint,
                                 CandInk::pageBox, CandInk::first,      CandInk::other,
                                 CandInk::learned};

TEST(CandPalette, ContrastRatioIsTheWcagOne) {
  EXPECT_NEAR(contrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0x777777, 0x777777), 1.0, 1e-9);
  // #767676 on white is the well-known grey that just passes 4.5:1.
  EXPECT_NEAR(contrastRatio(0x767676, 0xFFFFFF), 4.54, 0.01);
  // Red and blue weigh differently: the byte order is the system's (0x00BBGGRR).
  EXPECT_NEAR(contrastRatio(0x0000FF, 0x000000), 5.25, 0.01);
  EXPECT_NEAR(contrastRatio(0xFF0000, 0x000000), 2.44, 0.01);
}

TEST(CandPalette, EveryTextReadsOnItsGround) {
  for (const CandPalette& p : {lightPalette(), darkPalette()}) {
    for (CandInk ink : kTextInks) {
      SCOPED_TRACE(static_cast<int>(ink));
      EXPECT_GE(contrastRatio(p.colorOf(ink), p.background), 4.5);
    }
  }
}

TEST(CandPalette, DarkKeepsTheSentenceBlueAndLearnedOrange) {
  const CandPalette dark = darkPalette();
  // Red is the low byte and blue the third, so 0xFF8000 gives r 0 and b 255.
  auto r = [](uint32_t c) { return c & 0xFF; };
  auto b = [](uint32_t c) { return (c >> 16) & 0xFF; };
  EXPECT_GT(b(dark.first), r(dark.first));
  EXPECT_GT(r(dark.learned), b(dark.learned));
  EXPECT_LT(contrastRatio(dark.background, 0x000000), 2.0) << "a dark ground";
}

TEST(CandPalette, ThemeAndSystem) {
  SystemLook lightSystem, darkSystem;
  darkSystem.appsUseLight = false;
  EXPECT_EQ(choosePalette(ColorTheme::system, lightSystem).background, lightPalette().background);
  EXPECT_EQ(choosePalette(ColorTheme::system, darkSystem).background, darkPalette().background);
  EXPECT_EQ(choosePalette(ColorTheme::light, darkSystem).background, lightPalette().background);
  EXPECT_EQ(choosePalette(ColorTheme::dark, lightSystem).background, darkPalette().background);
}

TEST(CandPalette, HighContrastUsesTheSystemColoursWhateverTheTheme) {
  SystemLook look;
  look.highContrast = true;
  // The checks below expect the first as the ground, the second as the text and the third as the
  // highlight.
  look.colors = {0x000000, 0x00FFFF, 0xFF8000, 0x000000};  // yellow on black
  for (ColorTheme theme : {ColorTheme::system, ColorTheme::light, ColorTheme::dark}) {
    const CandPalette p = choosePalette(theme, look);
    EXPECT_EQ(p.background, 0x000000u);
    for (CandInk ink : kTextInks) {
      // This ink sits on the highlight instead of the ground, so it is checked after the loop.
      if (ink == CandInk::first) continue;
      EXPECT_EQ(p.colorOf(ink), 0x00FFFFu);
    }
    EXPECT_TRUE(p.firstOnHighlight);
    EXPECT_EQ(p.highlight, 0xFF8000u);
    EXPECT_EQ(p.first, 0x000000u);
  }
}

}  // namespace
}  // namespace kavri
