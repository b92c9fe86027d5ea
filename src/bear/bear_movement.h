#pragma once
/// The awakened bear's chase: once its following is switched on it walks after the nearest bot on
/// the platform, and its attack animation's strike lands through it.

#include "platform/navigation.h"
#include "platform/scene.h"

class BearAttack;

namespace BotSystem {
class BearAnimationController;
}

class BearMovement : public Component {
    LK_COMPONENT(BearMovement)
public:
    float speed = 1;

    void Awake() override;
    void Update() override;

    /// Starts the chase (an event of the bear's landing animation).
    void TurnOnFollowing();
    /// The strike of the bear's attack animation.
    void Attack();
    bool IsFollowing() const { return _isFollowing; }

private:
    Ref<BearAttack> _bearAttack;
    Ref<BotSystem::BearAnimationController> _bearAnimationController;
    Ref<NavMeshAgent> _navMeshAgent;
    bool _isFollowing = false;
};
