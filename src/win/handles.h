// Small RAII owners for Win32 handles used by the Win32 glue.
// Each closes its handle exactly once; moves transfer ownership.
#pragma once

#include <windows.h>

#include <utility>

namespace kavri {

// Owner of a kernel object handle closed with CloseHandle (mutexes, events, threads, files).
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : handle_(isValid(h) ? h : nullptr) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(HANDLE h = nullptr) {
    if (handle_) CloseHandle(handle_);
    handle_ = isValid(h) ? h : nullptr;
  }

 private:
  // CreateFileW fails with INVALID_HANDLE_VALUE, most other calls with null.
  static bool isValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  HANDLE handle_ = nullptr;
};

}  // namespace kavri
