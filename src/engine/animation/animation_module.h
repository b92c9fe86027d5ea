#pragma once
/// The animation facility of one engine run: registers the controller asset loader and advances
/// every enabled animator once per frame, after the updates and before navigation.

#include <vector>

#include "engine/core/engine.h"

class Animator;

class AnimationModule final : public EngineModule {
public:
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static AnimationModule* Active();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Advances every enabled animator and fires its events.
    void Advance(float dt);

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t Count() const { return _animators.size() - _removed; }

private:
    std::vector<Animator*> _animators;  // removed entries are nulled and compacted after an advance
    size_t _removed = 0;
    bool _advancing = false;
};
