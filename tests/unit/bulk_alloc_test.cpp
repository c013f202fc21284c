// Large start-up arrays: contents survive growing across the size where blocks come from
// the system, and blocks go back where they came from (the sanitizer build checks that).
#include "core/bulk_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kavri {
namespace {

TEST(BulkAllocTest, GrowsAndShrinksAcrossTheBulkSize) {
  std::vector<uint32_t, BulkAllocator<uint32_t>> v;
  for (uint32_t i = 0; i < 1000000; ++i) v.push_back(i * 7);  // small blocks, then bulk ones
  for (uint32_t i = 0; i < v.size(); i += 9973) ASSERT_EQ(v[i], i * 7);
  v.resize(10);
  v.shrink_to_fit();  // back to an ordinary block
  EXPECT_EQ(v.back(), 63u);
  v.resize(3000000);  // uninitialized beyond the old end, but usable
  v[2999999] = 5;
  EXPECT_EQ(v[9], 63u);
  EXPECT_EQ(v[2999999], 5u);
  std::vector<uint32_t, BulkAllocator<uint32_t>> moved = std::move(v);
  EXPECT_EQ(moved.size(), 3000000u);
}

}  // namespace
}  // namespace kavri
