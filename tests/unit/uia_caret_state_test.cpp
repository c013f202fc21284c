/*
 * Tests how the caret position is found through UI Automation, without threads, real time or a
 * real window. The locator tests drive CaretLocatorState through Sim, which acts as its lock,
 * condition variable, clock, host and worker at once. A call on the GUI side posts a request,
 * Sim's event loop takes it when time passes, plays the next scripted answer and publishes it
 * back, and the test reads the returned point, the log lines and the fake clock. The focus tests
 * feed one filter a sequence of events whose order matters, because it remembers what it let
 * through. The query tests run runCaretQuery against a fake element that starts as a plain edit
 * field and is altered for each case.
 */
#include "front/uia_caret_state.h"

#include "front/uia_caret_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavri {
namespace {

// Just the addresses of these two matter: they give two distinct, non-null window values, and the
// ints themselves are never read.
int kWinATag, kWinBTag;
const CaretWindow kWinA = &kWinATag;
const CaretWindow kWinB = &kWinBTag;

// One scripted query: the result is published durationMs after the query starts on the fake clock,
// not after it was asked for.
struct Scripted {
  uint64_t durationMs;
  CaretQueryResult result;
};

// Builds a successful answer; fields not set here, such as emptyDoc, firstChar and password, keep
// their defaults.
CaretQueryResult found(long x, long y, const char* strategy = "caret-next") {
  CaretQueryResult r;
  r.ok = true;
  r.pt = {x, y};
  r.strategy = strategy;
  return r;
}

// A discrete-event simulation of the worker thread under a fake clock. Whenever the GUI
// side sleeps on the condition variable, the worker runs until it publishes (which wakes
// everyone) or the sleep times out.
class Sim : public CaretSync, public CaretHost {
 public:
  // Sim hands itself over as both interfaces. The members below are initialised after this one, so
  // the state's constructor must not call back into them.
  CaretLocatorState state{*this, *this};
  uint64_t clock = 1000000;
  std::deque<Scripted> script;  // answers of the coming queries; then quick failures
  std::vector<std::pair<uint64_t, CaretWindow>> started;  // queries: start time, window
  std::vector<std::string> lines;
  CaretWindow foreground = kWinA;
  // When false, run() never takes a request, so whatever the state has posted stays unanswered and
  // time simply passes.
  bool workerAlive = true;
  // Lock depth, not a real lock: wait() expects exactly 1, and ask() expects 0 again once the call
  // has returned.
  int locks = 0;

  void lock() override { ++locks; }
  void unlock() override { --locks; }
  // Nothing to do here: run() models the wake-up by returning right after a publish when its
  // caller is a sleeper.
  void wakeAll() override {}
  uint64_t now() override { return clock; }
  int waits = 0;
  std::vector<CaretWindow> answers;  // the worker's notices of a found point
  void answered(CaretWindow w) override { answers.push_back(w); }
  // Sleeping is what lets the worker run. The depth stays at 1 meanwhile, since everything happens
  // on one thread. A timed wait moves the clock either to the first publish or by the full ms, so
  // elapsed time in a test is time spent waiting.
  void wait(uint32_t ms) override {
    ++waits;
    EXPECT_EQ(locks, 1);
    run(ms == kWaitForever ? UINT64_MAX : clock + ms, true);
  }
  bool isForegroundOrItsRoot(CaretWindow w) override { return w == foreground; }
  void log(const std::string& line) override { lines.push_back(line); }

  // Lets time pass on the GUI side while the worker goes on.
  void idle(uint64_t ms) { run(clock + ms, false); }

  bool ask(CaretWindow w, CaretPt& out, uint32_t waitMs = 60) {
    const bool ok = state.caretPoint(w, out, waitMs);
    EXPECT_EQ(locks, 0);
    return ok;
  }
  // Needs at least one logged line, as back() on an empty vector is undefined.
  const std::string& lastLine() const { return lines.back(); }

 private:
  // Kept between calls of run(), so a query that outlasts one wait goes on in the next and ends at
  // its original finishAt_.
  std::optional<CaretLocatorState::Request> inFlight_;
  uint64_t finishAt_ = 0;
  Scripted current_{};

