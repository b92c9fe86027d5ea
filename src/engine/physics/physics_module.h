#pragma once
/// The physics facility of one engine run: one PhysicsWorld, stepped by the frame's fixed steps.

#include <memory>

#include "engine/core/engine.h"

namespace physics_detail {
class PhysicsWorld;
}

class PhysicsModule final : public EngineModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// One fixed step: moved transforms to bodies, Bullet, poses back, contact hooks.
    void Step(float dt);

private:
    std::unique_ptr<physics_detail::PhysicsWorld> _world;
};
