#pragma once
/// The level's pace of the bear's charge: how many percent of a full charge one battery gives.
/// Each level configures its own value on its manager.

#include "platform/scene.h"

class LevelManager : public Component {
    LK_COMPONENT(LevelManager)
public:
    static Ref<LevelManager> INSTANCE;
    /// The share of one battery when the level configures none (0).
    static constexpr int DEFAULT_BATTERY_PERCENT = 20;

    void Awake() override;

    /// The configured percentage, or the default when it is 0. Every level carries its own manager,
    /// so the level number is not needed to find the value.
    int GetBatteryPercentByLvl(int level) const;

private:
    int _batteriesFillPercent = 0;
};
