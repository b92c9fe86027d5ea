// Handles outlive what they name: an object reference, a routine handle and a tween handle each go
// stale when their target ends, and stay stale after the freed slot serves a new one.

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/tween.h"

namespace {

class Ticker : public Component {
    LK_COMPONENT(Ticker)
public:
    Routine Forever() {
        for (;;) {
            // Counts before it waits, so the first tick falls into StartRoutine itself and each
            // later frame adds one.
            ++ticks;
            co_await NextFrame();
        }
    }
    // Ends without waiting, so its handle is already stale when StartRoutine returns.
    Routine Once() { co_return; }
    int ticks = 0;
};
LK_REGISTER_COMPONENT(Ticker, "Ticker")
void Ticker::Reflect(Reflector<Ticker>&) {}

using HandleTest = EngineFixture;

TEST_F(HandleTest, ADestroyedObjectsReferenceStaysEmptyWhenItsSlotIsReused) {
    GameObject* first = NewObject("First");
    Ref<GameObject> old(first);
    ObjectId oldId = first->Id();
    Destroy(first);
    EXPECT_TRUE(old) << "an object takes part in the frame it is destroyed in";
    RunFrames(1);
    EXPECT_FALSE(old);
    GameObject* second = NewObject("Second");
    // Without the same index the check below would prove nothing: the old reference must stay
    // empty although its slot is occupied again.
    EXPECT_EQ(second->Id().index, oldId.index) << "the freed slot is reused first";
    EXPECT_FALSE(old);
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_FALSE(Ref<GameObject>());
}

TEST_F(HandleTest, AnEndedRoutinesHandleNeitherRunsNorStopsTheRoutineInItsSlot) {
    Ticker* ticker = NewObject("Ticker")->AddComponent<Ticker>();
    RoutineHandle ended = ticker->StartRoutine(ticker->Once());
    EXPECT_FALSE(ended.IsRunning());
    RoutineHandle running = ticker->StartRoutine(ticker->Forever());
    // Fatal if the slots differ, because then stopping the ended handle could not hit the running
    // routine anyway.
    ASSERT_EQ(running.slot, ended.slot);
    EXPECT_FALSE(ended.IsRunning());
    ticker->StopRoutine(ended);
    RunFrames(2);
    EXPECT_TRUE(running.IsRunning());
    // One tick at the start and one for each of the two frames; a lower count would mean the stale
    // handle had stopped the routine.
    EXPECT_EQ(ticker->ticks, 3);
}

TEST_F(HandleTest, AKilledTweensHandleNeitherPlaysNorKillsTheTweenInItsSlot) {
    Transform& t = NewObject("Mover")->GetTransform();
    Tween killed = Tweens::Move(t, {1, 0, 0}, 1);
    killed.Kill();
    EXPECT_FALSE(killed.IsActive());
    EXPECT_TRUE(killed) << "a killed handle is still set";
    Tween playing = Tweens::Move(t, {0, 0, 4}, 1);
    // Killed a second time only after the new tween exists, so a kill that went by slot alone
    // would end the wrong one.
    killed.Kill(true);
    EXPECT_FALSE(killed.IsActive());
    EXPECT_TRUE(playing.IsActive());
    RunSeconds(0.5);
    EXPECT_TRUE(playing.IsActive());
    // Half way through a move to z = 4 an even speed would give 2; the bound asks only for clear
    // progress.
    EXPECT_GT(t.Position().z, 1);
}

}  // namespace
