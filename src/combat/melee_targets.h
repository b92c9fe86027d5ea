#pragma once
/// What the melee attacks of the character and the bear share: the list of bots in their volume,
/// which collider is a bot, and the reach test (distance at most the limit, angle strictly below).

#include <algorithm>
#include <vector>

#include "enemies/bot_interaction_controller.h"
#include "flow/constants.h"
#include "platform/physics.h"

namespace MeleeTargets {

using BotList = std::vector<Ref<BotSystem::BotInteractionController>>;

inline bool Contains(const BotList& list, const BotSystem::BotInteractionController* bot) {
    return std::any_of(list.begin(), list.end(), [bot](const auto& listed) { return listed == bot; });
}

inline void Remove(BotList& list, const BotSystem::BotInteractionController* bot) {
    list.erase(std::remove_if(list.begin(), list.end(), [bot](const auto& listed) { return listed == bot; }),
               list.end());
}

/// The bot of a collider on the bots' layer, or nullptr.
inline BotSystem::BotInteractionController* BotOf(Collider& other) {
    if (other.GetGameObject().Layer() != Constants::Layers::BOT)
        return nullptr;
    return other.GetGameObject().GetComponent<BotSystem::BotInteractionController>();
}

/// A bot in reach: at most `maxDistance` away and strictly less than `maxAngle` off `facing`.
inline bool InReach(const Vector3& position, const Vector3& facing, const Vector3& bot, float maxDistance,
                    float maxAngle) {
    Vector3 toBot = bot - position;
    return Math::Length(toBot) <= maxDistance && Math::Angle(toBot, facing) < maxAngle;
}

}  // namespace MeleeTargets
