// The background writer of the user data: saves are taken on the engine's thread and
// written here, one at a time, so that a slow disk or a file a synchronisation client
// holds never stalls typing. A newer save replaces one not yet written (each save holds
// everything); a failed save is logged and tried again until it succeeds or a newer one
// takes its place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/engine.h"

namespace kavri {

class SaveWriter {
 public:
  using WriteFn = std::function<bool(const UserDataSave&)>;
  using LogFn = std::function<void(const std::string&)>;

  // The time between two tries of a save that failed.
  static constexpr std::chrono::milliseconds kRetryDelay{1000};

  explicit SaveWriter(
      WriteFn write = [](const UserDataSave& s) { return writeUserData(s); }, LogFn log = {},
      std::chrono::milliseconds retryDelay = kRetryDelay);
  // Stops after one last try of what is still pending.
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Hands a save over; returns at once.
  void submit(UserDataSave save);
  // Waits until nothing is pending or the time is up; true when every save so far was
  // written.
  bool flush(std::chrono::milliseconds timeout);
  // Whether a save wrote the user dictionary since the last call (for Engine::noteSaved).
  bool takeUserFileWritten();
  int failures() const;

 private:
  void run();

  WriteFn write_;
  LogFn log_;
  std::chrono::milliseconds retryDelay_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a new save or the stop
  std::condition_variable idle_;  // nothing pending any more
  std::optional<UserDataSave> pending_;
  bool busy_ = false;    // a save is being written outside the lock
  bool failed_ = false;  // the newest save written so far failed
  bool userWritten_ = false;
  bool stop_ = false;
  int failures_ = 0;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace kavri
