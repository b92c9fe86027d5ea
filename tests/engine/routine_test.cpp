/*
 * Tests how routines started on a component run against frames and game time. Waiter offers one
 * coroutine that notes the game time around two waits and one that counts a tick per frame; the
 * tests step the engine and read those records. Handles and the scheduler's running count show
 * whether a routine is gone after it ends or is stopped, or after its object is deactivated or
 * destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/routine_scheduler.h"
#include "engine_fixture.h"
#include "platform/time.h"

namespace {

class Waiter : public Component {
    LK_COMPONENT(Waiter)
public:
    Routine WaitTwice(float first, float second) {
        steps.push_back(Time::GameTime());
        co_await Wait(first);
        steps.push_back(Time::GameTime());
        co_await Wait(second);
        steps.push_back(Time::GameTime());
    }
    // Has no end of its own, so it runs until something stops it. The count goes up before the
    // wait, which puts the first tick inside the StartRoutine call.
    Routine Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    std::vector<double> steps;
    int ticks = 0;
};
LK_REGISTER_COMPONENT(Waiter, "Waiter")
void Waiter::Reflect(Reflector<Waiter>&) {}

class RoutineTest : public EngineFixture {
protected:
    Waiter* waiter = nullptr;
    void SetUp() override {
        EngineFixture::SetUp();
        waiter = NewObject("Waiter")->AddComponent<Waiter>();
    }
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCallAndWaitsCountGameTime) {
    RunFrames(6);  // 0.1 s
    RoutineHandle handle = waiter->StartRoutine(waiter->WaitTwice(0.5f, 0.25f));
    ASSERT_EQ(waiter->steps.size(), 1u);
    EXPECT_TRUE(handle.IsRunning());
    RunSeconds(0.45);
    // 0.45 s is short of the 0.5 s wait; the next 0.06 s brings it to 0.51 s.
    EXPECT_EQ(waiter->steps.size(), 1u);
    RunSeconds(0.06);
    ASSERT_EQ(waiter->steps.size(), 2u);
    // A wait can end only on a frame, so it may overrun by up to one frame of 1/60 s.
    EXPECT_NEAR(waiter->steps[1] - waiter->steps[0], 0.5, 1.0 / 60 + 1e-6);
    RunSeconds(0.3);
    ASSERT_EQ(waiter->steps.size(), 3u);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, AZeroWaitResumesOnTheNextFrameNotTheSameOne) {
    waiter->StartRoutine(waiter->WaitTwice(0, 0));
    EXPECT_EQ(waiter->steps.size(), 1u);
    RunFrames(1);
    // Two steps and not three: the second zero wait needs a frame of its own as well.
    EXPECT_EQ(waiter->steps.size(), 2u);
}

TEST_F(RoutineTest, DeactivationStopsEveryRoutineAndReactivationDoesNotResumeThem) {
    waiter->StartRoutine(waiter->Forever());
    RoutineHandle timed = waiter->StartRoutine(waiter->WaitTwice(0.1f, 0.1f));
    RunFrames(3);
    int ticks = waiter->ticks;
    waiter->GetGameObject().SetActive(false);
    EXPECT_FALSE(timed.IsRunning());
    waiter->GetGameObject().SetActive(true);
    RunFrames(30);
    EXPECT_EQ(waiter->ticks, ticks);
    // Three frames are 0.05 s, short of the 0.1 s wait, so only the first step had run. The 30
    // frames since then would have covered both waits had the routine resumed.
    EXPECT_EQ(waiter->steps.size(), 1u);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

TEST_F(RoutineTest, StopOneStopAllAndDestructionOfTheOwner) {
    RoutineHandle a = waiter->StartRoutine(waiter->Forever());
    RoutineHandle b = waiter->StartRoutine(waiter->WaitTwice(1, 1));
    waiter->StopRoutine(a);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b.IsRunning());
    waiter->StopAllRoutines();
    EXPECT_FALSE(b.IsRunning());

    waiter->StartRoutine(waiter->Forever());
    Destroy(&waiter->GetGameObject());
    RunFrames(2);
    // Nothing stopped this routine by hand; the count would still be 1 if it outlived its owner.
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

TEST_F(RoutineTest, AnEndedRoutineLeavesAStaleHandleEvenAfterItsSlotIsReused) {
    // The dialogs and spawners keep handles to routines that may have ended long ago.
    RoutineHandle ended = waiter->StartRoutine(waiter->WaitTwice(0, 0));
    // Copied while the routine still runs, to check that every handle to it goes stale and not
    // just the first.
    RoutineHandle copy = ended;
    RunFrames(3);
    ASSERT_EQ(waiter->steps.size(), 3u);
    EXPECT_FALSE(ended.IsRunning());
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);

    // The next routine takes the freed slot; the old handles must not reach it.
    RoutineHandle fresh = waiter->StartRoutine(waiter->Forever());
    EXPECT_FALSE(ended.IsRunning());
    EXPECT_FALSE(copy.IsRunning());
    waiter->StopRoutine(ended);
    waiter->StopRoutine(copy);
    RunFrames(3);
    EXPECT_TRUE(fresh.IsRunning()) << "stopping a stale handle stopped the routine in its slot";
    // One tick inside the start call and one in each of three frames: 1 + 3 = 4.
    EXPECT_EQ(waiter->ticks, 4);
    waiter->StopRoutine(fresh);
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

TEST_F(RoutineTest, ARoutineOnAnInactiveObjectDoesNotStart) {
    waiter->GetGameObject().SetActive(false);
    RoutineHandle handle = waiter->StartRoutine(waiter->Forever());
    EXPECT_FALSE(handle.IsRunning());
    // Even the first step, which otherwise runs inside StartRoutine, must not happen.
    EXPECT_EQ(waiter->ticks, 0);
}

}  // namespace
