/*
 * Checks where the candidate window is placed without needing a real desktop. FakeSources answers
 * the placement code's questions from plain fields and keeps its log lines, so a test sets the
 * fields, calls placeCandidate once and then compares the returned Placement with the branch named
 * in the log. A field left empty makes its query fail, which is how a test pushes the search on to
 * the next source. finalPosition, the last step from anchor to window corner, is also tested
 * directly against one work area.
 */
#include "front/candidate_place.h"
#include "front/candidate_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavri {
namespace {

// Two monitors side by side, each with a 40 px task bar at the bottom.
struct Monitor {
  PlaceRect bounds;
  PlaceRect work;
};
// Both monitors share one coordinate space, and right edges are exclusive in monitorOfPoint: x
// 1279 belongs to the first, x 1280 to the second.
const Monitor kMonA{{0, 0, 1280, 800}, {0, 0, 1280, 760}};
const Monitor kMonB{{1280, 0, 2560, 800}, {1280, 0, 2560, 760}};

// The addresses alone matter: they give two distinct non-null window handles, and the ints are not
// read.
int kFgTag, kFocusTag;
const void* const kFg = &kFgTag;
const void* const kFocus = &kFocusTag;

class FakeSources : public PlaceSources {
 public:
  const void* fg = kFg;
  bool threadInfo = true;
  // While this is empty caretRect returns false; the same holds for locator and cursor below.
  std::optional<PlaceRect> caret;     // client coordinates
  PlacePoint clientOrigin{100, 200};  // of the caret's window
  std::optional<PlacePoint> locator;  // answer of the caret locator
  std::optional<PlacePoint> cursor;
  // A window without an entry here has no known rectangle, so windowRect fails for it and
  // monitorOfWindow gives 0.
  std::map<const void*, PlaceRect> windows;  // window rectangles
  const void* focus = nullptr;
  std::vector<Monitor> monitors{kMonA, kMonB};
  std::vector<std::string> lines;
  int locatorCalls = 0;

