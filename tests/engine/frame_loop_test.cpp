#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/time.h"
#include "probe_components.h"

namespace {

class StepCounter : public Component {
    LK_COMPONENT(StepCounter)
public:
    void FixedUpdate() override {
        ++steps;
        lastFixedDelta = Time::DeltaTime();
    }
    int steps = 0;
    float lastFixedDelta = 0;
};
LK_REGISTER_COMPONENT(StepCounter, "StepCounter")
void StepCounter::Reflect(Reflector<StepCounter>&) {}

struct FrameCase {
    float frameTime;
    std::vector<int> stepsPerFrame;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.frameTime << " s frames";
}

class FixedStepTest : public EngineFixture, public ::testing::WithParamInterface<FrameCase> {
public:
    FixedStepTest() { config.virtualFrameTime = GetParam().frameTime; }
};

TEST_P(FixedStepTest, FixedStepsFollowTheAccumulator) {
    auto* counter = NewObject("Counter")->AddComponent<StepCounter>();
    std::vector<int> perFrame;
    for (size_t i = 0; i < GetParam().stepsPerFrame.size(); ++i) {
        int before = counter->steps;
        RunFrames(1);
        perFrame.push_back(counter->steps - before);
    }
    EXPECT_EQ(perFrame, GetParam().stepsPerFrame);
    EXPECT_FLOAT_EQ(counter->lastFixedDelta, 0.02f) << "inside FixedUpdate the delta is the physics step";
}

INSTANTIATE_TEST_SUITE_P(OddFrameTimes, FixedStepTest,
                         ::testing::Values(FrameCase{0.03f, {1, 2, 1, 2, 1}},
                                           FrameCase{0.007f, {0, 0, 1, 0, 0, 1}},
                                           FrameCase{0.05f, {2, 3, 2, 3}}, FrameCase{0.02f, {1, 1, 1}}));

TEST_F(EngineFixture, GameTimeAndLocalTimeAdvanceByTheVirtualFrameTime) {
    DateTime start = Time::LocalNow();
    RunFrames(60);
    EXPECT_NEAR(Time::GameTime(), 1.0, 1e-6);
    EXPECT_NEAR(Time::LocalNow().SecondsSince(start), 1.0, 1e-3);
    EXPECT_EQ(Time::FrameCount(), 60u);
}

}  // namespace
