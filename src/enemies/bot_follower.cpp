#include "enemies/bot_follower.h"

#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "player/player_movement.h"

namespace BotSystem {

LK_REGISTER_COMPONENT(BotSystem::BotFollower, "BotFollower")
void BotFollower::Reflect(Reflector<BotFollower>& r) {
    r.Field("_forceStop", &BotFollower::_forceStop);
    r.Field("_followSpeed", &BotFollower::_followSpeed);
    r.Field("_distanceToStop", &BotFollower::_distanceToStop);
}

void BotFollower::Awake() {
    _animator = GetComponent<Animator>();
    _botInteractionController = GetComponent<BotInteractionController>();
    _navMeshAgent = GetComponent<NavMeshAgent>();
    _rb = GetComponent<Rigidbody>();
}

void BotFollower::Update() {
    Move();
}

void BotFollower::Move() {
    BotInteractionController* bot = _botInteractionController.Get();
    NavMeshAgent* agent = _navMeshAgent.Get();
    Animator* animator = _animator.Get();
    bool running = GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
    if (_forceStop || !running || !bot || bot->IsDead()) {
        if (agent && agent->IsEnabled())
            agent->ResetPath();
        if (animator)
            animator->SetFloat(Constants::Animations::MOVE_BLEND, 0);
        return;
    }
    if (agent && agent->IsEnabled() != bot->IsCanFollow())
        agent->SetEnabled(bot->IsCanFollow());
    if (!bot->IsCanFollow() || !agent)
        return;
    // The agent owns the pose while it walks the bot: a simulated body would write its own pose
    // back every step and undo the agent's move. Returning to the pool makes the body dynamic again.
    if (Rigidbody* rb = _rb.Get(); rb && !rb->IsKinematic())
        rb->SetIsKinematic(true);
    // The character is assumed present on a running level; without one the bot stands.
    Player::PlayerMovement* player = Player::PlayerMovement::INSTANCE.Get();
    if (!player) {
        agent->ResetPath();
        if (animator)
            animator->SetFloat(Constants::Animations::MOVE_BLEND, 0);
        return;
    }
    Vector3 target = player->GetTransform().Position();
    // Setting the speed hands the agent's parameters to the crowd again; the same speed changes
    // nothing there.
    if (agent->Speed() != _followSpeed)
        agent->SetSpeed(_followSpeed);
    agent->SetDestination(target);
    float d = Math::Distance(target, GetTransform().Position());
    if (d <= _distanceToStop) {
        agent->ResetPath();
        if (animator)
            animator->SetFloat(Constants::Animations::MOVE_BLEND, 0);
    } else if (animator) {
        animator->SetFloat(Constants::Animations::MOVE_BLEND, 1);
    }
}

}  // namespace BotSystem
