#include "enemies/bot_interaction_controller.h"

#include "combat/health_system.h"
#include "combat/hit_flash.h"
#include "combat/player_attack.h"
#include "enemies/bot_attack.h"
#include "enemies/enemy_spawner.h"
#include "enemies/ragdoll_system.h"
#include "enemies/road.h"
#include "flow/constants.h"
#include "platform/audio.h"

namespace BotSystem {

namespace {

// The character's melee keeps a list of the bots in its reach; a dead bot leaves it at once.
void ForgetDeadBotInPlayerAttack(BotInteractionController& bot) {
    if (PlayerAttack::INSTANCE)
        PlayerAttack::INSTANCE->DeleteDeadBot(&bot);
}

// Seam for the tutorial, which is not built yet: it would count its own bot's death
// (TutorialManager.FinishBoxTutorialStep); until it exists every death goes to the spawner.
bool TutorialTakesTheDeath() {
    return false;
}

void ReportDeathToSpawner() {
    if (Managers::EnemySpawner::INSTANCE)
        Managers::EnemySpawner::INSTANCE->DecreaseCountOfEnemies();
}

}  // namespace

LK_REGISTER_COMPONENT(BotSystem::BotInteractionController, "BotInteractionController")
void BotInteractionController::Reflect(Reflector<BotInteractionController>& r) {
    r.Field("_id", &BotInteractionController::_id);
    r.Field("_climbSpeed", &BotInteractionController::_climbSpeed);
    r.Field("_climbPower", &BotInteractionController::_climbPower);
    r.Field("_hittedMaterial", &BotInteractionController::_hittedMaterial);
    r.Field("_nonHittedMaterial", &BotInteractionController::_nonHittedMaterial);
    r.Field("_resetTimeAfterDeath", &BotInteractionController::_resetTimeAfterDeath);
    r.Field("_startSpeedMultiplier", &BotInteractionController::_startSpeedMultiplier);
    r.Field("_delayBeforeUsualSpeed", &BotInteractionController::_delayBeforeUsualSpeed);
    r.Method("Attack", &BotInteractionController::Attack);
}

void BotInteractionController::Awake() {
    _currentClimbSpeed = _climbSpeed;
    _healthSystem = GetComponentInChildren<::HealthSystem>(true);
    _navMeshAgent = GetComponent<NavMeshAgent>();
    _ragdollSystem = GetComponent<Ragdoll::RagdollSystem>();
    _botAttack = GetComponentInChildren<BotAttack>(true);
    _capsuleCollider = GetComponent<CapsuleCollider>();
    _animator = GetComponent<Animator>();
    _rb = GetComponent<Rigidbody>();
    FetchRenderers();
    if (::HealthSystem* health = _healthSystem.Get())
        health->deathAction = [this] { Death(true); };
}

void BotInteractionController::FetchRenderers() {
    _skinnedMeshRenderer.clear();
    if (!_nonHittedMaterial)
        return;
    std::vector<MeshRenderer*> renderers;
    GetGameObject().GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* renderer : renderers) {
        if (renderer->SharedMaterial() == _nonHittedMaterial)
            _skinnedMeshRenderer.emplace_back(renderer);
    }
}

::HealthSystem* BotInteractionController::HealthSystem() const {
    return _healthSystem.Get();
}

LevelParts::Road* BotInteractionController::GetClimbingRoad() const {
    return _climbingRoad.Get();
}

float BotInteractionController::GetColliderRadius() const {
    const CapsuleCollider* capsule = _capsuleCollider.Get();
    return capsule ? capsule->Radius() : 0.0f;
}

void BotInteractionController::FixedUpdate() {
    Move();
}

void BotInteractionController::Move() {
    if (_stateMode != StateMode::ClimbCrawl)
        return;
    if (_ragdollSystem && _ragdollSystem->IsRagdoll())
        return;
    if (Rigidbody* rb = _rb.Get())
        rb->SetVelocity(GetTransform().Forward() * _currentClimbSpeed);
}

