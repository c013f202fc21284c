// The caret locator's hand-over between the GUI thread and its query worker: the
// request and result slots, the per-window cache with background refresh, the stale
// fallback, retries after failed queries, and the focus-event filter. Locking, waiting
// and the clock go through CaretSync, the window system through CaretHost, so the whole
// state machine runs under a fake clock in tests.
#pragma once

#include <cstdint>
#include <string>

namespace kavri {

using CaretWindow = const void*;

struct CaretPt {
  long x = 0;
  long y = 0;
};

// Time limits and counts of the locator, in milliseconds.
inline constexpr uint64_t kCaretCacheLifeMs = 1500;
inline constexpr uint64_t kCaretRefreshAgeMs = 150;
inline constexpr uint32_t kCaretMinWaitMs = 120;
inline constexpr uint64_t kCaretStaleLifeMs = 60000;
inline constexpr uint64_t kCaretRetryDelayMs = 250;
inline constexpr int kCaretRetryFirstMax = 3;  // a first retry only while the count is at most this
inline constexpr int kCaretRetryMax = 4;       // retries stop once the count passes this
inline constexpr uint64_t kFocusDebounceMs = 150;
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

inline constexpr const char* kStrategyElementRect = "element-rect";

// What one query of the worker found.
struct CaretQueryResult {
  bool ok = false;
  CaretPt pt;
  const char* strategy = "none";  // a static string
  int emptyDoc = -1;              // -1 unknown, 0 text present, 1 empty or invisible start
  uint16_t firstChar = 0;
  bool password = false;  // the focused element is a password field
};

class CaretSync {
 public:
  virtual ~CaretSync() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  // One sleep on the condition variable with the lock held; any wake ends it.
  virtual void wait(uint32_t ms) = 0;
  virtual void wakeAll() = 0;
  virtual uint64_t now() = 0;  // milliseconds
};

class CaretHost {
 public:
  virtual ~CaretHost() = default;
  // Whether w is the foreground window or the root ancestor of it.
  virtual bool isForegroundOrItsRoot(CaretWindow w) = 0;
  virtual void log(const std::string& line) = 0;
  // Worker, with the lock held: a query for w found a current point. Whoever placed a
  // window without it may now move it; this must not block.
  virtual void answered(CaretWindow w) { (void)w; }
};

class CaretLocatorState {
 public:
  struct Request {
    CaretWindow window = nullptr;
    uint32_t seq = 0;
    uint32_t gen = 0;
  };

  CaretLocatorState(CaretSync& sync, CaretHost& host) : sync_(sync), host_(host) {}

  // GUI thread. A caret point for window w, waiting at most waitMs (at least the minimum
  // wait when nothing is cached for w); false when none is known in time.
  bool caretPoint(CaretWindow w, CaretPt& out, uint32_t waitMs);
  // GUI thread, the keyboard's path: never waits. The cached point (refreshed in the
  // background when old), else the stale copy; on a miss a query is asked for, and
  // CaretHost::answered tells when it has found a point.
  bool caretPointNow(CaretWindow w, CaretPt& out);
  // GUI thread. Focus moved to the top-level window root: drop the cache, prefetch.
  void onFocusChange(CaretWindow root);

  // Worker: UI Automation cannot be used; from now on callers never wait.
  void workerFailed();
  // Worker: blocks until a request or a due retry is there.
  Request waitForWork();
  // Worker: hands a finished query over to the callers; ms is how long it took.
  void publish(const Request& r, const CaretQueryResult& res, uint64_t ms);

  // With the lock held: the next request if one is pending or due, else false and how
  // long to sleep (kWaitForever when nothing is scheduled).
  bool takeWorkLocked(Request& r, uint32_t& sleepMs);
  void publishLocked(const Request& r, const CaretQueryResult& res);

  // GUI thread, never waits: the last current query for w found a password field.
  bool passwordFocus(CaretWindow w);

  const char* lastStrategy() const { return lastStrategy_; }
  bool failed() const { return failed_; }

 private:
  struct Slot {
    bool valid = false;
    CaretWindow window = nullptr;
    CaretPt pt;
    uint64_t tick = 0;
    bool holds(CaretWindow w) const { return valid && window == w; }
  };
  void clearRetry() {
    retryWindow_ = nullptr;
    retryCount_ = 0;
  }
  void logf(const char* format, ...);

  CaretSync& sync_;
  CaretHost& host_;

  CaretWindow reqWindow_ = nullptr;
  uint32_t seq_ = 0;
  uint32_t doneSeq_ = 0;
  bool busy_ = false;
  CaretPt resPt_;
  bool resOk_ = false;
  uint32_t focusGen_ = 0;
  Slot cache_;
  Slot stale_;
  Slot rough_;  // the last element-rectangle answer, never cached, for the keyboard's path
  CaretWindow retryWindow_ = nullptr;
  uint64_t retryAt_ = 0;
  int retryCount_ = 0;
  bool failed_ = false;
  CaretWindow passwordWindow_ = nullptr;
  const char* lastStrategy_ = "none";
};

// Which foreground and focus events reach the locator, and how often.
class FocusEventFilter {
 public:
  enum class Verdict { ignore, drop, pass };
  static constexpr uint32_t kEventForeground = 3;
  static constexpr uint32_t kEventFocus = 0x8005;

  // For a drop, dropLine receives the log line; ignore and debounce stay silent.
  Verdict check(uint32_t event, CaretWindow w, long idObject, long idChild, uint64_t now,
                std::string& dropLine);
  static std::string passLine(uint32_t event, CaretWindow w, long idObject, long idChild,
                              unsigned long pid);

 private:
  CaretWindow last_ = nullptr;
  uint64_t tick_ = 0;
};

}  // namespace kavri
