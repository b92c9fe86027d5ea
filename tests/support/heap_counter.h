#pragma once
/// Counts heap allocations made through operator new, so that a benchmark can show that its
/// per-frame path allocates nothing.

#include <cstddef>

namespace HeapCounter {
void Reset();
size_t Count();
}  // namespace HeapCounter
