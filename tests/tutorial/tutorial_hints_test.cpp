// The tutorial's hints on the shipped first level: the hand's sweep between the crate and the push
// zone and when it hides, and what a lost game takes off the screen.

#include <cmath>

#include "heap_counter.h"
#include "tutorial_fixture.h"

namespace {

class TutorialHandTest : public TutorialTest {
protected:
    Vector3 HandAt() { return Part("Hints/Hand").GetTransform().Position(); }
    Vector3 CrateOnScreen() { return Camera::Main()->WorldToScreenPoint(Crate().GetTransform().Position()); }
    Vector3 ZoneOnScreen() {
        Collider& zone = *Part("PushZone").GetComponent<Collider>();
        return Camera::Main()->WorldToScreenPoint(zone.ClosestPoint(Crate().GetTransform().Position()));
    }
    static float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

    /// Frames until the hand is within a pixel of `target`.
    int FramesUntilHandAt(const Vector3& target, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            RunFrames(1);
            if (Flat(HandAt(), target) < 1.0f)
                return frame;
        }
        return -1;
    }
};

TEST_F(TutorialHandTest, TheHandSweepsFromTheCrateToTheZoneAndBackAtItsSpeed) {
    StartRun();
    GrabAndWaitForTheBot();
    Stick(0, 0);    // the character holds the crate and stands still outside the zone
    RunSeconds(3);  // the camera settles on the character
    ASSERT_TRUE(Shown("Hints/Hand"));
    Vector3 a = CrateOnScreen();
    Vector3 b = ZoneOnScreen();
    float distance = Math::Distance(a, b);
    ASSERT_GT(distance, 100) << "the crate stands well away from the zone";
    float speed = FieldOf<float>(Manager(), "_handMoveSpeed");
    // Sync on the start of a sweep towards the zone.
    ASSERT_TRUE(RunUntil([&] { return Manager().IsHandMovingToZone() && Manager().HandStep() == 0; }, 10));
    RunFrames(1);
    EXPECT_LT(Flat(HandAt(), a), 1.0f) << "a sweep to the zone starts at the crate";
    int sweep = static_cast<int>(std::ceil(distance / speed / Time::DeltaTime()));
    int there = FramesUntilHandAt(b, sweep + 5);
    EXPECT_NEAR(there, sweep, 2) << "about distance / speed to reach the zone";
    // On the way back it runs along the same line.
    RunFrames(sweep / 2 + 1);
    Vector3 mid = HandAt();
    Vector3 toMid = mid - a;
    Vector3 line = b - a;
    float cross = toMid.x * line.y - toMid.y * line.x;
    EXPECT_LT(std::fabs(cross) / Flat(b, a), 2.0f) << "on the line from the crate to the zone";
    EXPECT_GT(Flat(mid, a), 10.0f);
    EXPECT_GT(Flat(mid, b), 10.0f);
    int back = FramesUntilHandAt(a, sweep + 5);
    EXPECT_NEAR(back + sweep / 2 + 1, sweep, 3) << "and back to the crate in the same time";
}

TEST_F(TutorialHandTest, TheHandShowsOnlyInTheCarryStepOutsideTheZone) {
    StartRun();
    GrabCrate();
    EXPECT_FALSE(Shown("Hints/Hand")) << "not before the tutorial bot is out";
    ASSERT_TRUE(RunUntil([&] { return Manager().IsPushAllowed; }, 2));
    RunFrames(1);
    EXPECT_TRUE(Shown("Hints/Hand"));
    Carry(true);
    EXPECT_FALSE(Shown("Hints/Hand")) << "hidden in the zone";
    Carry(false);
    EXPECT_TRUE(Shown("Hints/Hand")) << "back when the character leaves it";
    Carry(true);
    ReleaseStick();
    RunFrames(2);
    ASSERT_EQ(Manager().GetStep(), 4);
    Stick(0, 1);  // out of the zone again, but past the carry step
    RunSeconds(0.5);
    EXPECT_FALSE(Shown("Hints/Hand"));
}

TEST_F(TutorialHandTest, CarryingInAndOutOfTheZoneWithTheHandSweepingAllocatesNothing) {
    if (!HeapCounter::Enabled())
        GTEST_SKIP() << "allocations are not counted under the sanitizers";
    StartRun();
    GrabAndWaitForTheBot();
    // One round in and out of the zone first: every hint has been shown and hidden once.
    Carry(true);
    Carry(false);
    Stick(0, 0);
    RunSeconds(1);
    HeapCounter::Reset();
    RunSeconds(2);  // the hand sweeps
    Carry(true);
    Carry(false);
    Stick(0, 0);
    RunSeconds(1);
    size_t allocations = HeapCounter::Count();
    EXPECT_EQ(Manager().GetStep(), 2);
    EXPECT_TRUE(Shown("Hints/Hand"));
    EXPECT_EQ(allocations, 0u);
}

struct LossCase {
    const char* name;
    bool inZone;
    const char* panelShownBefore;
};

TEST_F(TutorialTest, ALostGameTakesTheAimAndReleaseHintsAndTheHandOffTheScreen) {
    const LossCase cases[] = {
        {"carrying", false, "Hints/AimPanel"},
        {"in the zone", true, "Hints/ReleasePanel"},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inZone) {
            TearDown();
            SetUp();
        }
        StartRun();
        GrabAndWaitForTheBot();
        if (c.inZone)
            Carry(true);
        RunFrames(1);
        ASSERT_TRUE(Shown(c.panelShownBefore));
        ASSERT_EQ(Shown("Hints/Hand"), !c.inZone);
        LoseDialog::INSTANCE->ShowLose();
        EXPECT_FALSE(Shown("Hints/AimPanel"));
        EXPECT_FALSE(Shown("Hints/ReleasePanel"));
        RunFrames(1);
        EXPECT_FALSE(Shown("Hints/Hand")) << "the hand hides on the next frame";
        if (!c.inZone) {
            Carry(false);
            EXPECT_FALSE(Shown("Hints/Hand")) << "and stays hidden";
        }
        ReleaseStick();
    }
}

}  // namespace
