#pragma once
/// Marks a ragdoll bone with the bot it belongs to, so that an item or an explosion touching the
/// bone's collider finds the bot.

#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}

namespace Ragdoll {

class BoneComponent : public Component {
    LK_COMPONENT(BoneComponent)
public:
    void SetUp(BotSystem::BotInteractionController* botInteractionController);
    BotSystem::BotInteractionController* BotInteractionController() const;

private:
    Ref<BotSystem::BotInteractionController> _botInteractionController;
};

}  // namespace Ragdoll
