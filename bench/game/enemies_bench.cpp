// One frame of a level with 60 bots in play: bots climbing three roads, bots jumping over the top
// and bots standing on the platform, each with its ragdoll bones, animator, agent and HP bar.
#include <benchmark/benchmark.h>

#include "heap_counter.h"

#include <string>

#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "engine/core/engine.h"
#include "flow/game_manager.h"

namespace {

void SixtyBotsOneFrame(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    config.scenesDir = LK_ENEMY_SCENES_DIR;
    config.virtualFrameTime = 1.0f / 60.0f;
    Engine::Init(config);
    std::string error;
    if (!Engine::LoadSceneNow("EnemiesWalls", error) || !Managers::EnemySpawner::INSTANCE) {
        state.SkipWithError(("the bench level did not load: " + error).c_str());
        Engine::Shutdown();
        return;
    }
    Managers::EnemySpawner& spawner = *Managers::EnemySpawner::INSTANCE;
    // One wave of 60 bots, kinds and roads mixed, one every 0.25 s (the table counts whole seconds,
    // so four share each second).
    std::string row = "1 0";
    for (int i = 0; i < 60; ++i)
        row += " " + std::to_string(1 + i % 2) + " " + std::to_string(1 + i % 3) + (i % 4 == 3 ? " 1" : " 0");
    Engine::RunFrame();
    // The pool grows to 30 of each kind first, so that no copy is made while frames are measured.
    for (int i = 0; i < 60; ++i)
        spawner.StartRoutine(spawner.SpawnEnemy(1 + i % 3, 1 + i % 2, 0));
    Engine::RunFrame();
    Engine::RunFrame();
    for (const auto& bot : spawner.EnemyPool()) {
        if (bot)
            bot->ResetBot();
    }
    Managers::EnemySpawner::ParseTable(row);
    GameManager::INSTANCE->StartGame();
    spawner.SpawnWave();
    for (int warm = 0; warm < 60 * 14; ++warm)
        Engine::RunFrame();
    int climbing = 0, over = 0;
    for (const auto& bot : spawner.EnemyPool()) {
        if (bot && bot->IsActive)
            (bot->IsClimbed() ? over : climbing) += 1;
    }
    HeapCounter::Reset();
    for (auto _ : state)
        Engine::RunFrame();
    state.counters["heap allocations per frame"] = benchmark::Counter(
        static_cast<double>(HeapCounter::Count()) / static_cast<double>(state.iterations()));
    state.counters["bots climbing"] = climbing;
    state.counters["bots over the wall"] = over;
    Engine::Shutdown();
}
BENCHMARK(SixtyBotsOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
