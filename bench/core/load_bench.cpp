// The start of a level run: parsing the shipped template files, and loading the game scene with
// every template it places (the first frame, with its nav-mesh bake, is not part of it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/json_reader.h"

namespace {

void ParseEveryTemplate(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LK_ASSETS_DIR) + "/templates")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
    }
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            JsonReader reader("template");
            nlohmann::json doc;
            if (!reader.ParseText(text, doc)) {
                state.SkipWithError(reader.FirstError().c_str());
                return;
            }
            bytes += text.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ParseEveryTemplate)->Unit(benchmark::kMicrosecond);

void LoadTheGameScene(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    for (auto _ : state) {
        Engine::Init(config);
        std::string error;
        if (!Engine::LoadSceneNow("Game", error)) {
            state.SkipWithError(error.c_str());
            Engine::Shutdown();
            return;
        }
        state.PauseTiming();
        Engine::Shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadTheGameScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
