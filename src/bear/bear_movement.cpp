/*
 * Steers the woken bear towards climbed bots. Nothing moves until TurnOnFollowing sets the flag
 * and enables the navigation agent; from then on Update picks a target each frame, sends the agent
 * there and matches the animation speed to it. Attack stands apart from this loop and only passes
 * the strike on to BearAttack.
 */
#include "bear/bear_movement.h"

#include "bear/bear_animation_controller.h"
#include "combat/bear_attack.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"

LK_REGISTER_COMPONENT(BearMovement, "BearMovement")
void BearMovement::Reflect(Reflector<BearMovement>& r) {
    r.Field("speed", &BearMovement::speed);
    r.Method("TurnOnFollowing", &BearMovement::TurnOnFollowing);
    r.Method("Attack", &BearMovement::Attack);
}

void BearMovement::Awake() {
    _bearAttack = GetComponentInChildren<BearAttack>(true);
    _bearAnimationController = GetComponent<BotSystem::BearAnimationController>();
    _navMeshAgent = GetComponent<NavMeshAgent>();
    if (NavMeshAgent* agent = _navMeshAgent.Get()) {
        agent->SetEnabled(false);
        // The speed is handed over once here; a later change to the field is not passed on to the
        // agent.
        agent->SetSpeed(speed);
    }
}

void BearMovement::TurnOnFollowing() {
    _isFollowing = true;
    if (NavMeshAgent* agent = _navMeshAgent.Get())
        agent->SetEnabled(true);
}

void BearMovement::Attack() {
    if (BearAttack* attack = _bearAttack.Get())
        attack->MakeHit();
}

void BearMovement::Update() {
    if (!_isFollowing || !Managers::EnemySpawner::INSTANCE)
        return;
    NavMeshAgent* agent = _navMeshAgent.Get();
    BotSystem::BearAnimationController* animation = _bearAnimationController.Get();
    Vector3 position = GetTransform().Position();
    // Asked again every frame, so the bear switches target as soon as another bot is closer.
    BotSystem::BotInteractionController* bot =
        Managers::EnemySpawner::INSTANCE->GetClosestClimbedBot(position);
    // With no target the old path is dropped and the walk stops, but following stays on, so the
    // next bot to climb up is chased.
    if (!bot) {
        if (agent)
            agent->ResetPath();
        if (animation)
            animation->SetMoveSpeed(0);
        return;
    }
    Vector3 target = bot->GetTransform().Position();
    if (agent)
        agent->SetDestination(target);
    if (animation)
        animation->SetMoveSpeed(1);
    // Within stopping distance this undoes the destination and walking speed set just above, so
    // the bear stands. The distance includes height, not just the ground plane.
    if (agent && Math::Distance(target, position) <= agent->StoppingDistance()) {
        agent->ResetPath();
        if (animation)
            animation->SetMoveSpeed(0);
    }
}
