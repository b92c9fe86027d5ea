#pragma once
/// Stands in the bear's place in the character's tests: a charge that takes batteries up to a full
/// 100 (clamped, as the bear's), the point batteries fly to, and a record of every charge.

#include <vector>

#include "bear/battery_receiver.h"
#include "platform/scene.h"

class BearChargeProbe : public Component, public BotSystem::IBatteryReceiver {
    LK_COMPONENT(BearChargeProbe)
public:
    bool IsFilledPercent() const override { return currentPercent == maxPercent; }
    void FillPercent(int amount) override;
    Vector3 ReceivebatteryPoint() const override;

    int currentPercent = 0;
    int maxPercent = 100;
    Vector3 receiveOffset{0, 1.5f, 0};
    /// Game time and amount of every charge.
    std::vector<double> chargeTimes;
    std::vector<int> amounts;
};
