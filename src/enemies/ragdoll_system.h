#pragma once
/// The bot's skeleton of bone bodies: kinematic under the animation while the bot lives, free
/// physics when it dies, so that it collapses, drops off the wall or flies when thrown.

#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}

namespace Ragdoll {

class RagdollSystem : public Component {
    LK_COMPONENT(RagdollSystem)
public:
    void Awake() override;

    bool IsRagdoll() const { return _isRagdoll; }
    /// Bones dynamic and solid, animation off, main collider a trigger; every bone's velocity zeroed.
    void MakePhysical();
    /// Bones kinematic again in the pose the figure was built in, animation on, main collider solid.
    void MakeKinematic();
    void SetCollisionMode(bool isTrigger);
    /// Pushes every bone for one step with the same acceleration (the force scales with its mass).
    void SetForce(const Vector3& dir, float force);

    const std::vector<Ref<Rigidbody>>& Bones() const { return _rgbs; }

private:
    struct BonePose {
        Vector3 position;
        Quaternion rotation;
    };

    bool _isRagdoll = false;
    std::vector<Ref<Rigidbody>> _rgbs;
    std::vector<Ref<Collider>> _colliders;
    Ref<CapsuleCollider> _mainCollider;
    Ref<BotSystem::BotInteractionController> _botInteractionController;
    Ref<Animator> _animator;
    // Local pose of every bone as built; physics moves the bones anywhere, and a bot taken from the
    // pool must stand as a whole figure again.
    std::vector<BonePose> _restPoses;
};

}  // namespace Ragdoll
