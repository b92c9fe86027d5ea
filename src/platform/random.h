#pragma once
/// The game's one random source, seeded once per run (`--seed`), so a seeded run repeats exactly.

#include <cstdint>

namespace Random {
/// A whole number from `minInclusive` to `maxExclusive`; `minInclusive` when the range is empty.
int Range(int minInclusive, int maxExclusive);
/// A float from `min` to `max`, both bounds included.
float Range(float min, float max);
/// A float in 0..1, both included.
float Value();
void Seed(uint64_t seed);
}  // namespace Random
