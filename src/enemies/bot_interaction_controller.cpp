/*
 * Carries one enemy bot through each of its lives: up a road's wall, over the top, onto the
 * platform, to its death and back to the pool. StartClimb prepares the body, FixedUpdate pushes it
 * upward, and the finish trigger starts ClimbOver, whose jump opens pursuit when it lands. Death,
 * SetSplash or the reset zone ends the life, and ResetBot makes the bot free again. The flags
 * _isDead and _isCountedOnRoad keep a single life from being reported twice to the spawner or the
 * road. ResetBot must come before StartClimb, because it leaves the object inactive and does not
 * restore the climbing state itself.
 */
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
#include "tutorial/tutorial_manager.h"

namespace BotSystem {

namespace {

// The character's melee keeps a list of the bots in its reach; a dead bot leaves it at once.
void ForgetDeadBotInPlayerAttack(BotInteractionController& bot) {
    if (PlayerAttack::INSTANCE)
        PlayerAttack::INSTANCE->DeleteDeadBot(&bot);
}

// While the tutorial runs its bot's death is its own step, not a wave's count.
bool TutorialTakesTheDeath() {
    // Asking has a side effect: while the tutorial runs, this call also finishes its box step.
    // Call it once per death, and only for a bot that has really died or left the level.
    Managers::TutorialManager* tutorial = Managers::TutorialManager::INSTANCE.Get();
    if (!tutorial || tutorial->IsTutorialFinished())
        return false;
    tutorial->FinishBoxTutorialStep();
    return true;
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

// Components that are not found stay null, and the methods below test each one before use, so a
// bot without a ragdoll or an animator still climbs and dies.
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
    // Running out of health counts as a floor death wherever the bot is, so it also works on a bot
    // that has climbed over, which Death(false) would ignore.
    if (::HealthSystem* health = _healthSystem.Get())
        health->deathAction = [this] { Death(true); };
}

// The skin is recognised by the material it wears now, so this must run before SetHitState first
// swaps it. Renderers with another material are never recoloured, and without a normal material
// the list stays empty.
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

// Without a capsule the radius is 0, and the spawner then puts the bot exactly on its spawn point
// and keeps its rotation.
float BotInteractionController::GetColliderRadius() const {
    const CapsuleCollider* capsule = _capsuleCollider.Get();
    return capsule ? capsule->Radius() : 0.0f;
}

void BotInteractionController::FixedUpdate() {
    Move();
}

// The velocity is replaced at each physics step, so the climb keeps an even pace whatever else
// pushed the body. Once the ragdoll is physical, the body is left to fall by itself.
void BotInteractionController::Move() {
    if (_stateMode != StateMode::ClimbCrawl)
        return;
    if (_ragdollSystem && _ragdollSystem->IsRagdoll())
        return;
    if (Rigidbody* rb = _rb.Get())
        rb->SetVelocity(GetTransform().Forward() * _currentClimbSpeed);
}

void BotInteractionController::StartClimb(LevelParts::Road* climbRoad) {
    // A trigger capsule still reports the finish and reset zones but is not blocked by the wall it
    // moves along. StopClimb makes it solid again.
    if (CapsuleCollider* capsule = _capsuleCollider.Get())
        capsule->SetIsTrigger(true);
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get())
        ragdoll->SetCollisionMode(true);
    _climbingRoad = climbRoad;
    // The spawner has already raised the road's count. This flag allows LeaveRoad exactly one
    // matching decrease; with no road there is nothing to give back.
    _isCountedOnRoad = climbRoad != nullptr;
    if (Animator* animator = _animator.Get())
        animator->SetBool(Constants::Animations::CLIMB, true);
    if (Rigidbody* rb = _rb.Get())
        rb->SetUseGravity(false);
    _stateMode = StateMode::ClimbCrawl;
    // Only the pitch is replaced; yaw and roll stay as the placement left them. Move drives along
    // the forward axis, so this angle decides where the climb goes.
    Vector3 euler = GetTransform().LocalEulerAngles();
    GetTransform().SetLocalEulerAngles({-90, euler.y, euler.z});
}

// With a climb speed of 2 and a multiplier of 0.5, the bot climbs at 1 until the delay has passed
// and at 2 from then on.
Routine BotInteractionController::SpeedDecreaserWithDelay() {
    _currentClimbSpeed = _climbSpeed * _startSpeedMultiplier;
    co_await Wait(_delayBeforeUsualSpeed);
    // Past the tutorial's grab, a bot at full speed lets the character kick.
    if (Managers::TutorialManager::INSTANCE && Managers::TutorialManager::INSTANCE->GetStep() > 1)
        Managers::TutorialManager::INSTANCE->IsPushAllowed = true;
    _currentClimbSpeed = _climbSpeed;
}

void BotInteractionController::OnTriggerEnter(Collider& other) {
    int layer = other.GetGameObject().Layer();
    // The flags let the finish act once per life: a second touch would restart the jump, and a
    // body falling past it must not climb over.
    if (layer == Constants::Layers::CLIMBING_FINISH && !_isClimbed && !_isDead)
        ClimbOver();
    if (layer == Constants::Layers::RESET_ZONE)
        ReturnFromResetZone();
}

// The order matters. Whether the bot was alive is noted first because ResetBot clears both flags,
// and the spawner is told last so that its count of living bots no longer includes this one.
void BotInteractionController::ReturnFromResetZone() {
    // A bot that falls out of the level alive leaves its wave as a death would: otherwise the wave
    // waits for it for ever and the level cannot end.
    bool leavesAlive = IsActive && !_isDead;
    if (leavesAlive) {
        ForgetDeadBotInPlayerAttack(*this);
        LeaveRoad();
    }
    ResetBot();
    if (leavesAlive && !TutorialTakesTheDeath())
        ReportDeathToSpawner();
}

void BotInteractionController::LeaveRoad() {
    // A bot counts once on its road: at its climb-over or at its death on the wall, whichever comes first.
    if (!_isCountedOnRoad)
        return;
    _isCountedOnRoad = false;
    if (LevelParts::Road* road = _climbingRoad.Get())
        road->DecreaseEnemiesOnRoad();
}

// The trigger cleanup, the end of climbing and the jump all use the same time t. With two clips
// playing in a cross-fade, t is 2 and all three end two seconds from now; without an animator t is
// 0.
void BotInteractionController::ClimbOver() {
    LeaveRoad();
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
    // Without a road or a landing point, the bot hops on the spot and still becomes able to
    // follow.
    Transform* landing = road ? road->GetClimbOverPoint() : nullptr;
    Vector3 end = landing ? landing->Position() : GetTransform().Position();
    _climbOverTween.Kill();
    _climbOverTween =
        Tweens::Jump(GetTransform(), end, _climbPower, 1, t).OnComplete([this] { OnClimbOverLanded(); });
}

// Pursuit opens here rather than in ClimbOver, so the bot cannot chase or strike while still in
// the air. The normal look returns as well, in case the aim line had marked it.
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
    // A bot killed during the jump keeps its capsule a trigger: made solid, it would stand in the
    // air at the top of the wall as an invisible wall until it returns to the pool.
    if (!_isDead)
        StopClimb();
}

