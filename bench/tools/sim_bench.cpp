// How fast the simulator plays: whole greedy runs of level 5, headless, one after another on one
// core, as each of the simulator's workers does. The rate is game seconds per wall second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay_script.h"
#include "engine/core/engine.h"
#include "engine/input/input_script.h"
#include "platform/prefs.h"
#include "platform/time.h"
#include "tools/autoplayer.h"
#include "tools/run_observer.h"

namespace {

constexpr double MAX_GAME_SECONDS = 300;

void GreedyRunsOfLevelFive(benchmark::State& state) {
    char folder[] = "/tmp/ledgekick-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double gameSeconds = 0;
    int wins = 0, runs = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        EngineConfig config;
        config.assetsDir = LK_ASSETS_DIR;
        config.dataDir = std::filesystem::path(folder) / std::to_string(seed);
        config.display = Display::None;
        config.realClock = false;
        config.seed = seed;
        Engine::Init(config);
        Engine::SetRenderingEnabled(false);
        Prefs::SetInt("LevelId", 5);
        std::string error;
        if (!Engine::LoadSceneNow("Game", error)) {
            state.SkipWithError(error.c_str());
            Engine::Shutdown();
            break;
        }
        Autoplayer player(AutoplayPolicy::Greedy, seed);
        RunObserver observer;
        InputScript script;
        Engine::PlayInputScript(&script);
        std::vector<AutoplayInput> inputs;
        // As the game's own loop does: the observer's look after a frame serves the next Think.
        PlayerView view;
        view.Capture(Time::GameTime());
        while (Time::GameTime() < MAX_GAME_SECONDS && observer.SecondsSinceEnd(Time::GameTime()) < 1.0) {
            inputs.clear();
            double t = Time::GameTime();
            player.Think(view, inputs);
            AddToScript(t, inputs, script);
            Engine::RunFrame();
            view.Capture(Time::GameTime());
            observer.Observe(view);
        }
        gameSeconds += Time::GameTime();
        wins += observer.Summary().result == "win";
        ++runs;
        ++seed;
        Engine::PlayInputScript(nullptr);
        Engine::Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.counters["game seconds per wall second"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["game seconds per run"] = runs ? gameSeconds / runs : 0;
    state.counters["runs won"] = wins;
}

BENCHMARK(GreedyRunsOfLevelFive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
