/*
 * Exercises the engine's small services through their public calls: text resources, random numbers
 * and analytics. The two analytics tests report through the same calls and differ in where the
 * events land, either a sink held in memory or a file with one JSON object per line. In both,
 * Flush comes before anything is checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/analytics_service.h"
#include "engine_fixture.h"
#include "platform/analytics.h"
#include "platform/random.h"
#include "platform/resources.h"

namespace {

TEST_F(EngineFixture, TextResourcesAreReadByteForByteAndOnlyByPlainNames) {
    auto text = Resources::LoadText("Sample");
    ASSERT_TRUE(text.has_value());
    // The lone carriage return between the rows must survive, so a loader that translates line
    // ends fails here.
    EXPECT_EQ(*text, "1 2 3\r4 5 6");
    for (const char* refused : {"../x", "/etc/passwd", "a/b", "", "Sample.txt", "..", "a\\b", "x y"}) {
        EXPECT_FALSE(Resources::LoadText(refused).has_value()) << refused;
    }
    EXPECT_FALSE(Resources::LoadText("Missing").has_value());
}

TEST_F(EngineFixture, RandomRangesFollowTheGamesBoundsAndRepeatWithTheSeed) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(Random::Range(2, 5));
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4})) << "the upper bound is excluded";
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::Range(4, 2), 4);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = Random::Range(0.0f, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        // Unlike the int overload, the float one may return its upper bound.
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
    }
    // An even spread puts about 200 of the 200000 draws below 0.001, and as many above 0.999.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);

    Random::Seed(42);
    int a = Random::Range(0, 1000000);
    float b = Random::Range(-5.0f, 5.0f);
    // Seeding again restarts both overloads, so the same calls in the same order must repeat
    // exactly.
    Random::Seed(42);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::Range(-5.0f, 5.0f), b);
}

TEST_F(EngineFixture, AnalyticsEventsKeepTheirNameAndParameterOrder) {
    MemoryAnalyticsSink& sink = AnalyticsService::UseMemorySink();
    Analytics::Report("level_start",
                      {{"level_number", 3}, {"level_name", "level_3"}, {"level_random", false}});
    Analytics::Flush();
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].name, "level_start");
    ASSERT_EQ(sink.events[0].parameters.size(), 3u);
    EXPECT_EQ(sink.events[0].parameters[1].name, "level_name");
    // std::get throws when the value holds another type, so this also shows that a string literal
    // is stored as a string and not as a bool.
    EXPECT_EQ(std::get<std::string>(sink.events[0].parameters[1].value), "level_3");
    EXPECT_EQ(sink.flushes, 1);
}

TEST_F(EngineFixture, TheFileSinkWritesOneJsonLinePerEventOnFlush) {
    config.dataDir = TempDir();
    Engine::Init(config);
    Analytics::Report("level_finish", {{"level_number", 2}, {"result", "win"}, {"time", 41}});
    Analytics::Flush();
    Analytics::Report("level_start", {{"level_number", 3}});
    Analytics::Flush();
    // The file is read while the engine still runs, so the lines must be there after Flush,
    // without waiting for a shutdown.
    std::ifstream in(TempDir() / "analytics.jsonl");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, R"({"event":"level_finish","params":{"level_number":2,"result":"win","time":41}})");
    EXPECT_EQ(nlohmann::json::parse(second)["event"], "level_start");
}

}  // namespace
