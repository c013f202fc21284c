/*
 * Passes caret queries from the GUI thread to a worker and the answers back, all under one lock
 * and one condition variable. A caller fills the single request slot, raises seq_ and wakes the
 * worker, which takes the slot in waitForWork and returns its answer through publish. seq_ ties an
 * answer to its request, while focusGen_ exposes answers to questions asked before the last focus
 * change. Points from text ranges go to cache_ and stale_, and an element's corner goes to rough_.
 * FocusEventFilter stands apart, with its own state and no lock.
 */
#include "front/uia_caret_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kavri {

namespace {

std::string vformat(const char* format, va_list args) {
  // Longer lines are cut to 511 characters, which leaves room for the terminating zero.
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  return buf;
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat(format, args);
  va_end(args);
  return s;
}

// Window handles and object ids are printed as on Windows, where long is 32 bits.
unsigned long hex32(long v) {
  // Where long is 64 bits, the cast drops the sign extension, so -4 prints as FFFFFFFC there too.
  return static_cast<uint32_t>(v);
}

// Holds the lock for one scope.
class Locked {
 public:
  explicit Locked(CaretSync& sync) : sync_(sync) { sync_.lock(); }
  ~Locked() { sync_.unlock(); }
  // A copy would unlock the same lock twice.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CaretSync& sync_;
};

}  // namespace

void CaretLocatorState::logf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  host_.log(vformat(fmt, args));
  va_end(args);
}

bool CaretLocatorState::caretPoint(CaretWindow w, CaretPt& out, uint32_t waitMs) {
  if (!w) return false;
  Locked lock(sync_);
  // Without a worker nobody would ever answer: the keyboard path must not wait for it.
  if (failed_) return false;
  const uint64_t start = sync_.now();

  // Ticks are taken under this lock from the same clock, so the unsigned difference does not wrap
  // as long as that clock never runs backwards.
  if (cache_.holds(w) && start - cache_.tick <= kCaretCacheLifeMs) {
    out = cache_.pt;
    const uint64_t age = start - cache_.tick;
    // At an age of 100 ms the point is simply returned; at 400 ms it is still returned at once,
    // but a new query is filed unless one is under way.
    const bool refresh = age > kCaretRefreshAgeMs && !busy_;
    if (refresh) {
      ++seq_;
      busy_ = true;
      reqWindow_ = w;
      sync_.wakeAll();
    }
    logf("UIA cache-HIT hwnd=%p age=%llums pt=%ld,%ld refresh=%d", w,
         static_cast<unsigned long long>(age), out.x, out.y, refresh ? 1 : 0);
    return true;
  }
  // The age does not count here: an expired entry for w keeps the caller's waitMs, while no entry
  // at all raises 50 to 120.
  if (!cache_.holds(w)) waitMs = std::max(waitMs, kCaretMinWaitMs);

  const auto staleFor = [&](uint64_t now) {
    return stale_.holds(w) && now - stale_.tick <= kCaretStaleLifeMs;
  };

  // Joins the query under way instead of filing another, which would overwrite the single request
  // slot.
  if (busy_) {
    sync_.wait(waitMs);
    const uint64_t now = sync_.now();
    const auto ms = static_cast<unsigned long long>(now - start);
    if (cache_.holds(w)) {
      out = cache_.pt;
      logf("UIA BUSY-wait hwnd=%p ms=%llu newResult=1 stale=0 pt=%ld,%ld", w, ms, out.x, out.y);
      return true;
    }
    if (staleFor(now)) {
      out = stale_.pt;
      logf("UIA BUSY-wait hwnd=%p ms=%llu newResult=0 stale=1 pt=%ld,%ld", w, ms, out.x, out.y);
      return true;
    }
    logf("UIA BUSY-wait hwnd=%p ms=%llu newResult=0 stale=0 pt=0,0", w, ms);
    return false;
  }

  const uint32_t mine = ++seq_;
  busy_ = true;
  reqWindow_ = w;
  sync_.wakeAll();
  sync_.wait(waitMs);
  const uint64_t now = sync_.now();
  const auto ms = static_cast<unsigned long long>(now - start);
  // The number proves that the answer belongs to this request. resOk_ also admits an element's
  // corner, which cache_ never holds, so the point is taken from resPt_.
  if (doneSeq_ == mine && resOk_) {
    out = resPt_;
    logf("UIA SYNC hwnd=%p ms=%llu ok=1 stale=0 pt=%ld,%ld strategy=%s", w, ms, out.x, out.y,
         lastStrategy_);
    return true;
  }
  if (staleFor(now)) {
    out = stale_.pt;
    logf("UIA SYNC hwnd=%p ms=%llu ok=0 stale=1 pt=%ld,%ld strategy=%s", w, ms, out.x, out.y,
         lastStrategy_);
    return true;
  }
  logf("UIA SYNC hwnd=%p ms=%llu ok=0 stale=0 pt=0,0 strategy=%s", w, ms, lastStrategy_);
  return false;
}

