/*
 * Starts the game program with a line of options and judges it from outside, by its exit code, its
 * printed output and the files it leaves. A test writes an input script into TempDir(), passes its
 * path with --input, and points --data-dir at a folder where prefs.json and analytics.jsonl are
 * read back afterwards. What that folder already holds carries over into the next run, so tests
 * either share it on purpose, clear it or use separate ones. Where the state of the scene matters,
 * --dump-scene writes it as JSON for the test to search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine_fixture.h"
#include "game_program.h"

namespace {

/// Runs the game program as a player would, headless, and reads what it leaves behind.
class AppRunTest : public EngineFixture {
protected:
    using Result = ProgramResult;
    Result Run(const std::string& arguments) { return RunGameProgram("--headless " + arguments); }
    std::string Read(const std::filesystem::path& file) { return ReadFile(file); }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a run can open it. It creates no folders, so a name with a path in it
        // needs its folders made first.
        std::ofstream(TempDir() / name) << text;
        return TempDir() / name;
    }
};

TEST_F(AppRunTest, ATapOnTheStartButtonStartsTheRunAndIsReportedOnceARun) {
    auto script = Write("tap.json", R"([{"t": 0.5, "tap": "StartButton"}])");
    // Both runs below share these arguments and so one data folder: the second starts from the
    // prefs the first one saved.
    std::string args =
        "--seconds 4 --seed 7 --input " + script.string() + " --data-dir " + (TempDir() / "data").string();
    Result first = Run(args);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    auto prefs = nlohmann::json::parse(Read(TempDir() / "data" / "prefs.json"));
    // A key missing from the file reads as null here, which does not equal 1, so an absent entry
    // fails too.
    EXPECT_EQ(prefs["LevelId"], 1);
    EXPECT_EQ(prefs["LastPlayedLevelId"], 1);
    EXPECT_EQ(prefs["LevelCounter"], 1);
    EXPECT_EQ(prefs["LevelTriesCounter"], 1);
    std::string events = Read(TempDir() / "data" / "analytics.jsonl");
    // The whole file is compared, not searched, so a second level_start or any other event fails
    // the test.
    EXPECT_EQ(
        events,
        R"({"event":"level_start","params":{"level_number":1,"level_name":"level_1","level_count":1,"level_random":false}})"
        "\n");

    // Only the tries counter moves, from 1 to 2, as the same level is started again. The file has
    // to be parsed anew, since prefs still holds the first run's values.
    ASSERT_EQ(Run(args).exitCode, 0);
    prefs = nlohmann::json::parse(Read(TempDir() / "data" / "prefs.json"));
    EXPECT_EQ(prefs["LevelTriesCounter"], 2);
    EXPECT_EQ(prefs["LevelId"], 1);
    EXPECT_EQ(prefs["LevelCounter"], 1);
}

TEST_F(AppRunTest, TheSameSeedAndScriptReplayTheRunExactly) {
    // All three events fall inside the 3 seconds of the run, so the replay covers a press, a
    // change of direction and a release.
    auto script =
        Write("walk.json",
              R"([{"t": 0.3, "stick": [0, 1]}, {"t": 1.5, "stick": [1, 0]}, {"t": 2.5, "release": true}])");
    std::string args =
        "--seconds 3 --seed 11 --input " + script.string() + " --data-dir " + (TempDir() / "d").string();
    ASSERT_EQ(Run(args + " --dump-scene " + (TempDir() / "a.json").string()).exitCode, 0);
    // Without this the second run would start from the first one's saved prefs and not from the
    // same state. The dumps lie beside this folder, not in it, so a.json survives.
    std::filesystem::remove_all(TempDir() / "d");
    ASSERT_EQ(Run(args + " --dump-scene " + (TempDir() / "b.json").string()).exitCode, 0);
    std::string a = Read(TempDir() / "a.json");
    // Two empty or nearly empty dumps would also be equal, so the size is checked before the
    // comparison means anything.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, Read(TempDir() / "b.json"));
    auto dump = nlohmann::json::parse(a);
    bool player = false;
    for (const auto& object : dump["objects"])
        player = player || object["tag"] == "Player";
    EXPECT_TRUE(player) << "the dump lists the spawned character";
}

// One command line that must be refused. The message is only a fragment to be found in the output,
// so the wording around it may change.
struct BadRun {
    const char* arguments;
    // In the table 109 goes with an unknown option, 105 with a refused option value and 1 with a
    // scene that cannot be used; a bad input script gives 2 further down.
    int exitCode;
    const char* message;
};

TEST_F(AppRunTest, BadOptionsScriptsAndScenesStopWithAClearMessage) {
    // This one is well-formed JSON with x = 2 outside the range, while the next is cut off in the
    // middle, so the content check and the parser are both reached.
    auto script = Write("bad.json", R"([{"t": 1, "stick": [2, 0]}])");
    auto notJson = Write("broken.json", "[{\"t\": ");
    // The number rows sit at the edges of their types: 1e400 is beyond the largest double, about
    // 1.8e308, and 18446744073709551616 is 2^64, one more than 64 unsigned bits hold.
    const BadRun cases[] = {
        {"--bogus", 109, "--bogus"},
        {"--frames 0", 105, "--frames"},
        {"--scene Nope", 1, "Nope.json: cannot be read"},
        {"--scene ../x", 1, "letters, digits"},
        {"--input /no/such/file.json", 105, "--input"},
        // Comparisons with NaN are all false, so a range check alone lets it through (and the run
        // never ends); --frames keeps a run that wrongly starts short.
        {"--seconds nan --frames 10", 105, "--seconds: expected a finite number"},
        {"--seconds NAN --frames 10", 105, "--seconds: expected a finite number"},
        {"--seconds -nan --frames 10", 105, "--seconds: expected a finite number"},
        {"--seconds inf --frames 10", 105, "--seconds: expected a finite number"},
        {"--seconds 1e400 --frames 10", 105, "--seconds: expected a finite number"},
        {"--seed -1 --frames 10", 105, "--seed: expected a whole number from 0 to 18446744073709551615"},
        {"--seed 18446744073709551616 --frames 10", 105, "--seed: expected a whole number"},
        {"--seed 123456789012345678901234567890 --frames 10", 105, "--seed: expected a whole number"},
        {"--seed 0x10 --frames 10", 105, "--seed: expected a whole number"},
    };
    for (const BadRun& c : cases) {
        Result r = Run(std::string(c.arguments) + " --data-dir " + TempDir().string());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
    }
    Result bad = Run("--input " + script.string());
    EXPECT_EQ(bad.exitCode, 2);
    // The /0 names the first element of the script's array, so the message leads to the faulty
    // event.
    EXPECT_NE(bad.output.find("bad.json: /0: expected \"stick\": [x, y] with x and y in -1..1"),
              std::string::npos);
    EXPECT_EQ(Run("--input " + notJson.string()).exitCode, 2);
    // This is 2^64 - 1, the last value accepted; the table refuses the number right after it.
    Result largest = Run("--seed 18446744073709551615 --frames 10 --data-dir " + TempDir().string());
    EXPECT_EQ(largest.exitCode, 0) << "the largest seed is a seed: " << largest.output;

    // A scene file of five bytes that no double can hold is a bad scene like any other.
    std::filesystem::create_directories(TempDir() / "assets" / "scenes");
    Write("assets/scenes/Overflow.json", "1e400");
    // The program looks for scenes/Overflow.json below the folder given with --assets. The exit
    // code is 1, as for the other scene errors, and not the 2 of a bad script.
    Result overflow = Run("--assets " + (TempDir() / "assets").string() + " --scene Overflow --data-dir " +
                          TempDir().string());
    EXPECT_EQ(overflow.exitCode, 1) << overflow.output;
    EXPECT_NE(overflow.output.find("Overflow.json: /: expected a number within the range of a double"),
              std::string::npos)
        << overflow.output;
}

TEST_F(AppRunTest, AScriptEventAtTimeZeroIsPlayed) {
    // The stick pressed at t = 0 is the first press of the joystick, which starts the run.
    auto script = Write("now.json", R"([{"t": 0, "stick": [0, 1]}, {"t": 0.5, "release": true}])");
    Result r = Run("--seconds 3 --input " + script.string() + " --data-dir " + (TempDir() / "data").string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto prefs = nlohmann::json::parse(Read(TempDir() / "data" / "prefs.json"));
    // One counted try proves that the press at time zero was played, as the only other event is a
    // release.
    EXPECT_EQ(prefs["LevelTriesCounter"], 1);
}

TEST_F(AppRunTest, TheFirstLevelsScriptPlaysTheTutorialToItsEndAndIntoTheFirstWave) {
    auto script = FixturesDir() / "fixtures" / "tutorial" / "first_level.json";
    auto dumpFile = TempDir() / "dump.json";
    Result run = Run("--seconds 18 --seed 5 --input " + script.string() + " --data-dir " +
                     (TempDir() / "data").string() + " --dump-scene " + dumpFile.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(
        Read(TempDir() / "data" / "analytics.jsonl"),
        R"({"event":"level_start","params":{"level_number":1,"level_name":"level_1","level_count":1,"level_random":false}})"
        "\n")
        << "started once, neither lost nor won";

    auto dump = nlohmann::json::parse(Read(dumpFile));
    const std::string tutorial = "/LevelBase/Level1/LevelTutorial/";
    // Stays 0 when the dump holds no TutorialManager, which then fails the check for step 4.
    int step = 0;
    int waveBots = 0;
    std::map<std::string, bool> shown;
    for (const auto& object : dump["objects"]) {
        std::string path = object["path"];
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. What follows the prefix becomes the key:
        // /LevelBase/Level1/LevelTutorial/Hints/Hand is stored as Hints/Hand.
        if (path.rfind(tutorial, 0) == 0)
            shown[path.substr(tutorial.size())] = object["activeSelf"];
        for (const auto& component : object["components"]) {
            if (component["type"] == "TutorialManager")
                step = component["fields"]["_tutorialStep"];
        }
        // Four slashes mean a direct child of EnemySpawner; the parts below a bot have more and
        // would be counted as further bots. Bots with Tutorial in their path are left out, since
        // only the normal wave is wanted.
        if (path.rfind("/LevelBase/Level1/EnemySpawner/Bot", 0) == 0 &&
            path.find("Tutorial") == std::string::npos && std::count(path.begin(), path.end(), '/') == 4 &&
            object["activeSelf"] == true)
            ++waveBots;
    }
    EXPECT_EQ(step, 4) << "the battery step was the last";
    for (const char* hint :
         {"Hints/AimPanel", "Hints/ReleasePanel", "Hints/ChargePanel", "Hints/Hand", "Line", "BearPointer"}) {
        // The presence check must come first: indexing the map with a missing name inserts false,
        // so a renamed hint would pass as hidden.
        ASSERT_EQ(shown.count(hint), 1u) << hint;
        EXPECT_FALSE(shown[hint]) << hint << " is off the screen once the tutorial is over";
    }
    EXPECT_GE(waveBots, 1) << "the first normal wave climbs";
}

TEST_F(AppRunTest, OnlyWithDevTheSettingsFanOffersTheButtonThatWakesTheBearAndWinsTheLevel) {
    auto script = Write("dev.json", R"([{"t": 0.5, "tap": "StartButton"}, {"t": 2.0, "tap": "SettingsButton"},
                                        {"t": 2.6, "tap": "Developer"}])");
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "no --dev");
        // Each run gets its own data folder, so the events of one cannot be found in the other.
        auto data = TempDir() / (dev ? "dev" : "plain");
        Result run = Run(std::string(dev ? "--dev " : "") + "--seconds 12 --seed 3 --input " +
                         script.string() + " --data-dir " + data.string());
        // A tap on a name that is not there does not fail the run: the exit code is 0 even without
        // --dev, and only the output tells of it.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Comparing with dev checks both directions in one line: the complaint must be missing
        // with --dev and present without it. The win event below is checked the same way.
        EXPECT_EQ(run.output.find("no active object named \"Developer\"") == std::string::npos, dev)
            << run.output;
        std::string events = Read(data / "analytics.jsonl");
        EXPECT_EQ(events.find(R"("result":"win")") != std::string::npos, dev) << events;
    }
}

}  // namespace
