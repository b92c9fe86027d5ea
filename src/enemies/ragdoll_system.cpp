/*
 * Switches a bot's body between animated and physical. Awake records, for each entry of _rgbs, the
 * bone's collider and local pose, and ties the bone's marker to the bot's controller. MakePhysical
 * then hands the bones to physics, and MakeKinematic takes them back and restores the recorded
 * poses, so Awake must run while the figure still stands as built.
 */
#include "enemies/ragdoll_system.h"

#include <string>

#include "enemies/bone_component.h"
#include "enemies/bot_interaction_controller.h"
#include "platform/log.h"

namespace Ragdoll {

LK_REGISTER_COMPONENT(Ragdoll::RagdollSystem, "RagdollSystem")
void RagdollSystem::Reflect(Reflector<RagdollSystem>& r) {
    r.Field("_rgbs", &RagdollSystem::_rgbs);
}

void RagdollSystem::Awake() {
    _colliders.clear();
    _restPoses.clear();
    _mainCollider = GetComponent<CapsuleCollider>();
    _animator = GetComponent<Animator>();
    _botInteractionController = GetComponent<BotSystem::BotInteractionController>();
    for (const Ref<Rigidbody>& ref : _rgbs) {
        Rigidbody* bone = ref.Get();
        if (!bone) {
            Log::Warn("RagdollSystem on \"" + GetGameObject().Name() +
                      "\": _rgbs holds an empty entry; expected a bone's Rigidbody");
            // Placeholders keep _restPoses in step with _rgbs: MakeKinematic uses one index for
            // both, and a skipped entry would give later bones the wrong pose.
            _colliders.emplace_back();
            _restPoses.push_back({Math::ZERO, Math::IDENTITY});
            continue;
        }
        GameObject& object = bone->GetGameObject();
        BoneComponent* marker = object.GetComponent<BoneComponent>();
        if (!marker)
            marker = object.AddComponent<BoneComponent>();
        marker->SetUp(_botInteractionController.Get());
        _colliders.emplace_back(object.GetComponent<Collider>());
        _restPoses.push_back({object.GetTransform().LocalPosition(), object.GetTransform().LocalRotation()});
    }
}

void RagdollSystem::MakePhysical() {
    SetCollisionMode(false);
    _isRagdoll = true;
    // A running animator would keep writing its pose over the bones that physics now moves.
    if (Animator* animator = _animator.Get())
        animator->SetEnabled(false);
    if (CapsuleCollider* main = _mainCollider.Get())
        main->SetIsTrigger(true);
    for (const Ref<Rigidbody>& ref : _rgbs) {
        if (Rigidbody* bone = ref.Get()) {
            bone->SetIsKinematic(false);
            bone->SetVelocity(Math::ZERO);
            bone->SetAngularVelocity(Math::ZERO);
        }
    }
}

void RagdollSystem::MakeKinematic() {
    _isRagdoll = false;
    if (Animator* animator = _animator.Get())
        animator->SetEnabled(true);
    if (CapsuleCollider* main = _mainCollider.Get())
        main->SetIsTrigger(false);
    for (size_t i = 0; i < _rgbs.size(); ++i) {
        Rigidbody* bone = _rgbs[i].Get();
        if (!bone)
            continue;
        // The bone leaves physics before its pose is written, so the simulation no longer drives
        // it away.
        bone->SetIsKinematic(true);
        bone->GetTransform().SetLocalPosition(_restPoses[i].position);
        bone->GetTransform().SetLocalRotation(_restPoses[i].rotation);
    }
}

void RagdollSystem::SetCollisionMode(bool isTrigger) {
    for (const Ref<Collider>& ref : _colliders) {
        if (Collider* collider = ref.Get())
            collider->SetIsTrigger(isTrigger);
    }
}

void RagdollSystem::SetForce(const Vector3& dir, float force) {
    Vector3 direction = Math::Normalized(dir);
    for (const Ref<Rigidbody>& ref : _rgbs) {
        // With force 10, a bone of mass 2 gets 20 and one of mass 0.5 gets 5; both accelerate at
        // 10, so the body moves as a whole.
        if (Rigidbody* bone = ref.Get())
            bone->AddForce(direction * force * bone->Mass(), ForceMode::Force);
    }
}

}  // namespace Ragdoll
