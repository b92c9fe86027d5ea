/*
 * Binds a button's configured calls to entry points found by name and runs them on a click. Start
 * reports the calls that can't work but keeps them in the list; Click then skips those without a
 * target, invokes the others in list order and runs the onClick action last.
 */
#include "platform/log.h"
#include "platform/ui.h"

void ButtonCall::Reflect(Reflector<ButtonCall>& r) {
    r.Field("target", &ButtonCall::target).Field("method", &ButtonCall::method);
}

LK_REGISTER_COMPONENT(Button, "Button")

void Button::Reflect(Reflector<Button>& r) {
    r.Field("interactable", &Button::_interactable)
        .Field("main", &Button::_main)
        .Field("targetGraphic", &Button::_targetGraphic)
        .Field("pressedTint", &Button::_pressedTint)
        .Field("onClick", &Button::_onClickCalls);
}

namespace {
// One component with the method is enough; the search covers the object's own component list.
bool HasEntryPoint(const GameObject& object, const std::string& method) {
    for (const auto& component : object.Components()) {
        if (component->GetType().FindMethod(method))
            return true;
    }
    return false;
}
}  // namespace

void Button::Start() {
    // Configured calls are checked once, so a misspelt entry point is one log line, not one per tap.
    for (size_t i = 0; i < _onClickCalls.size(); ++i) {
        const ButtonCall& call = _onClickCalls[i];
        if (!call.target) {
            Log::Error("button \"" + GetGameObject().Name() + "\": onClick/" + std::to_string(i) +
                       ": expected a target object");
        } else if (!HasEntryPoint(*call.target, call.method)) {
            Log::Error("button \"" + GetGameObject().Name() + "\": onClick/" + std::to_string(i) +
                       ": expected an entry point \"" + call.method + "\" on \"" + call.target->Name() +
                       "\"");
        }
    }
}

void Button::OnDisable() {
    // A press does not survive disabling, so the button isn't still marked as pressed when it is
    // enabled again.
    _pressed = false;
}

bool Button::Tints(const Graphic& graphic) const {
    // An explicit target graphic excludes all others, even one on the button's own object.
    if (Graphic* target = _targetGraphic.Get())
        return target == &graphic;
    return &graphic.GetGameObject() == &GetGameObject();
}

void Button::Click() {
    if (!_interactable || !IsActiveAndEnabled())
        return;
    // An invoked method may destroy this button, so the reference is tested after each call,
    // before any member is touched again.
    Ref<Button> self(this);
    for (size_t i = 0; i < _onClickCalls.size(); ++i) {
        if (GameObject* target = _onClickCalls[i].target.Get())
            TypeRegistry::InvokeOnObject(*target, _onClickCalls[i].method);
        if (!self)
            return;
    }
    // The action may replace itself (or reload the scene); call a copy.
    Action action = onClick;
    action.Invoke();
}
