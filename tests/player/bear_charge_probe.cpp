/*
 * Each charge updates a clamped percentage, then logs its time and amount at the same index of two
 * vectors.
 */
#include "bear_charge_probe.h"

#include <algorithm>

#include "platform/time.h"

LK_REGISTER_COMPONENT(BearChargeProbe, "BearChargeProbe")
void BearChargeProbe::Reflect(Reflector<BearChargeProbe>&) {}

void BearChargeProbe::FillPercent(int amount) {
    currentPercent = std::clamp(currentPercent + amount, 0, maxPercent);
    chargeTimes.push_back(Time::GameTime());
    // The unclamped request: 30 added at 90 of 100 logs 30, not 10.
    amounts.push_back(amount);
}

Vector3 BearChargeProbe::ReceivebatteryPoint() const {
    return GetTransform().Position() + receiveOffset;
}
