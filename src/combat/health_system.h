#pragma once
/// Hit points of a bot or of the character: takes damage, tells whether it was lethal and calls the
/// owner's death or hit callback; the floating bar beside it shows what is left.

#include "platform/action.h"
#include "platform/scene.h"

class HitFlash;
class HPBar;

class HealthSystem : public Component {
    LK_COMPONENT(HealthSystem)
public:
    /// Called when a damage leaves the hit points at 0 or below (again for every further damage).
    Action deathAction;
    /// Called when a damage leaves the hit points above 0.
    Action getDamageAction;
    float maxHp = 1;
    float currentHp = 1;

    void Awake() override;
    void Start() override;

    /// Applies the damage (negative heals, up to maxHp); true when it was lethal.
    bool SetDamage(float damage);
    /// Full hit points, bar full and fading out.
    void ResetHealthSystem();
    void ShowBar();
    /// Fades the bar out over the bar's usual fade time.
    void HideBar();
    void ForceHideBar();

private:
    Ref<HPBar> _hpBar;
    Ref<HitFlash> _hitFlash;  // on the owner, when it shows its hits
    bool _reportedBadMax = false;
};