  // Plays worker events up to and including the absolute time until. Each turn takes a request if
  // the worker is free, then jumps the clock to the next event, which is the end of the query or
  // the moment a retry falls due. With stopOnWake it returns after the first publish, as a woken
  // sleeper would; otherwise it goes on to the end of the interval.
  void run(uint64_t until, bool stopOnWake) {
    for (;;) {
      uint64_t retryDue = UINT64_MAX;
      if (!inFlight_ && workerAlive) {
        CaretLocatorState::Request r;
        uint32_t sleepMs = kWaitForever;
        if (state.takeWorkLocked(r, sleepMs)) {
          inFlight_ = r;
          // With the script used up, each further query fails after 10 ms; the retry test relies
          // on this.
          current_ = script.empty() ? Scripted{10, {}} : script.front();
          if (!script.empty()) script.pop_front();
          started.emplace_back(clock, r.window);
          finishAt_ = clock + current_.durationMs;
        } else if (sleepMs != kWaitForever) {
          retryDue = clock + sleepMs;
        }
      }
      // While a query runs no new request is looked at, so its end is the one event that counts.
      const uint64_t next = inFlight_ ? finishAt_ : retryDue;
      // The comparison is strict, so an answer due exactly at until still arrives: an 80 ms query
      // is unanswered after idle(79) and published by a following idle(1).
      if (next > until) {
        if (until != UINT64_MAX) clock = until;
        return;
      }
      // If this was a retry time, nothing is in flight and the next turn asks takeWorkLocked
      // again, now at the due moment.
      clock = next;
      if (inFlight_) {
        const auto r = *inFlight_;
        // The slot is freed before publishing, so the next turn, or the next run() after a wake,
        // can take a request that was posted in the meantime.
        inFlight_.reset();
        state.publishLocked(r, current_.result);
        if (stopOnWake) return;
      }
    }
  }
};

TEST(CaretLocator, CacheHitsAndBackgroundRefresh) {
  Sim sim;
  sim.script = {{30, found(10, 20)}, {30, found(11, 21)}};
  CaretPt p;
  ASSERT_TRUE(sim.ask(kWinA, p));
  EXPECT_EQ(p.x, 10);
  // rfind with position 0 is a prefix test: it matches at the start of the line or not at all.
  EXPECT_EQ(sim.lastLine().rfind("UIA SYNC hwnd=", 0), 0u);
  EXPECT_NE(sim.lastLine().find(" ms=30 ok=1 stale=0 pt=10,20 strategy=caret-next"),
            std::string::npos);

  struct Step {
    uint64_t after;
    bool wantRefresh;
    long wantX;
  };
  // 100 ms later: a hit without refresh; 200 ms later: a hit that refreshes in the
  // background, whose answer the next call sees.
  const Step steps[] = {{100, false, 10}, {100, true, 10}, {100, false, 11}};
  // The first answer is 100 ms old at step one and 200 ms old at step two, which posts a refresh.
  // That query starts when step three begins to idle and ends 30 ms later, so step three sees x =
  // 11 at an age of 70 ms and asks for nothing.
  for (const Step& s : steps) {
    sim.idle(s.after);
    ASSERT_TRUE(sim.ask(kWinA, p));
    EXPECT_EQ(p.x, s.wantX);
    EXPECT_NE(sim.lastLine().find(s.wantRefresh ? "refresh=1" : "refresh=0"), std::string::npos)
        << sim.lastLine();
  }
  EXPECT_EQ(sim.started.size(), 2u);
}

TEST(CaretLocator, OldCacheMeansFreshQueryWithCallersLimit) {
  Sim sim;
  sim.script = {{30, found(10, 20)}, {90, found(12, 22)}};
  CaretPt p;
  ASSERT_TRUE(sim.ask(kWinA, p));
  sim.idle(2000);
  // Too old for the cache, so a fresh query; the cache still names this window, so the
  // caller's 60 ms are not raised and the 90 ms query misses: the stale copy answers.
  ASSERT_TRUE(sim.ask(kWinA, p, 60));
  EXPECT_EQ(p.x, 10);
  EXPECT_NE(sim.lastLine().find("ms=60 ok=0 stale=1"), std::string::npos) << sim.lastLine();
  // The 90 ms query has 30 ms left after the 60 ms wait. It ends during this idle time, leaving a
  // 70 ms old point in the cache for the next call.
  sim.idle(100);
  ASSERT_TRUE(sim.ask(kWinA, p));
  EXPECT_EQ(p.x, 12);
}

// The wait used is the larger of the caller's limit and 120 ms. A limit of 60 is raised, so a 119
// ms query succeeds and a 130 ms one is given up at 120; a limit of 250 stands, so a 300 ms query
// is given up at 250.
TEST(CaretLocator, NothingCachedWaitsAtLeastTheMinimum) {
  struct Case {
    uint64_t queryMs;
    uint32_t waitMs;
    bool wantOk;
    uint64_t wantElapsed;
  };
  const Case cases[] = {{100, 60, true, 100},
                        {119, 60, true, 119},
                        {130, 60, false, 120},
                        {300, 250, false, 250},
                        {200, 250, true, 200}};
  for (const Case& c : cases) {
    Sim sim;
    sim.script = {{c.queryMs, found(5, 6)}};
    CaretPt p;
    const uint64_t t0 = sim.clock;
    EXPECT_EQ(sim.ask(kWinA, p, c.waitMs), c.wantOk) << c.queryMs;
    EXPECT_EQ(sim.clock - t0, c.wantElapsed) << c.queryMs;
  }
}

// The two failed calls use up 240 of the 300 ms, so the third gets its answer 60 ms into its wait.
// The single entry in started proves that all three shared one query.
TEST(CaretLocator, SlowQueryInFlightIsWaitedForOnce) {
  Sim sim;
  sim.script = {{300, found(7, 8)}};
  CaretPt p;
  EXPECT_FALSE(sim.ask(kWinA, p));  // gives up after 120 ms, the query goes on
  EXPECT_FALSE(sim.ask(kWinA, p));  // busy: waits once more, still nothing
  EXPECT_NE(sim.lastLine().find("BUSY-wait"), std::string::npos);
  EXPECT_NE(sim.lastLine().find("newResult=0 stale=0"), std::string::npos);
  ASSERT_TRUE(sim.ask(kWinA, p));  // the query finishes during this wait
  EXPECT_NE(sim.lastLine().find("newResult=1"), std::string::npos) << sim.lastLine();
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(sim.started.size(), 1u);
}

// The corner of an element is a rough point, so it is kept neither as the cached point nor as the
// stale copy. The second call thus has nothing to fall back on when its 200 ms query outlasts the
// 120 ms wait.
TEST(CaretLocator, ElementRectAnswersOnceButIsNeverCached) {
  Sim sim;
  sim.script = {{20, found(50, 60, kStrategyElementRect)}, {200, found(51, 61)}};
  CaretPt p;
  ASSERT_TRUE(sim.ask(kWinA, p));
  EXPECT_EQ(p.x, 50);
  sim.idle(10);
  EXPECT_FALSE(sim.ask(kWinA, p));  // nothing cached: a new query that takes too long
  EXPECT_EQ(sim.started.size(), 2u);
}

TEST(CaretLocator, FocusChangeMidQueryDiscardsTheOutdatedResult) {
  Sim sim;
  sim.script = {{20, found(1, 1)}};
  CaretPt p;
  ASSERT_TRUE(sim.ask(kWinA, p));  // cache and stale copy: (1,1)
  sim.idle(2000);
  // A background query for A runs, then the focus moves (to A again) before it ends.
  sim.script = {{100, found(9, 9)}, {500, found(2, 2)}};
  // Posts a query without any caller waiting for it. It starts with the idle time below and is
  // halfway through its 100 ms when the second focus change makes it outdated.
  sim.state.onFocusChange(kWinA);
  sim.idle(50);
  sim.state.onFocusChange(kWinA);
  sim.idle(60);  // the first query ends now, outdated: not cached
  EXPECT_FALSE(sim.state.failed());
  // The second query began when the first ended and needs 500 ms, so it cannot answer in time. The
  // result 1 shows that the discarded (9,9) did not replace the stale copy either.
  ASSERT_TRUE(sim.ask(kWinA, p));  // busy with the second query: the stale point answers
  EXPECT_EQ(p.x, 1);
  EXPECT_NE(sim.lastLine().find("BUSY-wait"), std::string::npos);
  EXPECT_NE(sim.lastLine().find("stale=1"), std::string::npos);
  EXPECT_NE(sim.lines.end(), std::find_if(sim.lines.begin(), sim.lines.end(), [](const auto& l) {
              return l.find("UIA focus-CHANGE") == 0 && l.find(" gen=2") != std::string::npos;
            }));
}

TEST(CaretLocator, StaleCopyAgesOut) {
  struct Case {
    uint64_t idleMs;
    bool wantOk;
  };
  const Case cases[] = {{59000, true}, {61000, false}};
  for (const Case& c : cases) {
    Sim sim;
    sim.script = {{20, found(3, 4)}};
    CaretPt p;
    ASSERT_TRUE(sim.ask(kWinA, p));
    sim.state.onFocusChange(kWinB);  // empties the cache, keeps the stale copy
    sim.idle(c.idleMs);
    // Set after the idle time on purpose: the focus change also queries kWinB, and that query
    // would otherwise take this answer. It fails quickly instead and, kWinB not being in the
    // foreground, is not retried. The 500 ms then leave the stale copy as the one possible answer.
    sim.script = {{500, found(0, 0)}};
    EXPECT_EQ(sim.ask(kWinA, p), c.wantOk) << c.idleMs;
    if (c.wantOk) {
      EXPECT_EQ(p.x, 3);
    }
  }
}

TEST(CaretLocator, RetrySequenceAfterFailures) {
  struct Case {
    const char* name;
    CaretWindow foreground;
    std::vector<uint64_t> wantStarts;  // relative to the first query
  };
  // A foreground window whose queries keep failing (10 ms each): a retry 250 ms after the
  // first failure, then three back to back; a background window gets no retry.
  const Case cases[] = {
      {"foreground", kWinA, {0, 260, 270, 280, 290}},
      {"background", kWinB, {0}},
  };
  for (const Case& c : cases) {
    Sim sim;
    sim.foreground = c.foreground;
    CaretPt p;
    const uint64_t t0 = sim.clock;
    EXPECT_FALSE(sim.ask(kWinA, p));
    // The first query ends at 10, so the retry starts at 260, and the three after it each start as
    // the one before ends: 270, 280, 290. The rest of the 5 seconds shows that no further retry
    // follows.
    sim.idle(5000);
    std::vector<uint64_t> starts;
    for (const auto& s : sim.started) starts.push_back(s.first - t0);
    EXPECT_EQ(starts, c.wantStarts) << c.name;
  }
}

TEST(CaretLocator, RetrySucceedingFillsTheCache) {
  Sim sim;
  CaretQueryResult fail;
  sim.script = {{10, fail}, {10, found(40, 41)}};
  CaretPt p;
  EXPECT_FALSE(sim.ask(kWinA, p));
  // Long enough for the 250 ms retry delay and the 10 ms query, so the point is cached before the
  // next call and that call needs no query of its own.
  sim.idle(300);
  ASSERT_TRUE(sim.ask(kWinA, p));
  EXPECT_EQ(p.x, 40);
  EXPECT_NE(sim.lastLine().find("cache-HIT"), std::string::npos);
}

TEST(CaretLocator, FailedWorkerNeverMakesTheCallerWait) {
  Sim sim;
  sim.workerAlive = false;
  sim.state.workerFailed();
  CaretPt p;
  const uint64_t t0 = sim.clock;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sim.ask(kWinA, p, 60));
  sim.state.onFocusChange(kWinA);
  EXPECT_FALSE(sim.ask(kWinA, p, 60));
  // A timed wait with no live worker would move the clock by its full length, so an unchanged
  // clock means that no call slept, not even after the focus change.
  EXPECT_EQ(sim.clock, t0);
}

