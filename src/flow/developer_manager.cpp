/*
 * Publishes the instance and connects the finish button's click to the bear's activation.
 */
#include "flow/developer_manager.h"

#include "bear/bear_health_controller.h"
#include "platform/log.h"

Ref<DeveloperManager> DeveloperManager::INSTANCE;

LK_REGISTER_COMPONENT(DeveloperManager, "DeveloperManager")
void DeveloperManager::Reflect(Reflector<DeveloperManager>& r) {
    r.Field("_finishBtn", &DeveloperManager::_finishBtn);
}

void DeveloperManager::Awake() {
    INSTANCE = this;
    Button* button = _finishBtn.Get();
    if (!button) {
        Log::Warn("DeveloperManager on \"" + GetGameObject().Name() +
                  "\": _finishBtn must name the finish Button; the bear cannot be woken from here");
        return;
    }
    // The bear is looked up at each click, not here, so it may appear after this Awake; a click
    // while there is none does nothing.
    button->onClick = [] {
        if (BotSystem::BearHealthController::INSTANCE)
            BotSystem::BearHealthController::INSTANCE->ActivateBear(true);
    };
}
