/*
 * Stores a link from a ragdoll bone back to its bot, filled by SetUp or by the reflected field;
 * the getter gives null until one of them has set it.
 */
#include "enemies/bone_component.h"

#include "enemies/bot_interaction_controller.h"

namespace Ragdoll {

LK_REGISTER_COMPONENT(Ragdoll::BoneComponent, "BoneComponent")
void BoneComponent::Reflect(Reflector<BoneComponent>& r) {
    r.Field("_botInteractionController", &BoneComponent::_botInteractionController);
}

void BoneComponent::SetUp(BotSystem::BotInteractionController* botInteractionController) {
    _botInteractionController = botInteractionController;
}

BotSystem::BotInteractionController* BoneComponent::BotInteractionController() const {
    return _botInteractionController.Get();
}

}  // namespace Ragdoll
