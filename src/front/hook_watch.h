// Whether the keyboard hook is still called. Windows removes a low-level hook without a
// word (after it overran its time limit, often across sleep or the lock screen); the watch
// notices input that never reached the hook, proves it with a probe key the hook must
// see, and says when to put the hook back. The Win32 glue feeds it ticks and events.
#pragma once

#include <cstdint>

namespace kavri {

// How often the main window's timer asks, and how long a probe may take to arrive.
inline constexpr uint32_t kHookWatchPeriodMs = 3000;
inline constexpr uint64_t kHookProbeAnswerMs = 1000;
// The system's input time runs a little ahead of the hook's own clock reading.
inline constexpr uint64_t kHookInputGraceMs = 50;

enum class WatchStep { none, probe, reinstall };

// The system events after which a hook is often gone.
enum class SystemEvent { suspend, resume, sessionUnlock, sessionConnect, other };

class HookWatch {
 public:
  // The hook callback saw a key event (a probe included).
  void keySeen(uint64_t now) { lastKey_ = now; }
  // The timer: lastInput is when the system last saw input of any kind (mouse as well).
  WatchStep tick(uint64_t lastInput, uint64_t now);
  // The hook was just installed again.
  void reinstalled(uint64_t now);
  // A window above our integrity level is in front: its keys never reach a hook of ours
  // and a probe would not either, so input until now proves nothing.
  void blind(uint64_t now) { reinstalled(now); }
  // Whether the hook is to be installed again after this event.
  static bool reinstallAfter(SystemEvent e);

 private:
  uint64_t lastKey_ = 0;
  bool probing_ = false;
  uint64_t probeAt_ = 0;
};

}  // namespace kavri
