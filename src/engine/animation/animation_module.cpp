/*
 * Holds the list of enabled animators and advances them in one pass. Animators find the module
 * through Active and enter or leave the list as they are enabled or disabled. The list does not
 * own them, so an animator must be removed before it is destroyed.
 */
#include "engine/animation/animation_module.h"

#include <algorithm>

#include "engine/animation/controller_loader.h"
#include "platform/animation.h"

namespace {
AnimationModule* g_active = nullptr;
// Enough for every character of a level; more only costs a reallocation at load time.
constexpr size_t RESERVED_ANIMATORS = 256;
}  // namespace

AnimationModule* AnimationModule::Active() {
    return g_active;
}

void AnimationModule::Init(const EngineConfig&) {
    _animators.clear();
    _animators.reserve(RESERVED_ANIMATORS);
    _removed = 0;
    _advancing = false;
    ControllerLoader::Register();
    g_active = this;
}

void AnimationModule::Shutdown() {
    _animators.clear();
    _removed = 0;
    // A module initialised later may have taken over the pointer, and it stays active.
    if (g_active == this)
        g_active = nullptr;
}

void AnimationModule::Advance(float dt) {
    _advancing = true;
    // Animators enabled by an event during this pass start in the next frame.
    size_t count = _animators.size();
    // Goes by index because an Add during the pass may reallocate the vector.
    for (size_t i = 0; i < count; ++i) {
        if (Animator* animator = _animators[i])
            animator->Advance(dt);
    }
    _advancing = false;
    if (_removed > 0) {
        _animators.erase(std::remove(_animators.begin(), _animators.end(), nullptr), _animators.end());
        _removed = 0;
    }
}

void AnimationModule::Add(Animator& animator) {
    if (std::find(_animators.begin(), _animators.end(), &animator) == _animators.end()) {
        _animators.push_back(&animator);
    }
}

void AnimationModule::Remove(Animator& animator) {
    auto it = std::find(_animators.begin(), _animators.end(), &animator);
    if (it == _animators.end())
        return;
    // Erasing in mid-pass would shift the next animator into the current index, and the loop would
    // step over it.
    if (_advancing) {
        *it = nullptr;
        ++_removed;
    } else {
        _animators.erase(it);
    }
}