void BotInteractionController::StartClimb(LevelParts::Road* climbRoad) {
    if (CapsuleCollider* capsule = _capsuleCollider.Get())
        capsule->SetIsTrigger(true);
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get())
        ragdoll->SetCollisionMode(true);
    _climbingRoad = climbRoad;
    if (Animator* animator = _animator.Get())
        animator->SetBool(Constants::Animations::CLIMB, true);
    if (Rigidbody* rb = _rb.Get())
        rb->SetUseGravity(false);
    _stateMode = StateMode::ClimbCrawl;
    Vector3 euler = GetTransform().LocalEulerAngles();
    GetTransform().SetLocalEulerAngles({-90, euler.y, euler.z});
}

Routine BotInteractionController::SpeedDecreaserWithDelay() {
    _currentClimbSpeed = _climbSpeed * _startSpeedMultiplier;
    co_await Wait(_delayBeforeUsualSpeed);
    // The tutorial lets the character push once its bot is at full speed (TutorialManager.IsPushAllowed);
    // there is no tutorial yet.
    _currentClimbSpeed = _climbSpeed;
}

void BotInteractionController::OnTriggerEnter(Collider& other) {
    int layer = other.GetGameObject().Layer();
    if (layer == Constants::Layers::CLIMBING_FINISH && !_isClimbed && !_isDead)
        ClimbOver();
    if (layer == Constants::Layers::RESET_ZONE)
        ResetBot();
}

void BotInteractionController::ClimbOver() {
    if (LevelParts::Road* road = _climbingRoad.Get())
        road->DecreaseEnemiesOnRoad();
    _isClimbed = true;
    Vector3 euler = GetTransform().LocalEulerAngles();
    GetTransform().SetLocalEulerAngles({0, euler.y, euler.z});
    _stateMode = StateMode::ClimbOver;
    Animator* animator = _animator.Get();
    if (animator)
        animator->SetTrigger(Constants::Animations::CLIMB_OVER);
    // The jump lasts one second per clip playing now: one, or two during a cross-fade.
    float t = animator ? static_cast<float>(animator->CurrentClipCount()) : 0.0f;
    StartRoutine(ResetTrigger(Constants::Animations::CLIMB_OVER, t));
    StartRoutine(ResetClimbingOver(t));
    LevelParts::Road* road = _climbingRoad.Get();
    Transform* landing = road ? road->GetClimbOverPoint() : nullptr;
    Vector3 end = landing ? landing->Position() : GetTransform().Position();
    _climbOverTween.Kill();
    _climbOverTween =
        Tweens::Jump(GetTransform(), end, _climbPower, 1, t).OnComplete([this] { OnClimbOverLanded(); });
}

void BotInteractionController::OnClimbOverLanded() {
    _isCanFollow = true;
    SetHitState(false);
    if (::HealthSystem* health = _healthSystem.Get())
        health->ShowBar();
}

Routine BotInteractionController::ResetTrigger(const char* name, float seconds) {
    co_await Wait(seconds);
    if (Animator* animator = _animator.Get())
        animator->ResetTrigger(name);
}

Routine BotInteractionController::ResetClimbingOver(float delay) {
    co_await Wait(delay);
    StopClimb();
}

void BotInteractionController::StopClimb() {
    Animator* animator = _animator.Get();
    if (animator)
        animator->SetBool(Constants::Animations::CLIMB, false);
    if (CapsuleCollider* capsule = _capsuleCollider.Get())
        capsule->SetIsTrigger(false);
    if (Rigidbody* rb = _rb.Get())
        rb->SetUseGravity(true);
    _stateMode = StateMode::NonClimb;
    if (animator) {
        animator->ResetTrigger(Constants::Animations::CLIMB_OVER);
        animator->SetBool(Constants::Animations::CLIMB, false);
    }
    Vector3 euler = GetTransform().LocalEulerAngles();
    GetTransform().SetLocalEulerAngles({0, euler.y, euler.z});
}

