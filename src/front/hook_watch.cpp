#include "front/hook_watch.h"

namespace kavri {

WatchStep HookWatch::tick(uint64_t lastInput, uint64_t now) {
  if (probing_) {
    if (lastKey_ >= probeAt_) {
      probing_ = false;
      return WatchStep::none;
    }
    if (now - probeAt_ < kHookProbeAnswerMs) return WatchStep::none;
    probing_ = false;
    return WatchStep::reinstall;
  }
  // Input the hook did not see is most often the mouse's: only a probe tells them apart.
  if (lastInput > lastKey_ + kHookInputGraceMs) {
    probing_ = true;
    probeAt_ = now;
    return WatchStep::probe;
  }
  return WatchStep::none;
}

void HookWatch::reinstalled(uint64_t now) {
  lastKey_ = now;
  probing_ = false;
}

bool HookWatch::reinstallAfter(SystemEvent e) {
  return e == SystemEvent::resume || e == SystemEvent::sessionUnlock ||
         e == SystemEvent::sessionConnect;
}

}  // namespace kavri
