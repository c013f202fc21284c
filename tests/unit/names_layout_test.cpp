// The names window's layout: at the window's own size, at 96 and 144 DPI, no control covers
// another or leaves the client area, and the list takes what the height gives.
#include <gtest/gtest.h>

#include <map>

#include "front/names_layout.h"

namespace kavri {
namespace {

// The client area of the window at its own size: the outer size less a caption and frame of
// about 39 by 16 pixels at 96 DPI.
struct Client {
  int w;
  int h;
};
Client clientAt(unsigned dpi) {
  return {scaleForDpi(kNamesWindowW - 16, dpi), scaleForDpi(kNamesWindowH - 39, dpi)};
}

bool overlap(const ControlRect& a, const ControlRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(NamesLayout, ControlsStayApartAndInsideAt96And144Dpi) {
  for (unsigned dpi : {96u, 120u, 144u, 192u}) {
    const Client c = clientAt(dpi);
    auto rects = namesLayout(c.w, c.h, dpi);
    ASSERT_EQ(rects.size(), 17u);
    for (auto& r : rects) {
      // The combo box shows one row; the rest of its height is the closed drop-down.
      if (r.id == kNamesFilterId) r.h = scaleForDpi(24, dpi);
      EXPECT_GT(r.w, 0) << r.id << " at " << dpi;
      EXPECT_GT(r.h, 0) << r.id << " at " << dpi;
      EXPECT_GE(r.x, 0) << r.id;
      EXPECT_GE(r.y, 0) << r.id;
      EXPECT_LE(r.x + r.w, c.w) << r.id << " at " << dpi;
      EXPECT_LE(r.y + r.h, c.h) << r.id << " at " << dpi;
    }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(overlap(rects[i], rects[j]))
            << rects[i].id << " and " << rects[j].id << " at " << dpi;
  }
}

TEST(NamesLayout, ListAndPasteBoxGrowWithTheWindow) {
  auto byId = [](const std::vector<ControlRect>& rects) {
    std::map<int, ControlRect> m;
    for (const auto& r : rects) m[r.id] = r;
    return m;
  };
  auto small = byId(namesLayout(744, 441, 96));
  auto tall = byId(namesLayout(1000, 741, 96));
  EXPECT_EQ(tall[kNamesListId].h - small[kNamesListId].h, 300);
  EXPECT_EQ(tall[kNamesPasteId].h - small[kNamesPasteId].h, 300);
  EXPECT_EQ(tall[kNamesPasteId].w - small[kNamesPasteId].w, 256);
  EXPECT_EQ(tall[kNamesListId].w, small[kNamesListId].w);  // the left column is fixed
  EXPECT_EQ(tall[kNamesStatusId].y, 741 - 46);
  // A narrow window keeps the right column at its least width.
  EXPECT_EQ(byId(namesLayout(300, 441, 96))[kNamesPasteId].w, 220);
}

TEST(ScaleForDpi, RoundsLikeMulDiv) {
  EXPECT_EQ(scaleForDpi(14, 96), 14);
  EXPECT_EQ(scaleForDpi(14, 144), 21);
  EXPECT_EQ(scaleForDpi(5, 120), 6);  // 6.25
  EXPECT_EQ(scaleForDpi(2, 144), 3);  // 3.0
  EXPECT_EQ(scaleForDpi(1, 144), 2);  // 1.5 rounds up
}

}  // namespace
}  // namespace kavri
