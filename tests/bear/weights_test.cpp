// The weighted choice of pause ranges and the pauses the battery spawner draws from them.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bear/battery_spawner.h"
#include "bear/spawn_range.h"
#include "bear/weights.h"
#include "engine/core/log_capture.h"
#include "engine_fixture.h"

namespace {

using Managers::BatterySpawner;
using Weights::Weights;

class WeightsTest : public EngineFixture {
protected:
    /// How often each range is chosen in `draws` calls; the last slot counts calls that chose none.
    std::vector<int> Shares(std::vector<SpawnRange>& ranges, int draws) {
        std::vector<int> counts(ranges.size() + 1, 0);
        for (int i = 0; i < draws; ++i) {
            SpawnRange* chosen = Weights::GetRandomedRange(ranges);
            size_t slot = chosen ? static_cast<size_t>(chosen - ranges.data()) : ranges.size();
            ++counts[slot];
        }
        return counts;
    }
};

TEST_F(WeightsTest, EmptyOrWeightlessListsChooseNothing) {
    std::vector<SpawnRange> none;
    EXPECT_EQ(Weights::GetRandomedRange(none), nullptr);
    std::vector<SpawnRange> weightless = {SpawnRange({1, 2}, 0, 1), SpawnRange({3, 4}, 0, 1)};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Weights::GetRandomedRange(weightless), nullptr);
}

TEST_F(WeightsTest, EachRangeIsChosenInProportionToItsWeight) {
    struct Case {
        std::vector<int> weights;
        std::vector<double> expected;  // share of each range
    };
    // The first positive range is reachable only if the draw includes 0, and the last one never
    // yields "none" only if the draw stays below the sum: both bounds of the whole-number draw show.
    const std::vector<Case> cases = {
        {{1, 3}, {0.25, 0.75}},
        {{3, 1}, {0.75, 0.25}},
        {{0, 2, 0, 2}, {0, 0.5, 0, 0.5}},
        {{1, 1, 1, 1}, {0.25, 0.25, 0.25, 0.25}},
        {{5}, {1}},
    };
    const int draws = 8000;
    for (const Case& c : cases) {
        std::vector<SpawnRange> ranges;
        for (int w : c.weights)
            ranges.emplace_back(Vector2{1, 2}, w, 10);
        std::vector<int> counts = Shares(ranges, draws);
        EXPECT_EQ(counts.back(), 0) << "a list with weight must always choose";
        for (size_t i = 0; i < c.expected.size(); ++i) {
            double share = static_cast<double>(counts[i]) / draws;
            if (c.expected[i] == 0) {
                EXPECT_EQ(counts[i], 0) << "weight 0 is never chosen (case range " << i << ")";
            } else {
                EXPECT_NEAR(share, c.expected[i], 0.03) << "range " << i;
            }
        }
    }
}

/// A battery spawner without batteries or points, for drawing pauses.
class RandomizeDelayTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* copy = Copy("BatterySpawnerBare");
        ASSERT_NE(copy, nullptr);
        spawner = copy->GetComponent<BatterySpawner>();
        ASSERT_NE(spawner, nullptr);
    }
    BatterySpawner* spawner = nullptr;
};

TEST_F(RandomizeDelayTest, ASingleRangeIsTakenEveryTimeWhateverItsLimit) {
    spawner->Ranges() = {SpawnRange({2, 4}, 1, 1)};
    for (int i = 1; i <= 10; ++i) {
        float pause = spawner->RandomizeDelay();
        EXPECT_GE(pause, 2.0f);
        EXPECT_LE(pause, 5.0f);
        EXPECT_EQ(spawner->Ranges()[0].repeatCount, i);
    }
}

TEST_F(RandomizeDelayTest, ARangeAtItsRepeatLimitIsRefused) {
    spawner->Ranges() = {SpawnRange({1, 1}, 1, 1), SpawnRange({5, 5}, 1, 5)};
    int previousA = 0;
    int takenA = 0;
    for (int i = 0; i < 400; ++i) {
        float pause = spawner->RandomizeDelay();
        bool isA = pause <= 2.0f;
        takenA += isA ? 1 : 0;
        ASSERT_FALSE(isA && previousA == 1) << "A taken twice in a row at draw " << i;
        previousA = spawner->Ranges()[0].repeatCount;
        // The range chosen counts up; the other one starts again from 0.
        EXPECT_EQ(spawner->Ranges()[isA ? 1 : 0].repeatCount, 0);
        EXPECT_LE(spawner->Ranges()[1].repeatCount, 5);
    }
    EXPECT_GT(takenA, 50);
}

TEST_F(RandomizeDelayTest, ARangeWithoutRepeatsIsOnlyTakenAsTheLastDraw) {
    spawner->Ranges() = {SpawnRange({1, 1}, 1, 0), SpawnRange({5, 5}, 1, 1000)};
    for (int i = 0; i < 200; ++i)
        EXPECT_GE(spawner->RandomizeDelay(), 5.0f);
}

TEST_F(RandomizeDelayTest, PausesRunFromTheLowerBoundToOneAboveTheUpperBound) {
    struct Case {
        Vector2 stored;
        Vector2 afterUse;
        float lo, hi;
    };
    const std::array<Case, 3> cases = {{
        {{2, 4}, {2, 4}, 2, 5},
        {{5, 2}, {2, 5}, 2, 6},  // stored upside down: put right at its first use, and kept so
        {{3, 3}, {3, 3}, 3, 4},  // never exactly 3: the pause spans a whole second
    }};
    for (const Case& c : cases) {
        spawner->Ranges() = {SpawnRange(c.stored, 1, 100000)};
        float least = 1e9f, most = -1e9f;
        for (int i = 0; i < 4000; ++i) {
            float pause = spawner->RandomizeDelay();
            least = std::min(least, pause);
            most = std::max(most, pause);
        }
        EXPECT_EQ(spawner->Ranges()[0].Range().x, c.afterUse.x);
        EXPECT_EQ(spawner->Ranges()[0].Range().y, c.afterUse.y);
        EXPECT_GE(least, c.lo);
        EXPECT_LE(most, c.hi);
        // Both ends are reachable: the draws come close to each.
        EXPECT_LT(least, c.lo + 0.02f);
        EXPECT_GT(most, c.hi - 0.02f);
    }
}

TEST_F(RandomizeDelayTest, NoUsableRangeIsReportedOnceAndPausesASecond) {
    LogCapture::Clear();
    spawner->Ranges() = {SpawnRange({2, 3}, 0, 1)};
    EXPECT_EQ(spawner->RandomizeDelay(), 1.0f);
    spawner->Ranges().clear();
    EXPECT_EQ(spawner->RandomizeDelay(), 1.0f);
    EXPECT_EQ(LogCapture::Count("_ranges must hold a range with a positive weight"), 1);
}

}  // namespace
