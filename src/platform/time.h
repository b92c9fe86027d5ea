#pragma once
/// Game time. In a window the clock is real; headless runs use a virtual clock with a fixed frame
/// time, so a seeded run is repeatable frame for frame and its durations are in game time.

#include <cstdint>

/// A local date and time with sub-second precision.
struct DateTime {
    int64_t microsecondsSinceEpoch = 0;

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    /// Seconds from `earlier` to this, with fraction.
    double SecondsSince(const DateTime& earlier) const {
        return static_cast<double>(microsecondsSinceEpoch - earlier.microsecondsSinceEpoch) / 1e6;
    }
};

namespace Time {
/// Duration of the current frame; inside FixedUpdate and physics hooks, the physics step.
float DeltaTime();
/// Duration of one physics step (0.02 s by default).
float FixedDeltaTime();
/// Game time in seconds since the app started.
double GameTime();
/// Frames run since the app started.
uint64_t FrameCount();
/// The local date and time from the active clock.
DateTime LocalNow();
}  // namespace Time