bool CaretLocatorState::caretPointNow(CaretWindow w, CaretPt& out) {
  if (!w) return false;
  Locked lock(sync_);
  if (failed_) return false;
  const uint64_t now = sync_.now();
  const bool fresh = cache_.holds(w) && now - cache_.tick <= kCaretCacheLifeMs;
  const uint64_t age = fresh ? now - cache_.tick : 0;
  // A query in flight (a focus change's prefetch, most often) answers for w as well; when
  // it was for another window, the answer's notice brings the caller back to ask again.
  const bool roughNew = !fresh && rough_.holds(w) && now - rough_.tick <= kCaretRefreshAgeMs;
  // Without a fresh point age is 0, so the !fresh test does the asking; a recent corner in rough_
  // suppresses it.
  const bool ask = !busy_ && !roughNew && (!fresh || age > kCaretRefreshAgeMs);
  if (ask) {
    ++seq_;
    busy_ = true;
    reqWindow_ = w;
    sync_.wakeAll();
  }
  if (fresh) {
    out = cache_.pt;
    logf("UIA cache-HIT hwnd=%p age=%llums pt=%ld,%ld refresh=%d", w,
         static_cast<unsigned long long>(age), out.x, out.y, ask ? 1 : 0);
    return true;
  }
  // A whole element's corner, just found: better than an old caret, and asking again at
  // once would only find the same.
  if (rough_.holds(w) && now - rough_.tick <= kCaretRefreshAgeMs) {
    out = rough_.pt;
    logf("UIA NOWAIT hwnd=%p rough=1 pt=%ld,%ld", w, out.x, out.y);
    return true;
  }
  const bool stale = stale_.holds(w) && now - stale_.tick <= kCaretStaleLifeMs;
  if (stale) out = stale_.pt;
  logf("UIA NOWAIT hwnd=%p asked=%d stale=%d pt=%ld,%ld", w, ask ? 1 : 0, stale ? 1 : 0,
       stale ? out.x : 0L, stale ? out.y : 0L);
  return stale;
}

bool CaretLocatorState::passwordFocus(CaretWindow w) {
  Locked lock(sync_);
  // Without the test of w, a null window would match the null that stands for no password field.
  return w && passwordWindow_ == w;
}

void CaretLocatorState::onFocusChange(CaretWindow root) {
  if (!root) return;
  Locked lock(sync_);
  // A query still running now carries an old generation, so its answer is neither cached nor
  // retried.
  ++focusGen_;
  ++seq_;
  reqWindow_ = root;
  // stale_ survives on purpose, as the fallback when the user returns to its window within a
  // minute.
  cache_.valid = false;
  rough_.valid = false;
  passwordWindow_ = nullptr;
  clearRetry();
  busy_ = true;
  logf("UIA focus-CHANGE hwnd=%p gen=%u", root, focusGen_);
  sync_.wakeAll();
}

void CaretLocatorState::workerFailed() {
  Locked lock(sync_);
  failed_ = true;
  busy_ = false;
  reqWindow_ = nullptr;
  clearRetry();
  // Releases a caller already waiting in caretPoint, which then falls back to stale_ or returns
  // false.
  sync_.wakeAll();
}

bool CaretLocatorState::takeWorkLocked(Request& r, uint32_t& sleepMs) {
  const uint64_t now = sync_.now();
  // A filed request goes before a due retry. If a focus change replaced an earlier one, only the
  // newest window and number are taken.
  if (reqWindow_) {
    r.window = reqWindow_;
    r.seq = seq_;
  } else if (retryWindow_ && now >= retryAt_) {
    // The retry state stays: publishing counts this retry against it.
    r.window = retryWindow_;
    // A retry gets its own number, so its answer cannot pass for that of a request filed
    // meanwhile.
    r.seq = ++seq_;
  } else {
    sleepMs = kWaitForever;
    // retryAt_ lies ahead here, since a due retry was taken above: due at 1250 and now 1100 gives
    // a sleep of 150.
    if (retryWindow_ && retryAt_ - now < kWaitForever) {
      sleepMs = static_cast<uint32_t>(retryAt_ - now);
    }
    return false;
  }
  r.gen = focusGen_;
  reqWindow_ = nullptr;
  return true;
}

