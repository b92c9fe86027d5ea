/*
 * Checks that scene reloads leave a single analytics manager, and that the manager turns level
 * starts and finishes into events with a fixed parameter order. The first test goes through real
 * scene loads, the second calls a manager directly and reads what reached the memory sink.
 */
#include <gtest/gtest.h>

#include "engine/core/analytics_service.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/analytics_manager.h"

namespace {

TEST_F(EngineFixture, OneAnalyticsManagerSurvivesEveryReload) {
    LoadScene("FlowGame");
    Ref<AnalyticsManager> first = AnalyticsManager::Instance;
    ASSERT_TRUE(first);
    for (int i = 0; i < 3; ++i) {
        SceneManager::LoadScene("FlowGame");
        RunFrames(2);
    }
    // Comparing pointers shows that the first manager itself stayed, not that a later one took its
    // place.
    EXPECT_EQ(AnalyticsManager::Instance.Get(), first.Get());
    int managers = 0;
    // Entries in the object list can be null, so each is tested before use.
    for (GameObject* o : World::Objects())
        managers += o && o->GetComponent<AnalyticsManager>() ? 1 : 0;
    EXPECT_EQ(managers, 1);
}

TEST_F(EngineFixture, LevelFinishCarriesItsOwnParametersInOrderAndIsSentAtOnce) {
    MemoryAnalyticsSink& sink = AnalyticsService::UseMemorySink();
    auto* manager = NewObject("Analytics")->AddComponent<AnalyticsManager>();
    manager->OnLevelStart(9, "level_3", 14, false);
    // The cast drops the fraction, so 95.8 s is reported as 95.
    manager->OnLevelFinish(9, "level_3", 14, false, true, static_cast<int>(95.8));
    ASSERT_EQ(sink.events.size(), 2u);
    // One flush per event: neither waits for the other.
    EXPECT_EQ(sink.flushes, 2);
    const AnalyticsEvent& finish = sink.events[1];
    EXPECT_EQ(finish.name, "level_finish");
    std::vector<std::string> keys;
    for (const auto& p : finish.parameters)
        keys.push_back(p.name);
    EXPECT_EQ(keys, (std::vector<std::string>{"level_number", "level_name", "level_count", "level_random",
                                              "result", "time"}));
    // Whole numbers are held as int64_t, and std::get accepts only that exact type.
    EXPECT_EQ(std::get<int64_t>(finish.parameters[0].value), 9);
    EXPECT_EQ(std::get<std::string>(finish.parameters[4].value), "win");
    EXPECT_EQ(std::get<int64_t>(finish.parameters[5].value), 95);
    EXPECT_EQ(sink.events[0].parameters.size(), 4u);
}

}  // namespace