TEST(CaretLocator, NullArgumentsFailAtOnce) {
  Sim sim;
  CaretPt p;
  EXPECT_FALSE(sim.ask(nullptr, p));
  sim.state.onFocusChange(nullptr);
  EXPECT_TRUE(sim.lines.empty());
  EXPECT_TRUE(sim.started.empty());
}

TEST(CaretLocator, QueryLogLine) {
  Sim sim;
  CaretQueryResult r = found(5, 6, "caret-head");
  r.emptyDoc = 1;
  r.firstChar = 0x200B;
  CaretLocatorState::Request req;
  req.window = nullptr;
  req.gen = 3;
  // The request is made up and handed in directly, so gen=3 and ms=42 come from the arguments. In
  // the line, emptyDoc appears as ph and firstChar as mark, in four hex digits.
  sim.state.publish(req, r, 42);
  EXPECT_NE(
      sim.lines[0].find(" gen=3 ms=42 ok=1 quality=1 ph=1 mark=200B pt=5,6 strategy=caret-head"),
      std::string::npos)
      << sim.lines[0];
  CaretQueryResult bad;
  // A failed result logs 0,0 whatever point it carries, so leftover coordinates do not look like
  // an answer.
  bad.pt = {7, 7};
  sim.state.publish(req, bad, 1);
  EXPECT_NE(sim.lines[1].find("ok=0 quality=0 ph=-1 mark=0000 pt=0,0 strategy=none"),
            std::string::npos)
      << sim.lines[1];
}

