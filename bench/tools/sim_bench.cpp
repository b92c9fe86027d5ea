// How fast the simulator plays: whole greedy runs of level 5, headless, one after another on one
// core, as each of the simulator's workers does. The rate is game seconds per wall second. And the
// autoplayer's own share of a frame: its look at the level and its decision, mid-run.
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

// Starts the engine headless on level 5 with its data in `dataDir`; false (the bench skipped) when
// the game scene does not load.
bool StartLevelFive(benchmark::State& state, const std::filesystem::path& dataDir, uint64_t seed) {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    config.dataDir = dataDir;
    config.display = Display::None;
    config.realClock = false;
    config.seed = seed;
    Engine::Init(config);
    Engine::SetRenderingEnabled(false);
    Prefs::SetInt("LevelId", 5);
    std::string error;
    if (Engine::LoadSceneNow("Game", error))
        return true;
    state.SkipWithError(error.c_str());
    Engine::Shutdown();
    return false;
}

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
        if (!StartLevelFive(state, std::filesystem::path(folder) / std::to_string(seed), seed))
            break;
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

// The look and the greedy decision of one frame, 70 s into a greedy run of level 5 (items, batteries
// and a bot in play): the scene stands still between calls, as it does between most frames for
// what the look lists.
void LookAndThinkMidRun(benchmark::State& state) {
    char folder[] = "/tmp/ledgekick-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    if (!StartLevelFive(state, folder, 1))
        return;
    Autoplayer player(AutoplayPolicy::Greedy, 1);
    InputScript script;
    Engine::PlayInputScript(&script);
    std::vector<AutoplayInput> inputs;
    PlayerView view;
    while (Time::GameTime() < 70) {
        view.Capture(Time::GameTime());
        inputs.clear();
        double t = Time::GameTime();
        player.Think(view, inputs);
        AddToScript(t, inputs, script);
        Engine::RunFrame();
    }
    size_t seen = 0;
    for (auto _ : state) {
        view.Capture(Time::GameTime());
        inputs.clear();
        player.Think(view, inputs);
        seen += view.items.size() + view.bots.size() + view.batteries.size();
    }
    benchmark::DoNotOptimize(seen);
    state.counters["bots seen"] = static_cast<double>(view.bots.size());
    Engine::PlayInputScript(nullptr);
    Engine::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(LookAndThinkMidRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
