#pragma once
/// Walks a bot that has climbed over its wall toward the character on the nav mesh, and runs or
/// idles its animation accordingly.

#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace BotSystem {

class BotInteractionController;

class BotFollower : public Component {
    LK_COMPONENT(BotFollower)
public:
    void Awake() override;
    void Update() override;

private:
    void Move();

    bool _forceStop = false;
    float _followSpeed = 1;
    float _distanceToStop = 0.1f;
    Ref<Animator> _animator;
    Ref<BotInteractionController> _botInteractionController;
    Ref<NavMeshAgent> _navMeshAgent;
    Ref<Rigidbody> _rb;
};

}  // namespace BotSystem
