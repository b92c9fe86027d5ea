#pragma once
/// The bots a melee attacker (the character, the bear) has in its trigger volume and those it will
/// strike, with the rules both attacks share: which collider is a bot, the reach test (distance at
/// most the limit, angle strictly below), marking the bots in reach, the strike and forgetting.

#include <vector>

#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "platform/animation.h"
#include "platform/physics.h"

class MeleeTargets {
public:
    using Bot = BotSystem::BotInteractionController;
    using BotList = std::vector<Ref<Bot>>;
    /// Room kept in the lists so that bots coming and going never grow them during play.
    static constexpr size_t RESERVED_BOTS = 64;

    /// Empties both lists, keeping their room.
    void Clear();
    /// A collider entering the volume: its bot, if living and not yet in view, joins the view and is
    /// returned; otherwise nullptr.
    Bot* Enter(Collider& other);
    /// A collider leaving the volume: its bot leaves the view; true if it was in view.
    bool Exit(Collider& other);
    /// Marks the climbed, living bots in view that are in reach of `facing` and drops the others;
    /// the attack animation starts for each bot in reach.
    void Mark(const Vector3& position, const Vector3& facing, float maxDistance, float maxAngle,
              Animator* animator);
    /// The strike: every living marked bot takes `damage`; `onKill(bot)` runs for each bot it kills.
    /// By position with the length read anew at every step: a kill may remove the bot from the list,
    /// and the bot that moves up into its place waits for the next strike.
    template <class OnKill>
    void Strike(float damage, Animator* animator, OnKill onKill) {
        for (size_t i = 0; i < _toAttack.size(); ++i) {
            Bot* bot = _toAttack[i].Get();
            if (!bot || bot->IsDead())
                continue;
            HealthSystem* health = bot->HealthSystem();
            if (health && health->SetDamage(damage))
                onKill(bot);
        }
        EndAttack(animator);
    }
    /// Drops a bot from both lists.
    void Forget(const Bot* bot);

    const BotList& InView() const { return _inView; }
    const BotList& ToAttack() const { return _toAttack; }

    /// The bot of a collider on the bots' layer, or nullptr.
    static Bot* BotOf(Collider& other);
    /// A bot in reach: at most `maxDistance` away and strictly less than `maxAngle` off `facing`.
    static bool InReach(const Vector3& position, const Vector3& facing, const Vector3& bot, float maxDistance,
                        float maxAngle);

private:
    void EndAttack(Animator* animator);

    BotList _inView;
    BotList _toAttack;
};
