/*
 * Runs the character's strikes on the shared target lists and keeps the bot that the movement
 * faces in step with them. The loop from Start marks targets, MakeHit strikes them, and trigger
 * contacts change the view. Whenever a bot leaves the view or the faced bot dies, the faced bot is
 * cleared and those still in view are offered again through OfferBotsInView.
 */
#include "combat/player_attack.h"

#include "enemies/bot_interaction_controller.h"
#include "flow/game_manager.h"
#include "player/player_movement.h"
#include "platform/audio.h"

using BotSystem::BotInteractionController;
using Player::PlayerMovement;

Ref<PlayerAttack> PlayerAttack::INSTANCE;

LK_REGISTER_COMPONENT(PlayerAttack, "PlayerAttack")
void PlayerAttack::Reflect(Reflector<PlayerAttack>& r) {
    r.Field("_damage", &PlayerAttack::_damage);
    r.Field("_maxHitDistance", &PlayerAttack::_maxHitDistance);
    r.Field("_maxHitAngle", &PlayerAttack::_maxHitAngle);
    r.Field("_timeBtwHits", &PlayerAttack::_timeBtwHits);
}

namespace {

bool IsRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}

}  // namespace

void PlayerAttack::Awake() {
    INSTANCE = this;
    _targets.Clear();
    _animator = GetComponentInParent<Animator>();
    _playerMovement = GetComponentInParent<PlayerMovement>();
}

void PlayerAttack::Start() {
    StartRoutine(AttackingWithSleep());
}

Routine PlayerAttack::AttackingWithSleep() {
    for (;;) {
        PlayerMovement* movement = _playerMovement.Get();
        // No new targets are marked while the character is grabbing. A missing movement component
        // counts as not grabbing, so the attack still works without one.
        if (IsRunning() && !(movement && movement->IsGrabbing()))
            AttackWithParameters();
        co_await Wait(_timeBtwHits);
    }
}

void PlayerAttack::AttackWithParameters() {
    Transform& self = GetTransform();
    _targets.Mark(self.Position(), self.Forward(), _maxHitDistance, _maxHitAngle, _animator.Get());
}

void PlayerAttack::MakeHit() {
    // Tested before the strike, because kills take bots out of this list and could leave it empty.
    // The sound needs only a marked bot, not a damaged one.
    if (!_targets.ToAttack().empty())
        Audio::Play(SoundEffect::PlayerStrike);
    // The bot's death normally forgets it here already; forgetting it again is harmless and keeps a
    // killed bot from being struck on later hits if its death did not reach this list.
    _targets.Strike(_damage, _animator.Get(), [this](BotInteractionController* bot) { DeleteDeadBot(bot); });
}

void PlayerAttack::DeleteDeadBot(BotInteractionController* bot) {
    // Forgetting comes first: the offers below walk the view list, and a dead bot still in it
    // would be offered as the next one to face.
    _targets.Forget(bot);
    PlayerMovement* movement = PlayerMovement::INSTANCE.Get();
    // The death of a bot that is not the faced one leaves the character's facing alone.
    if (movement && movement->GetViewBot() && movement->GetViewBot() == bot) {
        movement->ClearViewBot();
        OfferBotsInView();
    }
}

void PlayerAttack::OfferBotsInView() {
    PlayerMovement* movement = PlayerMovement::INSTANCE.Get();
    if (!movement)
        return;
    for (const Ref<BotInteractionController>& ref : _targets.InView()) {
        if (BotInteractionController* bot = ref.Get())
            movement->AddBotInView(bot);
    }
}

void PlayerAttack::OnTriggerEnter(Collider& other) {
    BotInteractionController* bot = _targets.Enter(other);
    if (!bot)
        return;
    if (PlayerMovement* movement = PlayerMovement::INSTANCE.Get())
        movement->AddBotInView(bot);
}

void PlayerAttack::OnTriggerExit(Collider& other) {
    // A bot already forgotten, for example after its death, is no longer in view, so its late exit
    // does not disturb the faced bot.
    if (!_targets.Exit(other))
        return;
    if (PlayerMovement* movement = PlayerMovement::INSTANCE.Get()) {
        // Cleared whichever bot left, so a bot outside the volume cannot stay faced; the offers
        // that follow let the movement choose again among the rest.
        movement->ClearViewBot();
        OfferBotsInView();
    }
}
