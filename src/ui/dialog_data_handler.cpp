/*
 * Publishes itself and then copies each dialog template that is set under its own transform; the
 * other reflected fields are plain values that dialogs read through INSTANCE.
 */
#include "ui/dialog_data_handler.h"

Ref<DialogDataHandler> DialogDataHandler::INSTANCE;

LK_REGISTER_COMPONENT(DialogDataHandler, "DialogDataHandler")
void DialogDataHandler::Reflect(Reflector<DialogDataHandler>& r) {
    r.Field("_gameType", &DialogDataHandler::_gameType);
    r.Field("_soundToggle", &DialogDataHandler::_soundToggle);
    r.Field("_vibroToggle", &DialogDataHandler::_vibroToggle);
    r.Field("_restartToggle", &DialogDataHandler::_restartToggle);
    r.Field("_quitToggle", &DialogDataHandler::_quitToggle);
    r.Field("_delayTimeToShowDecline", &DialogDataHandler::_delayTimeToShowDecline);
    r.Field("_dialogTemplates", &DialogDataHandler::_dialogTemplates);
}

void DialogDataHandler::Awake() {
    // Set before the copying, so that a dialog woken by it can already read the configuration.
    INSTANCE = this;
    // The dialogs publish their singletons while they are copied, before any first-frame hook.
    for (const Ref<GameObject>& dialog : _dialogTemplates) {
        if (dialog)
            Instantiate(*dialog, &GetTransform());
    }
}