  const void* foreground() override { return fg; }
  bool loadThreadInfo(const void*) override { return threadInfo; }
  bool caretRect(PlaceRect& client) override {
    if (!caret) return false;
    client = *caret;
    return true;
  }
  PlacePoint caretToScreen(PlacePoint p) override {
    return {p.x + clientOrigin.x, p.y + clientOrigin.y};
  }
  bool caretLocator(const void*, PlacePoint& out) override {
    // Counted before the answer is checked, so a failed lookup counts as a call too.
    ++locatorCalls;
    if (!locator) return false;
    out = *locator;
    return true;
  }
  bool cursorPos(PlacePoint& out) override {
    if (!cursor) return false;
    out = *cursor;
    return true;
  }
  bool windowRect(const void* w, PlaceRect& out) override {
    auto it = windows.find(w);
    if (it == windows.end()) return false;
    out = it->second;
    return true;
  }
  const void* focusWindow() override { return focus; }
  // The window's centre picks the monitor: a window from x 1000 to 1500 has its centre at 1250 and
  // so counts as on the first.
  MonitorId monitorOfWindow(const void* w) override {
    PlaceRect r;
    if (!windowRect(w, r)) return 0;
    return monitorOfPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  MonitorId monitorOfPoint(PlacePoint p) override {
    // Nearest by horizontal position is enough for monitors in one row.
    for (size_t i = 0; i < monitors.size(); ++i) {
      // Ids start at 1 because 0 means no monitor. The last monitor also takes points beyond its
      // right edge, so with a non-empty list a point gets some monitor, however far out it lies.
      if (p.x < monitors[i].bounds.right || i + 1 == monitors.size()) return i + 1;
    }
    return 0;
  }
  bool monitorInfo(MonitorId m, PlaceRect& bounds, PlaceRect& work) override {
    // Refuses 0 and ids past the end before m - 1 is used as an index.
    if (m == 0 || m > monitors.size()) return false;
    bounds = monitors[m - 1].bounds;
    work = monitors[m - 1].work;
    return true;
  }
  void log(const std::string& line) override { lines.push_back(line); }

  std::string branch() const {
    for (const std::string& l : lines) {
      const auto at = l.find("branch=");
      // In "INPUT branch=caret fg=" the key is found at 6, its value starts at 13 and the next
      // space is at 18, so 18 - 6 - 7 = 5 characters are taken: "caret".
      if (at != std::string::npos) return l.substr(at + 7, l.find(' ', at) - at - 7);
    }
    return "";
  }
};

constexpr int kW = 200;
constexpr int kH = 76;

TEST(CandidatePlace, SourceOrder) {
  // The flags say which sources answer. Going down the table the preferred ones drop out, which
  // fixes the order caret, locator, mouse over the foreground window, focused control, mouse
  // anywhere. Without thread info even a good caret and locator are passed over.
  struct Case {
    const char* name;
    bool caret, zeroCaret, farCaret, locator, cursorInFg, cursor, focusRect, threadInfo;
    const char* wantBranch;
    PlacePoint wantAnchor;
  };
  // Caret (10,5)-(12,25) in a client at (100,200) -> (110,225). Locator (400,300).
  // Foreground window (50,50)-(700,500); cursor (600,400) inside or (900,600) outside.
  // Focused control (300,100)-(500,140): x 300+4, y 140-10.
  const Case cases[] = {
      {"caret", true, false, false, true, true, true, true, true, "caret", {110, 225}},
      {"point caret skipped", true, true, false, true, true, true, true, true, "UIA", {400, 300}},
      {"caret out of range", true, false, true, true, true, true, true, true, "UIA", {400, 300}},
      {"locator", false, false, false, true, true, true, true, true, "UIA", {400, 300}},
      {"mouse over fg", false, false, false, false, true, true, true, true, "MOUSE", {600, 400}},
      {"focus rect", false, false, false, false, false, true, true, true, "FOCUSRECT", {304, 130}},
      {"mouse anywhere",
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       true,
       "MOUSE-FINAL",
       {900, 600}},
      {"no thread info",
       true,
       false,
       false,
       true,
       true,
       true,
       true,
       false,
       "MOUSE-FINAL",
       {600, 400}},
      {"nothing", false, false, false, false, false, false, false, true, "NONE", {1220, 640}},
  };
  for (const Case& c : cases) {
    FakeSources src;
    src.threadInfo = c.threadInfo;
    // The zero-size rectangle is a successful answer with no extent, unlike a missing caret, and
    // must still be rejected.
    if (c.caret) src.caret = c.zeroCaret ? PlaceRect{10, 5, 10, 5} : PlaceRect{10, 5, 12, 25};
    // Moves the caret to x 30010 on the screen, beyond both monitors, though its client rectangle
    // stays plausible.
    if (c.farCaret) src.clientOrigin = {30000, 0};
    if (c.locator) src.locator = PlacePoint{400, 300};
    if (c.cursor) src.cursor = c.cursorInFg ? PlacePoint{600, 400} : PlacePoint{900, 600};
    src.windows[kFg] = {50, 50, 700, 500};
    if (c.focusRect) {
      src.focus = kFocus;
      src.windows[kFocus] = {300, 100, 500, 140};
    } else {
      src.windows.erase(kFg);  // and the foreground rect is unknown too
    }
    const Placement p = placeCandidate(src, kW, kH, 96);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(src.branch(), c.wantBranch);
    EXPECT_EQ(p.anchor.x, c.wantAnchor.x);
    EXPECT_EQ(p.anchor.y, c.wantAnchor.y);
    // Even with no source there is an anchor, (1220,640); found tells the caller that it is merely
    // a default.
    EXPECT_EQ(p.found, std::string(c.wantBranch) != "NONE");
    // Stops here on an empty log, since back() on an empty vector is undefined.
    ASSERT_FALSE(src.lines.empty());
    EXPECT_EQ(src.lines.back().rfind("PLACE pt=", 0), 0u);
  }
}

TEST(CandidatePlace, CaretAnswerSparesTheLocator) {
  FakeSources src;
  src.caret = PlaceRect{10, 5, 12, 25};
  // The locator could answer too, so the call count shows that it was not asked, rather than asked
  // and ignored.
  src.locator = PlacePoint{400, 300};
  placeCandidate(src, kW, kH, 96);
  EXPECT_EQ(src.locatorCalls, 0);
  const std::string& line = src.lines.front();
  EXPECT_EQ(line.rfind("INPUT branch=caret fg=", 0), 0u);
  // The piece compared is 11 characters long, which pins the point to the very end of the line.
  EXPECT_EQ(line.substr(line.size() - 11), " pt=110,225");
}

TEST(CandidatePlace, FinalPosition) {
  const PlaceRect work = kMonA.work;  // (0,0)-(1280,760)
  struct Case {
    const char* name;
    PlacePoint anchor;
    int dpi;
    PlacePoint want;
  };
  // The gap is 6 px at 96 dpi and 6 * 144 / 96 = 9 at 144. At y 740 the window would end at 740 +
  // 6 + 76 = 822, past 760, so it flips to 740 - 76 - 6 = 658. At x 1080 it ends at 1280, which
  // still counts as fitting.
  const Case cases[] = {
      {"below the caret", {300, 200}, 96, {300, 206}},
      {"below, scaled margin", {300, 200}, 144, {300, 209}},
      {"20 px above the bottom: above the caret line", {300, 740}, 96, {300, 740 - kH - 6}},
      {"right edge aligned", {1200, 200}, 96, {1280 - kW, 206}},
      {"exactly fits", {1080, 200}, 96, {1080, 206}},
      {"left of the work area", {-50, 200}, 96, {0, 206}},
      {"above the work area", {300, 30}, 96, {300, 36}},
  };
  for (const Case& c : cases) {
    const PlacePoint p = finalPosition(c.anchor, kW, kH, work, c.dpi);
    EXPECT_EQ(p.x, c.want.x) << c.name;
    EXPECT_EQ(p.y, c.want.y) << c.name;
  }
  // A window taller than the room both below and above the caret stays inside at the top.
  const PlacePoint tall = finalPosition({300, 50}, kW, 740, work, 96);
  // Below it would end at 50 + 6 + 740 = 796, and above it would start at 50 - 740 - 6 = -696, so
  // the top edge wins.
  EXPECT_EQ(tall.y, 0);
}

// Near the bottom of the screen the window opens above the caret; its bottom must stay
// above the line being typed: the caret's height, or a usual line height for a point.
TEST(CandidatePlace, AboveTheCaretClearsItsLine) {
  struct Case {
    const char* name;
    bool caret;  // else the caret locator's point
    int dpi;
    long wantLineTop;
  };
  // A caret brings its own height, 25 - 5 = 20. A located point has none, so 20 px at 96 dpi is
  // assumed, scaled to 20 * 144 / 96 = 30 at 144.
  const Case cases[] = {
      {"caret 20 px high", true, 96, 740 - 20},
      {"located point, 96 dpi", false, 96, 740 - 20},
      {"located point, 144 dpi", false, 144, 740 - 30},
  };
  for (const Case& c : cases) {
    FakeSources src;
    if (c.caret) {
      src.caret = PlaceRect{10, 5, 12, 25};  // 20 px high, bottom at client y 25
      src.clientOrigin = {100, 715};         // -> anchor (110, 740)
    } else {
      src.locator = PlacePoint{110, 740};
    }
    const Placement p = placeCandidate(src, kW, kH, c.dpi);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.anchor.y, 740);
    EXPECT_LT(p.y + kH, c.wantLineTop) << "the window covers the caret's line";
    // At 96 dpi this is 720 - 76 - 6 = 638, with the window ending at 714; at 144 dpi it is 710 -
    // 76 - 9 = 625.
    EXPECT_EQ(p.y, c.wantLineTop - kH - mulDiv(6, c.dpi, 96));
  }
}

TEST(CandidatePlace, MonitorCorrectionPullsAnchorOntoForegroundMonitor) {
  struct Case {
    const char* name;
    PlaceRect fgRect;
    PlacePoint caretScreen;
    int dpi;
    PlacePoint wantAnchor;
  };
  // The inset of 8 px scales to 12 at 144 dpi, giving 1280 - 12 = 1268 and 760 - 12 = 748. A
  // coordinate already inside, such as y 300, is kept. The straddling window's centre is on A and
  // its caret on B, yet the anchor stays put because the window reaches there.
  const Case cases[] = {
      // Foreground on A, caret report on B: pulled to A's work right - 8.
      {"pulled into A", {100, 100, 900, 600}, {1500, 300}, 96, {1272, 300}},
      {"pulled with scaled margin", {100, 100, 900, 600}, {1500, 780}, 144, {1268, 748}},
      // Same monitor: untouched.
      {"same monitor", {100, 100, 900, 600}, {800, 300}, 96, {800, 300}},
      // Foreground window straddling both monitors: untouched.
      {"straddling", {1000, 100, 1500, 600}, {1400, 300}, 96, {1400, 300}},
  };
  for (const Case& c : cases) {
    FakeSources src;
    src.windows[kFg] = c.fgRect;
    src.caret = PlaceRect{0, 0, 2, 20};
    // The anchor is the caret's bottom left, client (0,20), so taking 20 off the origin lands it
    // exactly on caretScreen.
    src.clientOrigin = {c.caretScreen.x, c.caretScreen.y - 20};
    const Placement p = placeCandidate(src, kW, kH, c.dpi);
    EXPECT_EQ(p.anchor.x, c.wantAnchor.x) << c.name;
    EXPECT_EQ(p.anchor.y, c.wantAnchor.y) << c.name;
  }
}

TEST(CandidatePlace, FocusRectIsClippedToWorkArea) {
  FakeSources src;
  src.windows[kFg] = {50, 50, 700, 500};
  src.cursor = PlacePoint{900, 600};  // outside the foreground window
  src.focus = kFocus;
  src.windows[kFocus] = {-100, 700, 400, 900};  // runs off the left and under the task bar
  const Placement p = placeCandidate(src, kW, kH, 96);
  EXPECT_EQ(src.branch(), "FOCUSRECT");
  EXPECT_EQ(p.anchor.x, 0 + 4);
  // Clipping leaves (0,700)-(400,760); the anchor sits 4 px in from the left and a quarter of the
  // remaining height up, 760 - 15 = 745.
  EXPECT_EQ(p.anchor.y, 760 - (760 - 700) / 4);
}

TEST(CandidatePlace, LogLines) {
  FakeSources src;
  src.fg = nullptr;
  src.cursor = std::nullopt;
  const Placement p = placeCandidate(src, kW, kH, 96);
  ASSERT_EQ(src.lines.size(), 2u);
  EXPECT_EQ(src.lines[0].rfind("INPUT branch=NONE fg=", 0), 0u);
  // The default anchor goes through the same final step: 1220 + 200 passes 1280, so x becomes
  // 1080, while 646 + 76 = 722 fits and y stays below the anchor.
  EXPECT_EQ(src.lines[1], "PLACE pt=1220,640 ok=0 -> x=1080 y=646 w=200 h=76 wa=(0,0)-(1280,760)");
  EXPECT_FALSE(p.found);
}

}  // namespace
}  // namespace kavri
