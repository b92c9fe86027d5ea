/*
 * Supplies one battery's share of the charge; negative settings pass through unchanged, and
 * BearHealthController and ChargeReadout both check for a positive result.
 */
#include "bear/level_manager.h"

Ref<LevelManager> LevelManager::INSTANCE;

LK_REGISTER_COMPONENT(LevelManager, "LevelManager")
void LevelManager::Reflect(Reflector<LevelManager>& r) {
    r.Field("_batteriesFillPercent", &LevelManager::_batteriesFillPercent);
}

void LevelManager::Awake() {
    INSTANCE = this;
}

int LevelManager::GetBatteryPercentByLvl(int /*level*/) const {
    return _batteriesFillPercent != 0 ? _batteriesFillPercent : DEFAULT_BATTERY_PERCENT;
}
