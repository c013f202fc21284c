// Large start-up arrays on Linux: anonymous mappings aligned to the 2 MB huge-page size and
// marked for transparent huge pages. Elsewhere the ordinary heap serves every size.
#include "core/bulk_alloc.h"

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdint>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavri {

void keepHeapForTyping() {
#if defined(__GLIBC__)
  // glibc raises both limits by itself only once a large block has been freed; fixed limits
  // keep per-key blocks in the heap from the first key on.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

#if defined(__linux__)

namespace {

constexpr size_t kHuge = size_t{2} << 20;
constexpr size_t kBulkMin = size_t{1} << 20;

size_t roundUp(size_t bytes) {
  return (bytes + kHuge - 1) / kHuge * kHuge;
}

}  // namespace

bool bulkSized(size_t bytes) {
  return bytes >= kBulkMin;
}

void* bulkAllocate(size_t bytes) {
  size_t size = roundUp(bytes);
  if (size < bytes) throw std::bad_alloc();
  // Mapped with room to spare, then trimmed to a huge-page boundary on both sides.
  size_t span = size + kHuge;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
  if (aligned > start) munmap(raw, aligned - start);
  size_t tail = start + span - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the block is still ordinary memory
  return p;
}

void bulkFree(void* p, size_t bytes) {
  munmap(p, roundUp(bytes));
}

#else

bool bulkSized(size_t /*bytes*/) {
  return false;
}
void* bulkAllocate(size_t /*bytes*/) {
  throw std::bad_alloc();
}
void bulkFree(void* /*p*/, size_t /*bytes*/) {}

#endif

}  // namespace kavri
