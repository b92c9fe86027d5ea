/*
 * Holds the hit points and passes each change on to the bar, the flash and one of two callbacks.
 * SetDamage works in a fixed order: hit points first, then bar and flash, then the callback, so a
 * callback reads the new value. Both the bar and the flash may be absent.
 */
#include "combat/health_system.h"

#include <string>

#include "combat/hit_flash.h"
#include "combat/hp_bar.h"
#include "platform/log.h"
#include "platform/math.h"

LK_REGISTER_COMPONENT(HealthSystem, "HealthSystem")
void HealthSystem::Reflect(Reflector<HealthSystem>& r) {
    r.Field("maxHp", &HealthSystem::maxHp);
}

void HealthSystem::Awake() {
    _hpBar = GetComponent<HPBar>();
    _hitFlash = GetComponentInParent<HitFlash>();
    // Full from creation, so a hit that lands before the first frame is not taken as lethal.
    currentHp = maxHp;
}

void HealthSystem::Start() {
    // Filled a second time so that a `maxHp` changed between Awake and Start takes effect.
    currentHp = maxHp;
}

bool HealthSystem::SetDamage(float damage) {
    // With `maxHp` 1 and hits of 0.5, the first leaves 0.5 and returns false, the second leaves 0
    // and returns true.
    currentHp = Math::Clamp(currentHp - damage, 0.0f, maxHp);
    if (HPBar* bar = _hpBar.Get()) {
        float fraction = 1;
        if (maxHp > 0) {
            fraction = damage / maxHp;
        } else if (!_reportedBadMax) {
            // A zero maximum would make the bar's share infinite; any hit empties the bar instead.
            _reportedBadMax = true;
            Log::Warn("HealthSystem on \"" + GetGameObject().Name() + "\": maxHp must be above 0, got " +
                      std::to_string(maxHp));
        }
        bar->ChangeBarFill(fraction);
    }
    if (HitFlash* flash = _hitFlash.Get())
        flash->Flash();
    if (currentHp <= 0) {
        // The death callback has finished by the time the caller sees true.
        deathAction.Invoke();
        return true;
    }
    getDamageAction.Invoke();
    return false;
}

void HealthSystem::ResetHealthSystem() {
    if (HPBar* bar = _hpBar.Get())
        bar->ResetHp();
    currentHp = maxHp;
}

void HealthSystem::ShowBar() {
    if (HPBar* bar = _hpBar.Get())
        bar->ShowHPBar();
}

void HealthSystem::HideBar() {
    if (HPBar* bar = _hpBar.Get())
        bar->HideHPBar();
}

void HealthSystem::ForceHideBar() {
    if (HPBar* bar = _hpBar.Get())
        bar->ForceHideHPBar();
}
