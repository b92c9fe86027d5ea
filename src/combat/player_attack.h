#pragma once
/// The character's melee: a trigger volume keeps the bots in view, a periodic check keeps those in
/// reach and in front and starts the attack animation, and its strike damages them.

#include <vector>

#include "combat/i_attack.h"
#include "combat/melee_targets.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}
namespace Player {
class PlayerMovement;
}

class PlayerAttack : public Component, public CharacterAbbilities::IAttack {
    LK_COMPONENT(PlayerAttack)
public:
    static Ref<PlayerAttack> INSTANCE;
    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void AttackWithParameters() override;
    /// The strike of the attack animation: every living bot marked for attack takes the damage.
    void MakeHit();
    /// Forgets a bot that died; a new view bot is chosen if it was the one faced.
    void DeleteDeadBot(BotSystem::BotInteractionController* bot);

    const MeleeTargets::BotList& BotsInView() const { return _targets.InView(); }
    const MeleeTargets::BotList& BotsToAttack() const { return _targets.ToAttack(); }

private:
    Routine AttackingWithSleep();
    /// Offers every bot still in view to the movement as the bot to face.
    void OfferBotsInView();

    float _damage = 0;
    float _maxHitDistance = 2.87f;
    float _maxHitAngle = 100;
    float _timeBtwHits = 1;
    Ref<Player::PlayerMovement> _playerMovement;
    MeleeTargets _targets;
    Ref<Animator> _animator;
};
