/*
 * Plays the game headless under its autoplay policies and judges each run by the files it leaves:
 * the summary, the analytics, the scene dump and the recorded input script. Play gives a run its
 * own directory below the temporary one and Summary reads back from it, so Summary must follow a
 * Play of the same name. The tests cover winning, idling, exact replay, dependence on the seed and
 * refusal of an unknown policy.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_fixture.h"
#include "game_program.h"

namespace {

class AutoplayTest : public EngineFixture {
protected:
    /// One headless run of level 1 to its end; the run's files land in `name`.
    ProgramResult Play(const std::string& name, const std::string& how) {
        std::filesystem::path dir = TempDir() / name;
        std::filesystem::create_directories(dir);
        // Level and seed are fixed, so two runs differ only by what `how` adds and by where their
        // files go.
        return RunGameProgram("--headless --level 1 --seed 3 --exit-at-end --seconds 300 " + how +
                              " --data-dir " + (dir / "data").string() + " --run-summary " +
                              (dir / "summary.json").string() + " --dump-scene " +
                              (dir / "dump.json").string());
    }
    nlohmann::json Summary(const std::string& name) {
        return nlohmann::json::parse(ReadFile(TempDir() / name / "summary.json"));
    }
};

TEST_F(AutoplayTest, GreedyWinsTheFirstLevelByKickingItemsOntoTheClimbers) {
    ProgramResult run = Play("greedy", "--autoplay greedy");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    nlohmann::json summary = Summary("greedy");
    EXPECT_EQ(summary["result"], "win") << summary.dump(1);
    EXPECT_EQ(summary["level"], 1);
    EXPECT_GE(summary["items_kicked"].get<int>(), 1);
    EXPECT_GE(summary["kills_by_item"].get<int>(), 1);
    EXPECT_GT(summary["time"].get<double>(), 0);
    // The game's own report of the run says the same.
    std::string analytics = ReadFile(TempDir() / "greedy" / "data" / "analytics.jsonl");
    EXPECT_NE(analytics.find(R"("result":"win")"), std::string::npos) << analytics;
}

TEST_F(AutoplayTest, IdleOnlyTapsStartAndNeverKicks) {
    ProgramResult run = Play("idle", "--autoplay idle --record " + (TempDir() / "idle.json").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    nlohmann::json script = nlohmann::json::parse(ReadFile(TempDir() / "idle.json"));
    // One event in the whole script shows that the idle policy did nothing beyond the tap checked
    // next.
    ASSERT_EQ(script.size(), 1u) << script.dump();
    EXPECT_EQ(script[0]["tap"], "StartButton");
    EXPECT_EQ(Summary("idle")["items_kicked"], 0);
}

TEST_F(AutoplayTest, ARecordedRunReplaysExactlyFromItsScript) {
    std::filesystem::path script = TempDir() / "played.json";
    ProgramResult played = Play("played", "--autoplay greedy --record " + script.string());
    ASSERT_EQ(played.exitCode, 0) << played.output;
    // A script worth replaying: the stick moved and came back many times.
    nlohmann::json events = nlohmann::json::parse(ReadFile(script));
    int sticks = 0, releases = 0;
    for (const auto& e : events) {
        // contains gives a bool, which adds 0 or 1.
        sticks += e.contains("stick");
        releases += e.contains("release");
    }
    EXPECT_GT(sticks, 10);
    EXPECT_GT(releases, 2);

    // No autoplay policy is passed this time, so the recorded script supplies the input.
    ProgramResult replayed = Play("replayed", "--input " + script.string());
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    for (const char* file : {"data/analytics.jsonl", "dump.json", "summary.json"}) {
        std::string a = ReadFile(TempDir() / "played" / file), b = ReadFile(TempDir() / "replayed" / file);
        // ReadFile gives an empty string for a missing file, and two missing files would compare
        // equal.
        EXPECT_FALSE(a.empty()) << file;
        // Comparing inside EXPECT_TRUE keeps two whole files out of the failure message.
        EXPECT_TRUE(a == b) << file << " differs between the played and the replayed run";
    }
}

TEST_F(AutoplayTest, RandomPlayDependsOnTheSeedAndRepeatsForTheSameSeed) {
    auto script = [&](const std::string& name, int seed) {
        std::filesystem::path file = TempDir() / (name + ".json");
        ProgramResult run = RunGameProgram("--headless --level 1 --seconds 20 --seed " +
                                           std::to_string(seed) + " --autoplay random --record " +
                                           file.string() + " --data-dir " + (TempDir() / name).string());
        // A failed ASSERT returns without a value, which a lambda returning a string cannot do,
        // hence EXPECT.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadFile(file);
    };
    std::string a = script("a", 5), again = script("again", 5), other = script("other", 6);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    // Equal scripts would prove little if they held no play, so stick input must appear.
    EXPECT_NE(a.find("stick"), std::string::npos);
}

TEST_F(AutoplayTest, ABadPolicyIsRefusedWithAMessage) {
    ProgramResult run = RunGameProgram("--headless --autoplay clever");
    EXPECT_NE(run.exitCode, 0);
    // A crash also gives a nonzero code here, so the output must name the option as well.
    EXPECT_NE(run.output.find("--autoplay"), std::string::npos) << run.output;
}

}  // namespace
