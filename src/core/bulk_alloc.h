// Storage for the few large arrays built at start-up (the word list's rows and keys, the
// pair table). Elements are left uninitialized by resize(), so an array sized for the worst
// case costs nothing where it is never written; and large blocks ask the system for huge
// pages where it offers them, since first touching thousands of fresh 4 KB pages is a good
// part of what building these arrays costs.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace kavri {

// Whether a block of this many bytes is taken from the system directly (never on systems
// without huge pages for ordinary programs).
bool bulkSized(size_t bytes);
// A block for a bulk size; throws std::bad_alloc as operator new does.
void* bulkAllocate(size_t bytes);
// Returns a block from bulkAllocate of the same size.
void bulkFree(void* p, size_t bytes);

// Keeps the blocks that every key press builds and frees (a few hundred KB) in the heap
// for the next key, where the system allocator would otherwise map and unmap them each
// time, with fresh page faults on every key. Called once at start-up.
void keepHeapForTyping();

template <typename T>
struct BulkAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = BulkAllocator<U>;
  };
  BulkAllocator() = default;
  template <typename U>
  explicit BulkAllocator(const BulkAllocator<U>& /*other*/) {}

  T* allocate(size_t n) {
    if (bulkSized(n * sizeof(T))) return static_cast<T*>(bulkAllocate(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (bulkSized(n * sizeof(T)))
      bulkFree(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
  friend bool operator==(const BulkAllocator&, const BulkAllocator&) { return true; }
};

}  // namespace kavri
