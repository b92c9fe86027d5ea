/*
 * Builds the physics world in Init and frees it in Shutdown; outside that span Step does nothing.
 */
#include "engine/physics/physics_module.h"

#include "engine/physics/physics_world.h"

namespace {
constexpr float DEFAULT_FIXED_STEP = 0.02f;
}  // namespace

PhysicsModule::PhysicsModule() = default;
// Defaulted here, where PhysicsWorld is a complete type, because unique_ptr needs that to delete
// it.
PhysicsModule::~PhysicsModule() = default;

void PhysicsModule::Init(const EngineConfig& config) {
    physics_detail::LayerSettings settings;
    settings.Load(config.assetsDir / "project.json");
    // Zero, negative or NaN falls back to 0.02.
    float step = config.fixedDeltaTime > 0 ? config.fixedDeltaTime : DEFAULT_FIXED_STEP;
    _world = std::make_unique<physics_detail::PhysicsWorld>(settings, step);
}

void PhysicsModule::Shutdown() {
    _world.reset();
}

void PhysicsModule::Step(float dt) {
    if (_world)
        _world->Step(dt);
}
