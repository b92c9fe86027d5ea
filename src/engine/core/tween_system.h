#pragma once
/// Advances every value animation once per frame, after Update and the routines.

#include <cstddef>

namespace TweenSystem {
void Advance(float dt);
void Reset();
size_t ActiveCount();
}  // namespace TweenSystem
