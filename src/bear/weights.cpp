#include "bear/weights.h"

#include "bear/spawn_range.h"
#include "platform/random.h"

namespace Weights {

SpawnRange* Weights::GetRandomedRange(std::vector<SpawnRange>& ranges) {
    int sum = 0;
    for (const SpawnRange& range : ranges)
        sum += range.Weight();
    // Random::Range gives the lower bound for an empty range, so a zero sum draws 0 and the walk
    // below finds nothing.
    int draw = Random::Range(0, sum);
    int running = 0;
    for (SpawnRange& range : ranges) {
        running += range.Weight();
        if (draw < running)
            return &range;
    }
    return nullptr;
}

}  // namespace Weights
