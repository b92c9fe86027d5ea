#pragma once
/// The engine's clock state: real or virtual frame times, game time, the physics step.

#include <cstdint>

#include "platform/time.h"

namespace Clock {
struct ClockState {
    bool realClock = false;
    float virtualFrameTime = 1.0f / 60.0f;
    float deltaTime = 0;
    float fixedDeltaTime = 0.02f;
    double gameTime = 0;
    double fixedAccumulator = 0;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    DateTime startWallTime;
    double lastRealSeconds = 0;
};
ClockState& State();
DateTime WallNow();
/// Seconds on a monotonic clock.
double MonotonicSeconds();
}  // namespace Clock
