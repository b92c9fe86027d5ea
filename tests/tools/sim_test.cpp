/*
 * Runs the game program's sim command with different options and judges it by its exit code, its
 * output and the report.json and report.html it leaves in the output directory. Each test gives
 * its sweeps directories of their own below TempDir, so that one report cannot stand in for
 * another. The tests cover a complete sweep, runs that fail or hang, and a sweep split into shards
 * and merged again.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_fixture.h"
#include "game_program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class SimulatorTest : public EngineFixture {
protected:
    ProgramResult Sim(const std::string& arguments) { return RunGameProgram("sim " + arguments); }
    Json Report(const fs::path& dir) { return Json::parse(ReadFile(dir / "report.json")); }
};

TEST_F(SimulatorTest, PlaysEveryRunOfTheSweepAndReportsWhatEachShowed) {
    fs::path out = TempDir() / "sweep";
    // Two levels, two seeds and two policies make the eight runs expected below.
    ProgramResult result =
        Sim("--levels 2-3 --runs 2 --policy idle,greedy --seed 3 --jobs 3 --out " + out.string());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Without a terminal the progress comes as one plain line per finished run.
    EXPECT_NE(result.output.find("8/8"), std::string::npos) << result.output;
    // A carriage return would mean that the progress line is redrawn in place, which only makes
    // sense on a terminal.
    EXPECT_EQ(result.output.find('\r'), std::string::npos);

    Json report = Report(out);
    ASSERT_EQ(report["runs"].size(), 8u);
    // The set drops repeats, so eight entries from eight runs prove that none was played twice.
    std::set<std::string> seen;
    for (const Json& run : report["runs"]) {
        EXPECT_EQ(run["status"], "ok") << run.dump();
        EXPECT_NE(run["result"], "unfinished") << run.dump();
        EXPECT_TRUE(fs::exists(out / run["script"].get<std::string>())) << run.dump();
        seen.insert(run["policy"].get<std::string>() + std::to_string(run["level"].get<int>()) + "/" +
                    std::to_string(run["seed"].get<int>()));
    }
    EXPECT_EQ(seen.size(), 8u) << "every policy, level and seed once";
    ASSERT_EQ(report["groups"].size(), 4u);
    for (const Json& g : report["groups"])
        EXPECT_EQ(g["runs"], 2);
    // Groups come policy by policy (in the order given), levels ascending: idle 2, idle 3, greedy 2, ...
    for (int level = 0; level < 2; ++level) {
        // Here level is an index, not the game's level: 0 stands for level 2. Idle's groups take
        // places 0 and 1, greedy's 2 and 3.
        const Json& idle = report["groups"][level];
        const Json& greedy = report["groups"][2 + level];
        ASSERT_EQ(idle["policy"], "idle");
        ASSERT_EQ(greedy["policy"], "greedy");
        // Standing still kicks only an item that happens to land on the character.
        EXPECT_GT(greedy["mean_items_kicked"].get<double>(), idle["mean_items_kicked"].get<double>() + 2);
        EXPECT_GT(greedy["mean_kills"]["item"].get<double>(), idle["mean_kills"]["item"].get<double>() + 2);
        EXPECT_GT(greedy["hits_per_kick"].get<double>(), 0);
    }
    std::string page = ReadFile(out / "report.html");
    EXPECT_NE(page.find("<svg class=\"chart\" id=\"win-rate\""), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos) << "the page needs no script";
    // Even an xmlns address on the svg would fail this; inline SVG in HTML does not need one.
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page loads nothing from outside";
}

TEST_F(SimulatorTest, FailingAndHangingRunsAreReportedWithTheirSeedsAndTheOthersStillRun) {
    // Broken assets: every worker stops with the scene's error.
    fs::path assets = TempDir() / "assets";
    // Only a copy is damaged, so the shipped assets stay whole for the other tests.
    fs::copy(ShippedAssets(), assets, fs::copy_options::recursive);
    WriteFile(assets / "scenes" / "Game.json", "{ not json");
    fs::path out = TempDir() / "broken";
    ProgramResult broken = Sim("--levels 1 --runs 3 --policy idle --seed 10 --jobs 2 --assets " +
                               assets.string() + " --out " + out.string());
    EXPECT_EQ(broken.exitCode, 3) << broken.output;
    // The report has to exist although the exit code is 3, since it names the seeds that failed.
    Json report = Report(out);
    ASSERT_EQ(report["runs"].size(), 3u);
    for (const Json& run : report["runs"]) {
        EXPECT_EQ(run["status"], "failed");
        EXPECT_NE(run["detail"].get<std::string>().find("cannot load scene"), std::string::npos)
            << run.dump();
    }
    std::string page = ReadFile(out / "report.html");
    EXPECT_NE(page.find("Failed or hung runs"), std::string::npos);
    // Starting at seed 10, three runs use the seeds 10, 11 and 12.
    for (const char* seed : {"<td>10</td>", "<td>11</td>", "<td>12</td>"})
        EXPECT_NE(page.find(seed), std::string::npos) << seed;

    // A run that outlives its wall-clock limit is killed and reported as hung.
    fs::path slow = TempDir() / "slow";
    ProgramResult hung = Sim("--levels 1 --runs 2 --policy idle --timeout 0.001 --out " + slow.string());
    EXPECT_EQ(hung.exitCode, 3) << hung.output;
    Json slowReport = Report(slow);
    ASSERT_EQ(slowReport["runs"].size(), 2u);
    for (const Json& run : slowReport["runs"])
        EXPECT_EQ(run["status"], "hung") << run.dump();
}

TEST_F(SimulatorTest, ShardsMergeIntoTheReportOfTheWholeSweep) {
    std::string sweep = "--levels 2 --runs 4 --policy idle,greedy --seed 7 ";
    fs::path whole = TempDir() / "whole";
    ASSERT_EQ(Sim(sweep + "--out " + whole.string()).exitCode, 0);
    std::string parts;
    for (int i = 1; i <= 3; ++i) {
        fs::path part = TempDir() / ("part" + std::to_string(i));
        ProgramResult shard = Sim(sweep + "--shard " + std::to_string(i) + "/3 --out " + part.string());
        ASSERT_EQ(shard.exitCode, 0) << shard.output;
        // A shard that ignored its option would play all eight runs, and the shards would then
        // overlap.
        EXPECT_LT(Report(part)["runs"].size(), 8u);
        parts += part.string() + " ";
    }
    fs::path merged = TempDir() / "merged";
    ProgramResult merge = Sim("merge " + parts + "--out " + merged.string() + " --baseline " +
                              (whole / "report.json").string());
    ASSERT_EQ(merge.exitCode, 0) << merge.output;
    Json a = Report(whole), b = Report(merged);
    // The groups are compared as whole JSON values, so a run lost or counted twice in the merge
    // changes the run counts and fails here.
    EXPECT_EQ(a["groups"], b["groups"]);
    ASSERT_EQ(b["runs"].size(), 8u);
    // Script paths must resolve from the merged directory, not from the shard that played the run.
    for (const Json& run : b["runs"])
        EXPECT_TRUE(fs::exists(merged / run["script"].get<std::string>())) << run.dump();
    EXPECT_NE(ReadFile(merged / "report.html").find("Compared with a baseline"), std::string::npos);

    // Shards count from 1, so 4 of 3 is out of range and has to be refused.
    EXPECT_NE(Sim(sweep + "--shard 4/3 --out " + (TempDir() / "bad").string()).exitCode, 0);
}

}  // namespace
