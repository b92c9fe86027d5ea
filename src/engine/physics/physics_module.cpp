// The physics module: one PhysicsWorld per engine run, stepped by the frame loop's fixed steps.

#include <memory>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace {

// Physics is set up before animation (300) and the modules after it; it needs none of them.
constexpr int MODULE_ORDER = 200;
constexpr float DEFAULT_FIXED_STEP = 0.02f;

class PhysicsModule final : public EngineModule, public PhysicsBackend {
public:
    void Init(const EngineConfig& config) override {
        physics_detail::LayerSettings settings;
        settings.Load(config.assetsDir / "project.json");
        float step = config.fixedDeltaTime > 0 ? config.fixedDeltaTime : DEFAULT_FIXED_STEP;
        _world = std::make_unique<physics_detail::PhysicsWorld>(settings, step);
        Engine::SetPhysicsBackend(this);
    }

    void Shutdown() override {
        Engine::SetPhysicsBackend(nullptr);
        _world.reset();
    }

    void Step(float dt) override {
        if (_world)
            _world->Step(dt);
    }

private:
    std::unique_ptr<physics_detail::PhysicsWorld> _world;
};

}  // namespace

LK_ENGINE_MODULE(PhysicsModule, MODULE_ORDER)
