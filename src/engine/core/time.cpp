/*
 * Splits a DateTime into local calendar parts and answers questions about game time. Each calendar
 * getter converts the stored microseconds anew, and the Time functions read the shared
 * Clock::State() on every call, keeping nothing of their own.
 */
#include "platform/time.h"

#include <ctime>

#include "engine/core/clock.h"

namespace {
// Whole seconds only: 1,999,999 microseconds gives second 1. localtime_r fills the caller's
// struct, where localtime would use a shared one.
std::tm LocalParts(int64_t microseconds) {
    std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}
}  // namespace

int DateTime::Year() const {
    // tm_year counts from 1900, so 124 means 2024.
    return LocalParts(microsecondsSinceEpoch).tm_year + 1900;
}
int DateTime::Month() const {
    // tm_mon runs from 0 to 11.
    return LocalParts(microsecondsSinceEpoch).tm_mon + 1;
}
int DateTime::Day() const {
    return LocalParts(microsecondsSinceEpoch).tm_mday;
}
int DateTime::Hour() const {
    return LocalParts(microsecondsSinceEpoch).tm_hour;
}
int DateTime::Minute() const {
    return LocalParts(microsecondsSinceEpoch).tm_min;
}
int DateTime::Second() const {
    return LocalParts(microsecondsSinceEpoch).tm_sec;
}

namespace Time {
float DeltaTime() {
    // Inside a fixed step this is the step's length, so the same movement code works in both kinds
    // of update.
    return Clock::State().inFixedStep ? Clock::State().fixedDeltaTime : Clock::State().deltaTime;
}
float FixedDeltaTime() {
    return Clock::State().fixedDeltaTime;
}
double GameTime() {
    return Clock::State().gameTime;
}
uint64_t FrameCount() {
    return Clock::State().frameCount;
}
DateTime LocalNow() {
    const auto& state = Clock::State();
    if (state.realClock)
        return Clock::WallNow();
    // The virtual clock: the wall time at start plus the game time since, so durations are game time.
    return DateTime{state.startWallTime.microsecondsSinceEpoch + static_cast<int64_t>(state.gameTime * 1e6)};
}
}  // namespace Time
