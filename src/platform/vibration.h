#pragma once
/// Vibration: a short rumble of a plugged-in game controller (a phone build would buzz the device).
/// Nothing happens without a controller, in headless runs or while switched off (the stored
/// "Vibro" switch).
///
///     Vibration::Pulse(0.6f, 0.15f);   // strength 0..1, seconds
///     Vibration::SetEnabled(isVibro);

namespace Vibration {
void Pulse(float strength, float seconds);
void SetEnabled(bool enabled);
bool IsEnabled();
}  // namespace Vibration
