// The 64-bit finalizer of MurmurHash3: every input bit reaches every output bit, so that the
// open-addressing tables can index by any slice of a key made of packed characters. The
// shipped word_pairs.bin holds keys mixed by it: a change here needs the file packed again.
#pragma once

#include <cstdint>

namespace kavri {

inline uint64_t mix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

}  // namespace kavri
