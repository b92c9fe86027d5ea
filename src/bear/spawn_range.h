#pragma once
/// One range of pauses between battery drops, with its weight in the random choice and how many
/// times in a row it may be chosen.

#include "platform/math.h"
#include "platform/reflection.h"

class SpawnRange {
    LK_STRUCT(SpawnRange)
public:
    SpawnRange() = default;
    SpawnRange(const Vector2& range, int weight, int maxRepeats)
        : _range(range), _weight(weight), _maxRepeats(maxRepeats) {}

    /// How many times in a row this range has been chosen; kept by the battery spawner.
    int repeatCount = 0;

    /// The pause in seconds: x the lower bound, y the upper one.
    const Vector2& Range() const { return _range; }
    int Weight() const { return _weight; }
    int MaxRepeats() const { return _maxRepeats; }
    /// Exchanges the two bounds in place (a range stored upside down is put right once).
    void SwapRange();

private:
    Vector2 _range{0, 0};
    int _weight = 0;
    int _maxRepeats = 0;
};
