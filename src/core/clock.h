// The time the recency of learned words and today's date are read from: seconds since the
// epoch. The engine and the dictionary take the wall clock unless a test gives them a fixed
// one, so that no test depends on when it runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace kavri {

using Clock = std::function<int64_t()>;

inline int64_t wallClockSeconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace kavri
