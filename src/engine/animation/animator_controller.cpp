/*
 * Answers questions by name from the shared controller definition, which must not be null.
 */
#include "engine/animation/controller_definition.h"
#include "platform/animation.h"

AnimatorController::AnimatorController(std::shared_ptr<const ControllerDefinition> definition)
    : _definition(std::move(definition)) {}
AnimatorController::~AnimatorController() = default;

const std::string& AnimatorController::Name() const {
    return _definition->name;
}
bool AnimatorController::HasParameter(std::string_view name) const {
    // Index 0 is a valid find; the parameter's type is not checked here.
    return _definition->FindParameter(name) >= 0;
}
bool AnimatorController::HasState(std::string_view name) const {
    return _definition->FindState(name) >= 0;
}
