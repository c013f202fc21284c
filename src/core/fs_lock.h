// A lock between the processes (and the threads) that save one user file, so that two saves
// never check and replace it at the same time. It lives on a file of its own beside the user
// file, locked with the system's exclusive file lock, which the system lets go of when its
// holder ends, however it ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kavri {

// How long a save waits for another process's save before it gives up and is tried again
// later: a save holds the lock for a few milliseconds, a large list's for well under this.
inline constexpr std::chrono::milliseconds kSaveLockWait{2000};

enum class LockResult {
  taken,
  busy,         // held by another save for the whole wait
  unavailable,  // the lock file cannot be made or locked (a directory, a link, no lock support)
};

// The lock, held for as long as this lives.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(FileLock&& o) noexcept : handle_(o.handle_) { o.handle_ = kNone; }
  FileLock& operator=(FileLock&& o) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return handle_ != kNone; }
  void release();

 private:
  friend LockResult lockFile(const std::string& lockPath, std::chrono::milliseconds wait,
                             FileLock& out);
  static constexpr intptr_t kNone = -1;  // no descriptor, and INVALID_HANDLE_VALUE on Windows
  intptr_t handle_ = kNone;              // a file descriptor, or a Windows file handle
};

// Takes the exclusive lock on lockPath, which is created when missing (never through a link)
// and never removed: one left behind is harmless, and removing it while another save waits
// on it would let two saves in at once. Waits up to wait for another holder.
LockResult lockFile(const std::string& lockPath, std::chrono::milliseconds wait, FileLock& out);

// Takes the lock for a save; tests hand in one that is busy, missing or slow.
using FileLocker = std::function<LockResult(const std::string& lockPath, FileLock& out)>;

inline LockResult lockForSave(const std::string& lockPath, FileLock& out) {
  return lockFile(lockPath, kSaveLockWait, out);
}

}  // namespace kavri