TEST(FocusEvents, FilterAndDebounce) {
  constexpr uint32_t kFg = FocusEventFilter::kEventForeground;
  constexpr uint32_t kFocus = FocusEventFilter::kEventFocus;
  struct Ev {
    uint32_t event;
    CaretWindow w;
    long idObject, idChild;
    uint64_t at;
    FocusEventFilter::Verdict want;
    const char* dropStart;
  };
  using V = FocusEventFilter::Verdict;
  const Ev events[] = {
      {kFg, kWinA, 0, 0, 1000, V::pass, ""},
      {kFocus, kWinA, -4, 0, 1100, V::ignore, ""},  // same window within 150 ms
      {kFocus, kWinA, -4, 0, 1149, V::ignore, ""},
      {kFocus, kWinA, -4, 0, 1150, V::pass, ""},
      {kFocus, kWinB, 0, 0, 1160, V::pass, ""},  // another window passes at once
      {kFg, kWinA, 0, 3, 2000, V::drop, "EVT drop event=0x3 hwnd="},
      {kFocus, kWinA, -8, 0, 2000, V::drop, "EVT drop FOCUS hwnd="},
      {0x8004, kWinA, 0, 0, 3000, V::ignore, ""},  // other events: silent
      {kFocus, kWinA, -4, 7, 3000, V::pass, ""},   // focus events may name a child
  };
  // One filter serves all events, so the table's order counts. The 150 ms run from the last event
  // that passed, not from the last one seen: those at 1100 and 1149 are ignored without restarting
  // the period, and 1150 passes because 1150 - 1000 = 150.
  FocusEventFilter filter;
  for (const Ev& e : events) {
    std::string line;
    EXPECT_EQ(filter.check(e.event, e.w, e.idObject, e.idChild, e.at, line), e.want) << e.at;
    // An empty dropStart matches any line, so the check for an empty line below is what proves
    // that pass and ignore verdicts write nothing.
    EXPECT_EQ(line.rfind(e.dropStart, 0), 0u) << line;
    if (e.want != V::drop) {
      EXPECT_TRUE(line.empty());
    }
  }
  std::string line;
  filter.check(kFocus, kWinA, -8, 0, 0, line);
  // The object id is printed as an unsigned 32-bit number, so -8 becomes FFFFFFF8; the field is 16
  // characters long.
  EXPECT_EQ(line.substr(line.size() - 16), "idObj=0xFFFFFFF8");
  const std::string pass = FocusEventFilter::passLine(kFocus, kWinA, -4, 0, 1234);
  EXPECT_EQ(pass.rfind("EVT pass event=0x8005 hwnd=", 0), 0u);
  // The window value is an address that differs from run to run, so the line is checked in two
  // parts, before and after it.
  EXPECT_EQ(pass.substr(pass.find(" idObj")), " idObj=0xFFFFFFFC idChild=0 pid=1234");
}

