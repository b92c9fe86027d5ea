/*
 * Exposes a pause range to reflection; SwapRange does not compare the bounds, so calling it twice
 * restores them.
 */
#include "bear/spawn_range.h"

#include <utility>

void SpawnRange::Reflect(Reflector<SpawnRange>& r) {
    r.Field("repeatCount", &SpawnRange::repeatCount);
    r.Field("_range", &SpawnRange::_range);
    r.Field("_weight", &SpawnRange::_weight);
    r.Field("_maxRepeats", &SpawnRange::_maxRepeats);
}

void SpawnRange::SwapRange() {
    std::swap(_range.x, _range.y);
}
