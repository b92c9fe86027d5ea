#pragma once
/// The weighted random choice over a list of pause ranges: each range is taken with a chance in
/// proportion to its weight.

#include <vector>

class SpawnRange;

namespace Weights {

class Weights {
public:
    /// The chosen range, or nullptr when the list is empty or every weight is 0. Draws from the
    /// game's one random source, so consecutive calls are independent.
    static SpawnRange* GetRandomedRange(std::vector<SpawnRange>& ranges);

    Weights() = delete;
};

}  // namespace Weights
