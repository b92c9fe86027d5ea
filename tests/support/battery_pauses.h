#pragma once
/// The longest pause a battery drop can draw from its ranges, for tests that wait for the drop on a
/// shipped level whatever its configured pauses: a range (x, y) gives pauses up to y + 1 seconds.

#include <algorithm>
#include <vector>

#include "bear/spawn_range.h"

inline float LongestBatteryPause(const std::vector<SpawnRange>& ranges) {
    float longest = 0;
    for (const SpawnRange& range : ranges)
        longest = std::max({longest, range.Range().x + 1, range.Range().y + 1});
    return longest;
}
