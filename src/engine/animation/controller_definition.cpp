/*
 * Finds parameters, states and clips by a front-to-back scan for an exact name, giving the first
 * match's index or -1; the loader also calls these on half-filled lists, to refuse duplicate
 * names.
 */
#include "engine/animation/controller_definition.h"

namespace {
template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}
}  // namespace

int ControllerDefinition::FindParameter(std::string_view parameterName) const {
    return IndexByName(parameters, parameterName);
}
int ControllerDefinition::FindState(std::string_view stateName) const {
    return IndexByName(states, stateName);
}
int ControllerDefinition::FindClip(std::string_view clipName) const {
    return IndexByName(clips, clipName);
}