// Answers of UI Automation for one focused element; unset optionals fail.
struct FakeProbe : CaretElementProbe {
  bool pidOk = true;
  // The defaults describe a readable edit field in a larger window whose text ranges give no
  // rectangles. A case that sets none of the three caret rectangles can therefore get no better
  // than the element's corner.
  std::optional<long> type = kUiaEditControlType;
  std::optional<CaretRect> element = CaretRect{100, 100, 500, 130};
  std::optional<CaretRect> window = CaretRect{0, 0, 1000, 800};
  bool textPattern = true;
  std::optional<std::u16string> text = u"hello";
  bool selection = true;
  std::optional<CaretRect> selRect, prevRect, atRect;
  // Counts the requests for the character before the caret, so that a test can prove it was never
  // asked for.
  int prevAsked = 0;
  bool password = false;

  bool samePid() override { return pidOk; }
  bool isPassword() override { return password; }
  bool controlType(long& t) override { return get(type, t); }
  bool elementRect(CaretRect& r) override { return get(element, r); }
  bool windowRect(CaretRect& r) override { return get(window, r); }
  bool hasTextPattern() override { return textPattern; }
  // Three outcomes: unset text is a failed read, empty text succeeds with hasText false and first
  // 0, and other text gives its first UTF-16 unit.
  bool textStart(bool& hasText, uint16_t& first) override {
    if (!text) return false;
    hasText = !text->empty();
    first = hasText ? (*text)[0] : 0;
    return true;
  }
  bool hasSelection() override { return selection; }
  bool selectionRect(CaretRect& r) override { return get(selRect, r); }
  bool prevCharRect(CaretRect& r) override {
    ++prevAsked;
    return get(prevRect, r);
  }
  bool atCharRect(CaretRect& r) override { return get(atRect, r); }

