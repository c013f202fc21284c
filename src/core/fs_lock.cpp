// The save lock on each system: LockFileEx on Windows, flock elsewhere. Both lock per open
// file, not per process, so two threads of one process exclude each other as two processes do.
#include "core/fs_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kavri {

namespace {

// Between two tries of a busy lock: short beside a save, long beside a system call.
constexpr std::chrono::milliseconds kLockPoll{5};

enum class Try { taken, busy, failed };

#ifdef _WIN32
HANDLE handleOf(intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

// Opens (or creates) the lock file; busy while another program holds it open unshared.
Try openLockFile(const std::string& path, intptr_t& out) {
  HANDLE h = CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? Try::busy : Try::failed;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Try::failed;
  }
  out = reinterpret_cast<intptr_t>(h);
  return Try::taken;
}

Try tryLock(intptr_t h) {
  OVERLAPPED at{};
  if (LockFileEx(handleOf(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return Try::taken;
  return GetLastError() == ERROR_LOCK_VIOLATION ? Try::busy : Try::failed;
}

void closeLock(intptr_t h) {
  OVERLAPPED at{};
  UnlockFileEx(handleOf(h), 0, 1, 0, &at);
  CloseHandle(handleOf(h));
}
#else
Try openLockFile(const std::string& path, intptr_t& out) {
  // Non-blocking: a FIFO planted under the name must not hold the save up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return Try::failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Try::failed;
  }
  out = fd;
  return Try::taken;
}

Try tryLock(intptr_t fd) {
  for (;;) {
    if (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) == 0) return Try::taken;
    if (errno != EINTR) return errno == EWOULDBLOCK ? Try::busy : Try::failed;
  }
}

void closeLock(intptr_t fd) {
  ::close(static_cast<int>(fd));  // lets go of the lock
}
#endif

}  // namespace

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    release();
    handle_ = std::exchange(o.handle_, kNone);
  }
  return *this;
}

void FileLock::release() {
  if (held()) closeLock(std::exchange(handle_, kNone));
}

LockResult lockFile(const std::string& lockPath, std::chrono::milliseconds wait, FileLock& out) {
  out.release();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  intptr_t h = FileLock::kNone;
  for (;;) {
    Try t = h == FileLock::kNone ? openLockFile(lockPath, h) : Try::taken;
    if (t == Try::taken) t = tryLock(h);
    if (t == Try::taken) {
      out.handle_ = h;
      return LockResult::taken;
    }
    if (t == Try::failed || std::chrono::steady_clock::now() >= deadline) {
      if (h != FileLock::kNone) closeLock(h);
      return t == Try::failed ? LockResult::unavailable : LockResult::busy;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kLockPoll, deadline - std::chrono::steady_clock::now()));
  }
}

}  // namespace kavri