CaretLocatorState::Request CaretLocatorState::waitForWork() {
  Locked lock(sync_);
  Request r;
  // Each failed take sets this anew, and the loop looks again after every wake, whatever caused
  // it.
  uint32_t sleepMs = kWaitForever;
  while (!takeWorkLocked(r, sleepMs)) sync_.wait(sleepMs);
  return r;
}

void CaretLocatorState::publish(const Request& r, const CaretQueryResult& res, uint64_t ms) {
  const bool ok = res.ok;
  const bool quality = ok && std::strcmp(res.strategy, kStrategyElementRect) != 0;
  // Logged before taking the lock, so that writing the line does not hold up callers.
  logf("UIA query hwnd=%p gen=%u ms=%llu ok=%d quality=%d ph=%d mark=%04X pt=%ld,%ld strategy=%s",
       r.window, r.gen, static_cast<unsigned long long>(ms), ok ? 1 : 0, quality ? 1 : 0,
       res.emptyDoc, static_cast<unsigned>(res.firstChar), ok ? res.pt.x : 0L, ok ? res.pt.y : 0L,
       res.strategy);
  Locked lock(sync_);
  publishLocked(r, res);
}

void CaretLocatorState::publishLocked(const Request& r, const CaretQueryResult& res) {
  const uint64_t now = sync_.now();
  lastStrategy_ = res.strategy;
  resPt_ = res.ok ? res.pt : CaretPt{};
  // Set for failed and outdated answers too; resOk_ tells the waiting caller whether the point
  // counts.
  doneSeq_ = r.seq;
  const bool current = r.gen == focusGen_;
  // An outdated answer must not touch the password state of the window that has the focus now.
  if (current) passwordWindow_ = res.password ? r.window : nullptr;
  if (res.ok) {
    resOk_ = current;
    // A whole element's corner is only a guess at the caret: good enough once, not to keep.
    if (current && std::strcmp(res.strategy, kStrategyElementRect) != 0) {
      cache_ = Slot{true, r.window, res.pt, now};
      stale_ = cache_;
      host_.answered(r.window);
    } else if (current) {
      rough_ = Slot{true, r.window, res.pt, now};
      host_.answered(r.window);
    }
    clearRetry();
  } else {
    resOk_ = false;
    if (!current) {
      clearRetry();
    } else if (retryWindow_ && retryWindow_ == r.window) {
      // The first failure sets the count to 1 and failed retries raise it; the fourth makes it 5,
      // which ends the series.
      if (++retryCount_ > kCaretRetryMax) clearRetry();
    } else if (retryCount_ <= kCaretRetryFirstMax && host_.isForegroundOrItsRoot(r.window)) {
      // A window no longer in front is not worth retrying. A count left by another window's series
      // carries over.
      retryWindow_ = r.window;
      ++retryCount_;
      retryAt_ = now + kCaretRetryDelayMs;
    } else {
      clearRetry();
    }
  }
  // A request filed while this query ran is still in the slot, so busy_ must stay set for it.
  if (!reqWindow_) busy_ = false;
  sync_.wakeAll();
}

FocusEventFilter::Verdict FocusEventFilter::check(uint32_t event, CaretWindow w, long idObject,
                                                  long idChild, uint64_t now,
                                                  std::string& dropLine) {
  constexpr long kObjWindow = 0;
  constexpr long kObjClient = -4;
  if (event != kEventForeground && event != kEventFocus) return Verdict::ignore;
  const bool objectOk = idObject == kObjWindow || idObject == kObjClient;
  if (event == kEventFocus && !objectOk) {
    dropLine = format("EVT drop FOCUS hwnd=%p idObj=0x%lX", w, hex32(idObject));
    return Verdict::drop;
  }
  // Unlike a focus event, a foreground event must also concern the window itself, not a child
  // element.
  if (event == kEventForeground && (!objectOk || idChild != 0)) {
    dropLine = format("EVT drop event=0x%lX hwnd=%p idObj=0x%lX idChild=%ld", hex32(event), w,
                      hex32(idObject), idChild);
    return Verdict::drop;
  }
  // Both kinds of event share this test, and tick_ moves only on a pass: of events at 1000, 1100
  // and 1200 ms for one window, the second is ignored.
  if (w == last_ && now - tick_ < kFocusDebounceMs) return Verdict::ignore;
  last_ = w;
  tick_ = now;
  return Verdict::pass;
}

std::string FocusEventFilter::passLine(uint32_t event, CaretWindow w, long idObject, long idChild,
                                       unsigned long pid) {
  return format("EVT pass event=0x%lX hwnd=%p idObj=0x%lX idChild=%ld pid=%lu", hex32(event), w,
                hex32(idObject), idChild, pid);
}

}  // namespace kavri