  // An unset optional is a failed call and leaves out untouched.
  template <class T>
  static bool get(const std::optional<T>& v, T& out) {
    if (!v) return false;
    out = *v;
    return true;
  }
};

// Expected points lie on a rectangle's bottom edge: on the right for the character before the
// caret, on the left for a selection, the character after it and the element. Here prev and at
// meet at x = 210, so both give (210,125) and the strategy name tells them apart. In wantEmptyDoc,
// -1 means the text was never looked at, 0 that it was not found empty, and 1 that it is empty or
// starts with a zero-width character.
TEST(CaretQuery, Strategies) {
  const CaretRect prev{200, 105, 210, 125};  // inside the element (100,100)-(500,130)
  const CaretRect at{210, 105, 220, 125};
  struct Case {
    const char* name;
    std::function<void(FakeProbe&)> setup;
    bool wantOk;
    const char* wantStrategy;
    CaretPt wantPt;
    int wantEmptyDoc;
  };
  const Case cases[] = {
      {"caret-prev",
       [&](FakeProbe& p) { p.prevRect = prev, p.atRect = at; },
       true,
       "caret-prev",
       {210, 125},
       0},
      {"caret-next when prev fails",
       [&](FakeProbe& p) { p.atRect = at; },
       true,
       "caret-next",
       {210, 125},
       0},
      {"selection first",
       [&](FakeProbe& p) {
         p.selRect = CaretRect{150, 105, 190, 125}, p.prevRect = prev;
       },
       true,
       "selection",
       {150, 125},
       0},
      {"empty field: caret-head",
       [&](FakeProbe& p) { p.text = u"", p.prevRect = prev, p.atRect = at; },
       true,
       "caret-head",
       {210, 125},
       1},
      {"zero-width start: caret-head",
       [&](FakeProbe& p) { p.text = u"\u200Bx", p.prevRect = prev, p.atRect = at; },
       true,
       "caret-head",
       {210, 125},
       1},
      {"caret far below the element",
       [&](FakeProbe& p) {
         // The caret's bottom at 230 is 100 below the element's bottom at 130, too far to belong
         // to it, so the element's corner is used.
         p.prevRect = CaretRect{200, 205, 210, 230};
       },
       true,
       "element-rect",
       {100, 130},
       0},
      {"within tolerance",
       [&](FakeProbe& p) {
         // The point (530,170) lies 30 right of the element and 40 below it, and is still
         // accepted.
         p.prevRect = CaretRect{520, 150, 530, 170};
       },
       true,
       "caret-prev",
       {530, 170},
       0},
      {"no text range: element",
       [&](FakeProbe& p) { p.selection = false; },
       true,
       "element-rect",
       {100, 130},
       0},
      {"no element rect: text point",
       [&](FakeProbe& p) {
         // Without an element rectangle there is nothing to measure the caret against, so the
         // point is taken as it is, even below the window's bottom at 800.
         p.element.reset(), p.prevRect = CaretRect{900, 900, 910, 920};
       },
       true,
       "caret-prev",
       {910, 920},
       0},
      {"no element rect, no point",
       [&](FakeProbe& p) { p.element.reset(); },
       false,
       "none",
       {0, 0},
       0},
      {"unreadable text counts as not empty",
       [&](FakeProbe& p) { p.text.reset(), p.prevRect = prev; },
       true,
       "caret-prev",
       {210, 125},
       0},
      {"no text pattern",
       [&](FakeProbe& p) { p.textPattern = false; },
       true,
       "element-rect",
       {100, 130},
       -1},
      {"no text pattern, no rect",
       [&](FakeProbe& p) { p.textPattern = false, p.element.reset(); },
       false,
       "none",
       {0, 0},
       -1},
      {"other process", [&](FakeProbe& p) { p.pidOk = false; }, false, "none", {0, 0}, -1},
      {"small non-edit element",
       [&](FakeProbe& p) { p.type = 50000; },
       true,
       "element-rect",
       {100, 130},
       -1},
      {"non-edit covering the window",
       [&](FakeProbe& p) {
         // A non-edit element as large as its window says nothing about where the caret is, so its
         // corner is refused. The next case covers 600 of 1000 in width at full height, 60
         // percent, and is accepted.
         p.type = 50000, p.element = CaretRect{0, 0, 1000, 800};
       },
       false,
       "none",
       {0, 0},
       -1},
      {"non-edit at 60 percent",
       [&](FakeProbe& p) {
         p.type = 50000, p.element = CaretRect{0, 0, 600, 800};
       },
       true,
       "element-rect",
       {0, 800},
       -1},
      {"non-edit, window unknown",
       [&](FakeProbe& p) { p.type = 50000, p.window.reset(); },
       false,
       "none",
       {0, 0},
       -1},
  };
  for (const Case& c : cases) {
    FakeProbe probe;
    c.setup(probe);
    const CaretQueryResult r = runCaretQuery(probe);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.ok, c.wantOk);
    EXPECT_STREQ(r.strategy, c.wantStrategy);
    EXPECT_EQ(r.pt.x, c.wantPt.x);
    EXPECT_EQ(r.pt.y, c.wantPt.y);
    EXPECT_EQ(r.emptyDoc, c.wantEmptyDoc);
    if (c.wantEmptyDoc == 1) {
      EXPECT_EQ(probe.prevAsked, 0);  // never the character before the caret
    }
  }
}