void BotInteractionController::SetHitState(bool isHitted) {
    const std::shared_ptr<Material>& look = isHitted ? _hittedMaterial : _nonHittedMaterial;
    if (!look)
        return;
    for (const Ref<MeshRenderer>& ref : _skinnedMeshRenderer) {
        if (MeshRenderer* renderer = ref.Get())
            renderer->SetMaterial(look);
    }
}

void BotInteractionController::Death(bool isFloorDeath) {
    if ((_isClimbed && !isFloorDeath) || _isDead)
        return;
    ForgetDeadBotInPlayerAttack(*this);
    // Dead before the spawner hears of it: the spawner counts the living bots to decide whether
    // this death clears the wave, and a bot still counted alive would hold the next wave back.
    _stateMode = StateMode::NonClimb;
    _isDead = true;
    if (HitFlash* flash = GetComponent<HitFlash>())
        flash->Burst();
    if (!TutorialTakesTheDeath())
        ReportDeathToSpawner();
    if (LevelParts::Road* road = _climbingRoad.Get())
        road->DecreaseEnemiesOnRoad();
    Animator* animator = _animator.Get();
    if (animator) {
        animator->SetBool(Constants::Animations::CLIMB, false);
        animator->ResetTrigger(Constants::Animations::CLIMB_OVER);
    }
    Rigidbody* rb = _rb.Get();
    if (rb)
        rb->SetUseGravity(true);
    _climbOverTween.Kill();
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get())
        ragdoll->MakePhysical();
    if (!isFloorDeath) {
        // Falls off the wall; the reset zone below returns it to the pool.
        Audio::Play(SoundEffect::BotFalls, 0.7f);
        if (animator)
            animator->SetTrigger(Constants::Animations::DEATH_IN_CLIMBING);
        return;
    }
    if (rb)
        rb->SetIsKinematic(true);
    if (animator)
        animator->SetTrigger(Constants::Animations::DEATH);
    _deathRoutine = StartRoutine(DisappearWithDelay(static_cast<float>(_resetTimeAfterDeath)));
}

void BotInteractionController::SetSplash(const Vector3& dir, float force, bool isFinishDeath) {
    if (_isDead)
        return;
    ForgetDeadBotInPlayerAttack(*this);
    if (LevelParts::Road* road = _climbingRoad.Get())
        road->DecreaseEnemiesOnRoad();
    _stateMode = StateMode::NonClimb;
    _isDead = true;
    if (HitFlash* flash = GetComponent<HitFlash>())
        flash->Burst();
    if (Rigidbody* rb = _rb.Get())
        rb->SetUseGravity(true);
    _climbOverTween.Kill();
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get()) {
        ragdoll->MakePhysical();
        ragdoll->SetForce(dir, force);
    }
    if (::HealthSystem* health = _healthSystem.Get())
        health->ForceHideBar();
    ReportDeathToSpawner();
    if (!isFinishDeath)
        _deathRoutine = StartRoutine(DisappearWithDelay(static_cast<float>(_resetTimeAfterDeath)));
}

Routine BotInteractionController::DisappearWithDelay(float time) {
    co_await Wait(time);
    ResetBot();
}

void BotInteractionController::ResetBot() {
    if (_deathRoutine) {
        StopRoutine(_deathRoutine);
        _deathRoutine = {};
    }
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get())
        ragdoll->MakeKinematic();
    if (Animator* animator = _animator.Get()) {
        animator->ResetTrigger(Constants::Animations::CLIMB_OVER);
        animator->ResetTrigger(Constants::Animations::DEATH_IN_CLIMBING);
        animator->ResetTrigger(Constants::Animations::DEATH);
    }
    IsActive = false;
    _isDead = false;
    _isClimbed = false;
    _isCanFollow = false;
    if (Rigidbody* rb = _rb.Get())
        rb->SetIsKinematic(false);
    if (::HealthSystem* health = _healthSystem.Get())
        health->ResetHealthSystem();
    if (NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetEnabled(false);
    GetGameObject().SetActive(false);
}

void BotInteractionController::Attack() {
    if (BotAttack* attack = _botAttack.Get())
        attack->MakeHit();
}

}  // namespace BotSystem
