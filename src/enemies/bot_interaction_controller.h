#pragma once
/// The main component of an enemy bot: its kind, its climb up a road's wall and over the top, its
/// deaths (knocked off the wall, killed on the platform, thrown), its return to the pool, and the
/// look it shows while the aim line marks it.

#include <memory>
#include <vector>

#include "enemies/state_mode.h"
#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

class HealthSystem;

namespace LevelParts {
class Road;
}
namespace Ragdoll {
class RagdollSystem;
}

namespace BotSystem {

class BotAttack;

class BotInteractionController : public Component {
    LK_COMPONENT(BotInteractionController)
public:
    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

    /// In play (placed by the spawner); false while the bot waits in the pool.
    bool IsActive = false;
    bool IsDead() const { return _isDead; }
    /// From the start of the climb-over until the bot is reset.
    bool IsClimbed() const { return _isClimbed; }
    /// Once the climb-over jump has landed; pursuit and attack run only then.
    bool IsCanFollow() const { return _isCanFollow; }
    ::HealthSystem* HealthSystem() const;

    void ResetBot();
    void StartClimb(LevelParts::Road* climbRoad);
    /// The start phase after placement: reduced climbing speed for a while. The spawner owns it.
    Routine SpeedDecreaserWithDelay();
    float GetColliderRadius() const;
    int GetId() const { return _id; }
    LevelParts::Road* GetClimbingRoad() const;
    void SetHitState(bool isHitted);
    void Death(bool isFloorDeath);
    void SetSplash(const Vector3& dir, float force, bool isFinishDeath);
    /// The strike of the attack animation.
    void Attack();

    StateMode GetStateMode() const { return _stateMode; }
    float CurrentClimbSpeed() const { return _currentClimbSpeed; }

private:
    void Move();
    void StopClimb();
    void ClimbOver();
    void OnClimbOverLanded();
    /// Lowers the road's count of bots, once per placement.
    void LeaveRoad();
    /// The reset zone below the walls: back to the pool, counted as a death if the bot was alive.
    void ReturnFromResetZone();
    void FetchRenderers();
    Routine ResetTrigger(const char* name, float seconds);
    Routine ResetClimbingOver(float delay);
    Routine DisappearWithDelay(float time);

    bool _isDead = false;
    bool _isClimbed = false;
    bool _isCanFollow = false;
    Ref<::HealthSystem> _healthSystem;
    int _id = 0;
    float _climbSpeed = 1;
    float _climbPower = 1;
    std::shared_ptr<Material> _hittedMaterial;
    std::shared_ptr<Material> _nonHittedMaterial;
    int _resetTimeAfterDeath = 3;
    float _startSpeedMultiplier = 1;
    float _delayBeforeUsualSpeed = 0;
    Ref<NavMeshAgent> _navMeshAgent;
    Ref<Ragdoll::RagdollSystem> _ragdollSystem;
    // The figure's skin: every renderer below the bot that shows the normal look when it is made.
    std::vector<Ref<MeshRenderer>> _skinnedMeshRenderer;
    Ref<BotAttack> _botAttack;
    Ref<CapsuleCollider> _capsuleCollider;
    Ref<Animator> _animator;
    Ref<Rigidbody> _rb;
    StateMode _stateMode = StateMode::ClimbCrawl;
    Ref<LevelParts::Road> _climbingRoad;
    bool _isCountedOnRoad = false;
    Tween _climbOverTween;
    RoutineHandle _deathRoutine;
    float _currentClimbSpeed = 1;
};

}  // namespace BotSystem
