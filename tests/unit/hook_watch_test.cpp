// The keyboard hook's watch: input the hook never saw is proved with a probe before the
// hook is put back.
#include "front/hook_watch.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(HookWatch, QuietDesktopAndTypingNeedNothing) {
  HookWatch w;
  uint64_t now = 100000;
  w.keySeen(now);
  EXPECT_EQ(w.tick(now - 5, now + 10), WatchStep::none) << "the key the hook saw";
  now += kHookWatchPeriodMs;
  EXPECT_EQ(w.tick(now - 3000, now), WatchStep::none) << "no input since";
}

TEST(HookWatch, UnseenInputIsProvedByAProbe) {
  HookWatch w;
  uint64_t now = 100000;
  w.keySeen(now);
  now += kHookWatchPeriodMs;
  // The mouse moved: the probe reaches the living hook and nothing else happens.
  ASSERT_EQ(w.tick(now - 100, now), WatchStep::probe);
  const uint64_t probeTime = now;
  w.keySeen(probeTime + 2);
  now += kHookWatchPeriodMs;
  EXPECT_EQ(w.tick(probeTime, now), WatchStep::none);
  now += kHookWatchPeriodMs;
  EXPECT_EQ(w.tick(probeTime, now), WatchStep::none) << "the probe's own input was seen";
}

TEST(HookWatch, AProbeNeverSeenPutsTheHookBack) {
  HookWatch w;
  uint64_t now = 100000;
  w.keySeen(now);
  now += kHookWatchPeriodMs;
  ASSERT_EQ(w.tick(now - 100, now), WatchStep::probe) << "keys typed, none seen";
  EXPECT_EQ(w.tick(now, now + kHookProbeAnswerMs - 1), WatchStep::none) << "still in time";
  now += kHookWatchPeriodMs;
  ASSERT_EQ(w.tick(now - kHookWatchPeriodMs, now), WatchStep::reinstall);
  w.reinstalled(now);
  now += kHookWatchPeriodMs;
  EXPECT_EQ(w.tick(now - 2 * kHookWatchPeriodMs, now), WatchStep::none)
      << "input from before the reinstall proves nothing";
  EXPECT_EQ(w.tick(now - 10, now), WatchStep::probe) << "new unseen input is probed again";
}

TEST(HookWatch, KeysOfAWindowAboveUsProveNothing) {
  HookWatch w;
  uint64_t now = 100000;
  w.keySeen(now);
  now += kHookWatchPeriodMs;
  ASSERT_EQ(w.tick(now - 100, now), WatchStep::probe);
  w.blind(now + 10);  // the probe cannot reach such a window's input either
  now += kHookWatchPeriodMs;
  EXPECT_EQ(w.tick(now - kHookWatchPeriodMs, now), WatchStep::none) << "no reinstall";
}

TEST(HookWatch, SystemEventsThatLoseHooks) {
  EXPECT_TRUE(HookWatch::reinstallAfter(SystemEvent::resume));
  EXPECT_TRUE(HookWatch::reinstallAfter(SystemEvent::sessionUnlock));
  EXPECT_TRUE(HookWatch::reinstallAfter(SystemEvent::sessionConnect));
  EXPECT_FALSE(HookWatch::reinstallAfter(SystemEvent::suspend));
  EXPECT_FALSE(HookWatch::reinstallAfter(SystemEvent::other));
}

}  // namespace
}  // namespace kavri