// The keyboard's path: whatever the worker does, the answer is there at once.
TEST(CaretLocator, KeyPathNeverWaitsForTheWorker) {
  Sim sim;
  // Unlike in the failed worker test, workerFailed() is not called, so the state still counts on
  // an answer and keeps its request pending.
  sim.workerAlive = false;  // a worker that takes requests and never answers
  CaretPt p;
  const uint64_t start = sim.clock;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(sim.state.caretPointNow(kWinA, p));
    sim.clock += 200;
  }
  EXPECT_EQ(sim.waits, 0);
  EXPECT_EQ(sim.locks, 0);
  EXPECT_EQ(sim.clock - start, 600u) << "only the test moved the clock";
  const auto asked = std::count_if(sim.lines.begin(), sim.lines.end(), [](const std::string& l) {
    return l.find("asked=1") != std::string::npos;
  });
  // The first call posts the request; the calls at 200 and 400 ms find it still pending and log
  // asked=0.
  EXPECT_EQ(asked, 1) << "one request stays in flight; it is not asked again";
  EXPECT_NE(sim.lastLine().find(" asked=0 stale=0 pt=0,0"), std::string::npos);
}

TEST(CaretLocator, KeyPathAsksThenIsToldThenHits) {
  Sim sim;
  sim.script = {{80, found(10, 20)}, {30, found(12, 22)}};
  CaretPt p;
  EXPECT_FALSE(sim.state.caretPointNow(kWinA, p)) << "a miss: the window goes elsewhere first";
  // Nothing has started yet because Sim's worker runs only when time passes, and this path never
  // waits.
  ASSERT_EQ(sim.started.size(), 0u);
  sim.idle(79);
  EXPECT_TRUE(sim.answers.empty());
  sim.idle(1);
  ASSERT_EQ(sim.answers.size(), 1u) << "the worker says when the point is there";
  EXPECT_EQ(sim.answers[0], kWinA);
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p));
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(sim.started.size(), 1u) << "a fresh hit asks nothing";

  sim.idle(200);
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p));
  EXPECT_EQ(p.x, 10) << "an old hit answers at once and refreshes behind";
  // Exactly the length of the refresh, which starts with this idle time, so the new point is there
  // for the next call.
  sim.idle(30);
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(sim.waits, 0);
}

