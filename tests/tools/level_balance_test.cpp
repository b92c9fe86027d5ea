// The balance of the shipped levels, played by the simulator on a few seeds: a player who only
// taps Start loses, the greedy player wins, and the last level asks more of it than the second;
// the tutorial level, past its tutorial, is a level of its own rather than a half-minute errand.
// A change that makes the game unloseable or unwinnable fails here.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "engine_fixture.h"
#include "game_program.h"

namespace {

using Json = nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

class LevelBalanceTest : public EngineFixture {};

TEST_F(LevelBalanceTest, IdleLosesGreedyWinsAndTheLastLevelIsTheHarder) {
    if (SANITIZED)
        GTEST_SKIP()
            << "under the sanitizers the simulated runs outlast their time limit; the plain build plays them";
    std::filesystem::path out = TempDir() / "balance";
    ProgramResult result = RunGameProgram(
        "sim --levels 2,5,10 --runs 3 --policy idle,greedy --seed 1 --jobs 9 --out " + out.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    Json report = Json::parse(ReadFile(out / "report.json"));

    std::map<std::pair<std::string, int>, Json> groups;
    for (const Json& g : report["groups"])
        groups[{g["policy"].get<std::string>(), g["level"].get<int>()}] = g;
    ASSERT_EQ(groups.size(), 6u) << report["groups"].dump();

    for (int level : {2, 5, 10}) {
        const Json& idle = groups[{"idle", level}];
        const Json& greedy = groups[{"greedy", level}];
        EXPECT_EQ(idle["wins"], 0) << "standing still wins level " << level << ": " << idle.dump();
        EXPECT_EQ(idle["ended_by"]["death"], 3) << "level " << level;
        EXPECT_GE(greedy["wins"].get<int>(), 2)
            << "kicking and charging the bear no longer wins level " << level << ": " << greedy.dump();
        EXPECT_GT(greedy["mean_kills"]["item"].get<double>(), idle["mean_kills"]["item"].get<double>() + 3)
            << "the kicked items do the killing on level " << level;
    }

    // Harder: fewer wins, more hit points lost, or a longer way to the win.
    const Json& second = groups[{"greedy", 2}];
    const Json& last = groups[{"greedy", 10}];
    bool harder = last["wins"].get<int>() < second["wins"].get<int>() ||
                  last["mean_hp_left"].get<double>() < second["mean_hp_left"].get<double>() ||
                  last["median_win_time"].get<double>() > second["median_win_time"].get<double>();
    EXPECT_TRUE(harder) << "level 10 " << last.dump() << "\nlevel 2 " << second.dump();
}

TEST_F(LevelBalanceTest, TheTutorialLevelIsWonOnlyAfterItsWavesHaveAllComeOut) {
    if (SANITIZED)
        GTEST_SKIP()
            << "under the sanitizers the simulated runs outlast their time limit; the plain build plays them";
    std::filesystem::path out = TempDir() / "tutorial_level";
    ProgramResult result =
        RunGameProgram("sim --levels 1 --runs 3 --policy greedy --seed 1 --jobs 3 --out " + out.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    Json report = Json::parse(ReadFile(out / "report.json"));
    ASSERT_EQ(report["groups"].size(), 1u);
    const Json& greedy = report["groups"][0];
    EXPECT_EQ(greedy["wins"], 3) << greedy.dump();
    // A bear charged by the tutorial's own batteries ends the level before its waves have come.
    EXPECT_GE(greedy["mean_waves_reached"].get<double>(), greedy["waves_in_level"].get<double>() - 1)
        << greedy.dump();
    EXPECT_GE(greedy["waves_in_level"].get<int>(), 4)
        << "the tutorial is followed by a level's worth of waves";
    for (const Json& time : greedy["win_times"])
        EXPECT_GE(time.get<double>(), 60) << "a win within a minute: " << greedy.dump();
}

}  // namespace
