/*
 * Keeps the one clock state that the frame loop advances, and reads the system clock for dates and
 * the steady clock for elapsed seconds.
 */
#include "engine/core/clock.h"

#include <chrono>

namespace Clock {
ClockState& State() {
    static ClockState state;
    return state;
}

DateTime WallNow() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return DateTime{std::chrono::duration_cast<std::chrono::microseconds>(now).count()};
}

double MonotonicSeconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}
}  // namespace Clock
