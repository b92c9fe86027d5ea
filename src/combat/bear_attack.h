#pragma once
/// The awakened bear's melee: a trigger volume keeps the bots in view, a periodic check keeps those
/// in reach and in front and starts the attack animation, and its strike damages them.

#include <vector>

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
    /// Room kept in the lists so that bots coming and going never grow them during play.
    static constexpr size_t RESERVED_BOTS = 64;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void AttackWithParameters();
    /// The strike of the bear's attack animation: every living bot marked for attack takes the damage.
    void MakeHit();

    const std::vector<Ref<BotSystem::BotInteractionController>>& BotsInView() const { return _botsInView; }
    const std::vector<Ref<BotSystem::BotInteractionController>>& BotsToAttack() const {
        return _botsToAttack;
    }

private:
    Routine AttackingWithSleep();
    void DeleteDeadBot(BotSystem::BotInteractionController* bot);

    float _damage = 0;
    float _maxHitDistance = 2.87f;
    float _maxHitAngle = 100;
    float _timeBtwHits = 1;
    std::vector<Ref<BotSystem::BotInteractionController>> _botsInView;
    std::vector<Ref<BotSystem::BotInteractionController>> _botsToAttack;
    Ref<Animator> _animator;
};
