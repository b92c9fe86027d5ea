#pragma once
/// Counts heap allocations made through operator new, so that a benchmark or a test can show that
/// a per-frame path allocates nothing. Under the sanitizers, which own operator new, it counts nothing.

#include <cstddef>

namespace HeapCounter {
void Reset();
size_t Count();
/// False in sanitizer builds: a check of the count means nothing there.
bool Enabled();
}  // namespace HeapCounter
