#pragma once
/// The awakened bear's melee: a trigger volume keeps the bots in view, a periodic check keeps those
/// in reach and in front and starts the attack animation, and its strike damages them.

#include <vector>

#include "combat/melee_targets.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}

class BearAttack : public Component {
    LK_COMPONENT(BearAttack)
public:
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void AttackWithParameters();
    /// The strike of the bear's attack animation: every living bot marked for attack takes the damage.
    void MakeHit();

    const MeleeTargets::BotList& BotsInView() const { return _targets.InView(); }
    const MeleeTargets::BotList& BotsToAttack() const { return _targets.ToAttack(); }

private:
    Routine AttackingWithSleep();

    float _damage = 0;
    float _maxHitDistance = 2.87f;
    float _maxHitAngle = 100;
    float _timeBtwHits = 1;
    MeleeTargets _targets;
    Ref<Animator> _animator;
};
