#pragma once
/// Counts heap allocations made through operator new, so the physics benchmark can show that a
/// running step allocates nothing.

#include <cstddef>

namespace PhysicsHeapCounter {
void Reset();
size_t Count();
}  // namespace PhysicsHeapCounter
