// The few reads every mapped data file of ours shares: little-endian words at any offset (the
// files are made and read on little-endian machines), 8-byte alignment of sections, and the
// FNV-1a checksum their headers carry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kavri::binary {

inline uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ull) {
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

inline uint64_t align8(uint64_t v) {
  return (v + 7) / 8 * 8;
}

// memcpy, not a cast: a word of a file need not be aligned in it.
inline uint32_t readU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t readU64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace kavri::binary