TEST(CaretLocator, KeyPathFallsBackToStaleAndRoughPoints) {
  Sim sim;
  sim.script = {{10, found(10, 20)}, {10, found(50, 60, kStrategyElementRect)}};
  CaretPt p;
  sim.state.caretPointNow(kWinA, p);
  sim.idle(10);
  sim.state.onFocusChange(kWinA);  // the cache goes, the stale copy stays
  sim.idle(5);
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p)) << "the stale copy while the prefetch runs";
  EXPECT_EQ(p.x, 10);
  // The prefetch had 5 of its 10 ms left, so its answer arrives here and the corner is 5 ms old at
  // the next call.
  sim.idle(10);
  ASSERT_EQ(sim.answers.size(), 2u) << "an element's corner is told as well";
  const size_t asked = sim.started.size();
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p));
  EXPECT_EQ(p.x, 50) << "the new corner beats the old caret";
  EXPECT_EQ(sim.started.size(), asked) << "and is not asked for again at once";
  sim.idle(200);
  ASSERT_TRUE(sim.state.caretPointNow(kWinA, p));
  EXPECT_EQ(p.x, 10) << "an old corner gives way to the stale caret";
  // The script is empty by now, so the new query fails after 10 ms. Its retry would come 250 ms
  // later, outside these 20 ms, which keeps the count at one more.
  sim.idle(20);
  EXPECT_EQ(sim.started.size(), asked + 1) << "and a new query is asked";
  EXPECT_EQ(sim.waits, 0);
}

TEST(CaretLocator, PasswordFieldIsKnownWithoutWaiting) {
  FakeProbe probe;
  probe.password = true;
  probe.type = 50033;  // a pane without a rectangle: no point, but the answer counts
  probe.element.reset();
  const CaretQueryResult pw = runCaretQuery(probe);
  EXPECT_TRUE(pw.password);
  EXPECT_FALSE(pw.ok);
  // The process check comes before the password check, so the flag stays false although the probe
  // still reports a password field.
  probe.pidOk = false;
  EXPECT_FALSE(runCaretQuery(probe).password) << "another process's element says nothing";

  Sim sim;
  CaretQueryResult plain = found(1, 2);
  // The first answer has no point, yet its password flag must still be recorded when it is
  // published.
  sim.script = {{10, pw}, {10, plain}};
  sim.state.onFocusChange(kWinA);
  EXPECT_FALSE(sim.state.passwordFocus(kWinA)) << "not known before the query";
  sim.idle(10);
  EXPECT_TRUE(sim.state.passwordFocus(kWinA));
  EXPECT_FALSE(sim.state.passwordFocus(kWinB));
  // Posts the second query at once, well before the retry that the failed first one would bring,
  // and its plain answer leaves the flag cleared.
  sim.state.onFocusChange(kWinA);
  EXPECT_FALSE(sim.state.passwordFocus(kWinA)) << "a focus change forgets it";
  sim.idle(10);
  EXPECT_FALSE(sim.state.passwordFocus(kWinA)) << "the next field is no password field";
  EXPECT_EQ(sim.waits, 0);
}

}  // namespace
}  // namespace kavri
