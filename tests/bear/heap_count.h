#pragma once
/// Counts heap allocations made through operator new in this test program, so a test can show that
/// a stretch of frames allocates nothing.

#include <cstddef>

namespace HeapCount {
void Reset();
size_t Count();
}  // namespace HeapCount
