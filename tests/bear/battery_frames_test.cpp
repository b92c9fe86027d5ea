// Steady battery play (drops, landings, pick-ups into the stack, flights to a receiver) allocates
// nothing on the heap once the pools have warmed up.

#include "bear_fixture.h"
#include "heap_counter.h"

namespace {

class BatteryFramesTest : public BatteryFieldTest {
protected:
    /// One frame of play: every landed battery is picked up, and every half second the top of the
    /// stack is sent to the receiver point.
    void PlayFrame() {
        RunFrames(1);
        for (const Ref<Battery>& battery : Spawner().BatteriesPool()) {
            Battery* b = battery.Get();
            if (b && b->IsActive && b->IsFirstFloorCollided() && !b->GetComponent<Rigidbody>()->IsKinematic())
                Carrier().PickUpBattery(b->GetGameObject());
        }
        if (++_frame % 30 == 0)
            Carrier().TakeBattery({4, 1, -4});
    }
    int _frame = 0;
};

TEST_F(BatteryFramesTest, SteadyBatteryPlayAllocatesNothing) {
    if (!HeapCounter::Enabled())
        GTEST_SKIP() << "allocations are not counted under the sanitizers";
    Spawner().SetBatteryCount(100000);
    Spawner().StartSpawnBattery();
    for (int i = 0; i < 60 * 30; ++i)
        PlayFrame();
    int dropped = Spawner().CurrentSpawnedBatteries();
    ASSERT_GT(dropped, 8) << "the warm-up saw batteries dropped, picked and sent";

    HeapCounter::Reset();
    for (int i = 0; i < 60 * 20; ++i)
        PlayFrame();
    size_t allocations = HeapCounter::Count();
    EXPECT_GT(Spawner().CurrentSpawnedBatteries(), dropped + 5) << "the measured stretch saw play";
    EXPECT_EQ(allocations, 0u);
}

}  // namespace
