// Helpers of the name annotator that are worth checking on their own: the smoothing that
// turns a character's per-reading counts into probabilities, and the longest name it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavri {

// Characters of the longest person or organisation name: a longer line is a paragraph or
// a column pasted whole, never a name, and reading one would cost the thread that types.
inline constexpr size_t kMaxNameChars = 32;

// Counts to probabilities, pulled towards uniform while the total is small (weight
// total / (3000 + total) on the observed shares); uniform when every count is 0.
std::vector<float> smoothNameCounts(const std::vector<uint32_t>& counts);

}  // namespace kavri
