#pragma once
/// A bot's melee on the character: a trigger child that notices the character, a loop that starts
/// the attack animation when the character is close and in front, and the hit at the strike.

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

class PlayerInteractionController;

namespace BotSystem {

class BotInteractionController;

class BotAttack : public Component {
    LK_COMPONENT(BotAttack)
public:
    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;

    /// The strike of the attack animation: damages the character if it is still within reach.
    void MakeHit();
    void AttackWithParameters();
    bool KnowsPlayer() const { return static_cast<bool>(_playerInteractionController); }

private:
    Routine Attacking();

    float _timeBtwAttacks = 2;
    float _damage = 0.5f;
    float _maxHitDistance = 2.87f;
    float _maxHitAngle = 100;
    Ref<Animator> _animator;
    // The character, remembered from the first contact and never forgotten.
    Ref<PlayerInteractionController> _playerInteractionController;
    Ref<BotInteractionController> _botInteractionController;
};

}  // namespace BotSystem
