/*
 * Keeps two lists for a melee attacker: the bots in view, which follow the trigger contacts, and
 * the bots to attack, which Mark picks from the view. The strike walks the second list and
 * finishes with EndAttack. Forget takes a bot out of both, so a killed bot is neither marked nor
 * struck again.
 */
#include "combat/melee_targets.h"

#include <algorithm>

#include "flow/constants.h"

namespace {

bool Contains(const MeleeTargets::BotList& list, const MeleeTargets::Bot* bot) {
    return std::any_of(list.begin(), list.end(), [bot](const auto& listed) { return listed == bot; });
}

void Remove(MeleeTargets::BotList& list, const MeleeTargets::Bot* bot) {
    list.erase(std::remove_if(list.begin(), list.end(), [bot](const auto& listed) { return listed == bot; }),
               list.end());
}

}  // namespace

void MeleeTargets::Clear() {
    _inView.clear();
    _toAttack.clear();
    _inView.reserve(RESERVED_BOTS);
    _toAttack.reserve(RESERVED_BOTS);
}

MeleeTargets::Bot* MeleeTargets::Enter(Collider& other) {
    Bot* bot = BotOf(other);
    // A repeated contact with a bot already in view is turned down, so each bot is listed once and
    // the caller hears of it once.
    if (!bot || Contains(_inView, bot) || bot->IsDead())
        return nullptr;
    _inView.emplace_back(bot);
    return bot;
}

bool MeleeTargets::Exit(Collider& other) {
    Bot* bot = BotOf(other);
    if (!bot || !Contains(_inView, bot))
        return false;
    Remove(_inView, bot);
    return true;
}

void MeleeTargets::Mark(const Vector3& position, const Vector3& facing, float maxDistance, float maxAngle,
                        Animator* animator) {
    for (size_t i = 0; i < _inView.size(); ++i) {
        Bot* bot = _inView[i].Get();
        if (!bot || !bot->IsClimbed() || bot->IsDead())
            continue;
        if (InReach(position, facing, bot->GetTransform().Position(), maxDistance, maxAngle)) {
            // A bot that stays in reach over several passes keeps a single entry, so one strike
            // damages it once. The animation trigger below is raised on each pass all the same.
            if (!Contains(_toAttack, bot))
                _toAttack.emplace_back(bot);
            if (animator)
                animator->SetTrigger(Constants::Animations::ATTACK_PLAYER);
            continue;
        }
        Remove(_toAttack, bot);
    }
}

void MeleeTargets::EndAttack(Animator* animator) {
    // Withdraws a trigger that is still pending, so a pass made during the swing does not set off
    // another one straight after the strike.
    if (animator)
        animator->ResetTrigger(Constants::Animations::ATTACK_PLAYER);
}

void MeleeTargets::Forget(const Bot* bot) {
    Remove(_inView, bot);
    Remove(_toAttack, bot);
}

MeleeTargets::Bot* MeleeTargets::BotOf(Collider& other) {
    if (other.GetGameObject().Layer() != Constants::Layers::BOT)
        return nullptr;
    return other.GetGameObject().GetComponent<Bot>();
}

// The angle is measured to one side of `facing`, so a limit of 100 reaches slightly behind the
// attacker's shoulders. With limits 2.87 and 100, a bot 2 away at 90 degrees is in reach, while
// one 3 away, or one at exactly 100 degrees, is not. Height counts too, as the full offset is
// used.
bool MeleeTargets::InReach(const Vector3& position, const Vector3& facing, const Vector3& bot,
                           float maxDistance, float maxAngle) {
    Vector3 toBot = bot - position;
    return Math::Length(toBot) <= maxDistance && Math::Angle(toBot, facing) < maxAngle;
}
