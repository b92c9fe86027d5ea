#pragma once
/// Sums of numbers read from the tables and the settings file: they stop at the ends of int instead
/// of wrapping round, so a hostile value can never turn a long wait or a large count negative.

#include <limits>

namespace Counters {
inline int Add(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
}  // namespace Counters