// Gives back what StartClimb took: solid capsule, gravity and upright pitch. The state leaves the
// climb, so Move no longer sets the velocity.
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

// If the wanted material is missing, the current look stays.
void BotInteractionController::SetHitState(bool isHitted) {
    const std::shared_ptr<Material>& look = isHitted ? _hittedMaterial : _nonHittedMaterial;
    if (!look)
        return;
    for (const Ref<MeshRenderer>& ref : _skinnedMeshRenderer) {
        if (MeshRenderer* renderer = ref.Get())
            renderer->SetMaterial(look);
    }
}

// A floor death plays its animation and returns to the pool by timer; otherwise the bot is knocked
// off the wall and falls to the reset zone.
void BotInteractionController::Death(bool isFloorDeath) {
    // A bot that has started its climb-over can no longer be knocked off the wall, and a dead one
    // cannot die again.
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
    LeaveRoad();
    // The bar fades out with the fall instead of floating full over the body until it is pooled.
    if (::HealthSystem* health = _healthSystem.Get())
        health->HideBar();
    Animator* animator = _animator.Get();
    if (animator) {
        animator->SetBool(Constants::Animations::CLIMB, false);
        animator->ResetTrigger(Constants::Animations::CLIMB_OVER);
    }
    Rigidbody* rb = _rb.Get();
    if (rb)
        rb->SetUseGravity(true);
    // A jump left running would keep moving the body against the physics, and its landing would
    // let a dead bot follow and show its bar again.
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
    // Keeps the root where it died until the timer ends. ResetBot turns this off for the next
    // life.
    if (rb)
        rb->SetIsKinematic(true);
    if (animator)
        animator->SetTrigger(Constants::Animations::DEATH);
    _deathRoutine = StartRoutine(DisappearWithDelay(static_cast<float>(_resetTimeAfterDeath)));
}

// Throws the bot, on the wall or on the platform, along dir. Unlike Death, it reports to the
// spawner without asking the tutorial.
void BotInteractionController::SetSplash(const Vector3& dir, float force, bool isFinishDeath) {
    if (_isDead)
        return;
    ForgetDeadBotInPlayerAttack(*this);
    LeaveRoad();
    _stateMode = StateMode::NonClimb;
    // Set before the report below for the same reason as in Death: the spawner must not count this
    // bot as living.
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
    // After a finishing throw no timer runs, so the body stays in use until the reset zone or
    // another ResetBot call frees it.
    if (!isFinishDeath)
        _deathRoutine = StartRoutine(DisappearWithDelay(static_cast<float>(_resetTimeAfterDeath)));
}

Routine BotInteractionController::DisappearWithDelay(float time) {
    co_await Wait(time);
    ResetBot();
}

// Also runs on a bot that is already pooled, since the spawner calls it before each placement.
// Gravity, the capsule and the climbing state are left for StartClimb to set.
void BotInteractionController::ResetBot() {
    // A thrown body can reach the reset zone before its timer ends. The old timer must not fire
    // later, when the bot may already be climbing again.
    if (_deathRoutine) {
        StopRoutine(_deathRoutine);
        _deathRoutine = {};
    }
    if (Ragdoll::RagdollSystem* ragdoll = _ragdollSystem.Get())
        ragdoll->MakeKinematic();
    // A trigger that no transition has used yet would otherwise play in the next life.
    if (Animator* animator = _animator.Get()) {
        animator->ResetTrigger(Constants::Animations::CLIMB_OVER);
        animator->ResetTrigger(Constants::Animations::DEATH_IN_CLIMBING);
        animator->ResetTrigger(Constants::Animations::DEATH);
    }
    // From here on the spawner may hand this bot out again.
    IsActive = false;
    _isDead = false;
    _isClimbed = false;
    _isCanFollow = false;
    if (Rigidbody* rb = _rb.Get())
        rb->SetIsKinematic(false);
    if (::HealthSystem* health = _healthSystem.Get())
        health->ResetHealthSystem();
    // The next climb is driven by velocity, so the agent has to be off when it starts.
    if (NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetEnabled(false);
    GetGameObject().SetActive(false);
}

void BotInteractionController::Attack() {
    if (BotAttack* attack = _botAttack.Get())
        attack->MakeHit();
}

}  // namespace BotSystem
