// Helpers of the name annotator that are worth checking on their own: the smoothing that
// turns a character's per-reading counts into probabilities.
#pragma once

#include <cstdint>
#include <vector>

namespace kavri {

// Counts to probabilities, pulled towards uniform while the total is small (weight
// total / (3000 + total) on the observed shares); uniform when every count is 0.
std::vector<float> smoothNameCounts(const std::vector<uint32_t>& counts);

}  // namespace kavri
