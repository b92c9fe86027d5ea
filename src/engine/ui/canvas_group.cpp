/*
 * Registers CanvasGroup as a component and ties three field names to its members.
 */
#include "platform/ui.h"

LK_REGISTER_COMPONENT(CanvasGroup, "CanvasGroup")

void CanvasGroup::Reflect(Reflector<CanvasGroup>& r) {
    r.Field("alpha", &CanvasGroup::_alpha)
        .Field("interactable", &CanvasGroup::_interactable)
        .Field("blocksRaycasts", &CanvasGroup::_blocksRaycasts);
}
