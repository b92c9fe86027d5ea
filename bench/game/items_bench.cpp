// One frame of the first level with 30 items on the platform, each probing the floor below it with
// its line caster, and the character holding one more with its aim line drawn to the edge; and the
// line casters' own per-frame step alone on that level.
#include <benchmark/benchmark.h>

#include "heap_counter.h"

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/asset_registry.h"
#include "engine/core/engine.h"
#include "flow/game_manager.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/joystick.h"
#include "platform/rendering.h"
#include "player/player_movement.h"

namespace {

GameObject* Copy(const std::string& name, Transform* parent) {
    std::string error;
    GameObject* source = AssetRegistry::LoadTemplate(name, error);
    return source ? Instantiate(*source, parent) : nullptr;
}

// The first level with 30 items resting on the platform and the player holding one more, aimed
// along x; null (and the benchmark skipped) when a template did not load.
GameObject* SetUpLevel(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    config.virtualFrameTime = 1.0f / 60.0f;
    Engine::Init(config);
    GameObject::Create("GameManager")->AddComponent<GameManager>();
    GameObject* cameraObject = GameObject::Create("Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Camera>();
    GameObject* stick = GameObject::Create("Stick");
    stick->SetTag(Player::PlayerMovement::JOYSTICK_TAG);
    stick->AddComponent<Joystick>();
    GameObject* level = Copy("Level1", nullptr);
    GameObject* player = level ? Copy("Player", &level->GetTransform()) : nullptr;
    if (!player) {
        state.SkipWithError("the level or the player template did not load");
        Engine::Shutdown();
        return nullptr;
    }
    player->GetTransform().SetLocalPosition({0, 0.5f, 0});
    const char* kinds[] = {"ItemCrate", "ItemBarrel", "ItemHeavyBlock", "ItemVase"};
    for (int i = 0; i < 30; ++i) {
        GameObject* item = Copy(kinds[i % 4], &level->GetTransform());
        float x = -5.0f + static_cast<float>(i % 6) * 2.0f;
        float z = -5.0f + static_cast<float>(i / 6) * 2.0f;
        item->GetTransform().SetPosition({x, 0.6f, z < -0.5f ? z : z + 1.5f});
        item->GetComponent<Items::Item>()->ResetItem();
    }
    GameObject* held = Copy("ItemCrate", &level->GetTransform());
    held->GetTransform().SetPosition({0, 0.5f, 1.0f});
    held->GetComponent<Items::Item>()->ResetItem();
    GameManager::INSTANCE->StartGame();
    Engine::Input().stickOverride = true;
    Engine::Input().stickValue = {0, 1};
    for (int warm = 0; warm < 180; ++warm)
        Engine::RunFrame();
    // Keeps the held crate aimed along x after the grab, so the aim line stays up every frame.
    Engine::Input().stickValue = {0.3f, 0};
    for (int warm = 0; warm < 60; ++warm)
        Engine::RunFrame();

    return player;
}

void LevelWithThirtyItemsOneFrame(benchmark::State& state) {
    GameObject* player = SetUpLevel(state);
    if (!player)
        return;
    HeapCounter::Reset();
    for (auto _ : state)
        Engine::RunFrame();
    state.counters["heap allocations per frame"] = benchmark::Counter(
        static_cast<double>(HeapCounter::Count()) / static_cast<double>(state.iterations()));
    state.counters["holding"] = player->GetComponent<Player::PlayerMovement>()->IsGrabbing() ? 1 : 0;
    Engine::Shutdown();
}
BENCHMARK(LevelWithThirtyItemsOneFrame)->Unit(benchmark::kMicrosecond);

// Every line caster's frame step on the same level: the floor probes of the resting items and the
// held item's aim line and bot sweep.
void ThirtyItemsLineCasterUpdates(benchmark::State& state) {
    GameObject* player = SetUpLevel(state);
    if (!player)
        return;
    std::vector<Items::LineCaster*> casters;
    player->GetTransform().Parent()->GetGameObject().GetComponentsInChildren<Items::LineCaster>(casters);
    HeapCounter::Reset();
    for (auto _ : state) {
        for (Items::LineCaster* caster : casters)
            caster->Update();
    }
    state.counters["casters"] = static_cast<double>(casters.size());
    state.counters["heap allocations per pass"] = benchmark::Counter(
        static_cast<double>(HeapCounter::Count()) / static_cast<double>(state.iterations()));
    Engine::Shutdown();
}
BENCHMARK(ThirtyItemsLineCasterUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
