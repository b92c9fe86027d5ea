// The stack on the character's back: slots in columns, the battery picked last leaves first, the
// flight to the bear returns the battery to its pool.

#include <array>

#include "bear_fixture.h"
#include "engine/core/log_capture.h"

namespace {

using Characters::Player::Inventory;

// These tests drive the carrier's stack through its own calls, pick up and take, and let game time
// run so that the flights between ground, stack and bear can end. PickSix is the common start: it
// fills one column of five and begins the next, and it keeps the batteries in pick-up order in
// `picked`, so that picked[5] is the one on top of the order. Slot positions are compared in the
// local space of the stack's parent, positions at the bear in world space.
class InventoryTest : public BatteryFieldTest {
protected:
    /// Six batteries from the pool, lying on the ground and picked up in order.
    void PickSix() {
        for (int i = 0; i < 6; ++i) {
            Spawner().SpawnBattery();
            picked[static_cast<size_t>(i)] =
                Spawner().BatteriesPool()[static_cast<size_t>(i < 5 ? i : 5)].Get();
        }
        RunSeconds(1.5);
        for (Battery* battery : picked)
            Carrier().PickUpBattery(battery->GetGameObject());
    }
    Transform* Stack() { return Find("Carrier")->GetTransform().Find("Stack"); }
    std::array<Battery*, 6> picked{};
};

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST_F(InventoryTest, BatteriesFillColumnsOfFiveUpwardThenOneCellBehind) {
    PickSix();
    ASSERT_EQ(Carrier().BatteryCount(), 6);
    // Six batteries fill column 0 and the lowest place of column 1, so the next slot is one step
    // up and one column back: y = 1 * 0.3844, z = -1 * 0.3844. The value is right before any
    // battery has landed, as it follows the count and not the flights.
    ExpectNear(Carrier().CurrentStackPos(), {0, 0.3844f, -0.3844f}, "next free slot");
    // The local positions match the slots only once the flights have ended, so the test waits just
    // over a second first.
    RunSeconds(1.05);
    const std::array<Vector3, 6> slots = {{
        {0, 0, 0},
        {0, 0.3844f, 0},
        {0, 0.7688f, 0},
        {0, 1.1532f, 0},
        {0, 1.5376f, 0},
        {0, 0, -0.3844f},
    }};
    for (size_t i = 0; i < slots.size(); ++i) {
        Battery* battery = Carrier().BatteryAt(static_cast<int>(i));
        ASSERT_EQ(battery, picked[i]) << "stack in pick-up order";
        EXPECT_EQ(battery->GetTransform().Parent(), Stack());
        ExpectNear(battery->GetTransform().LocalPosition(), slots[i], "slot");
        EXPECT_NEAR(Math::Angle(battery->GetTransform().LocalRotation(), Math::Euler(0, 90, 0)), 0.0f, 0.1f);
        // A stacked battery is out of the physics: a kinematic body and a disabled collider keep
        // it from falling or touching things while it is carried.
        EXPECT_TRUE(battery->GetComponent<Rigidbody>()->IsKinematic());
        EXPECT_FALSE(battery->GetComponent<Collider>()->IsEnabled());
    }
}

TEST_F(InventoryTest, TheBatteryPickedLastLeavesFirstAndFreesItsSlot) {
    PickSix();
    RunSeconds(1.05);
    Vector3 bear{5, 0.5f, 5};
    Carrier().TakeBattery(bear);
    ASSERT_EQ(Carrier().BatteryCount(), 5);
    // With five left, column 0 is full again and the free slot is the bottom of column 1, where
    // the sixth battery was.
    ExpectNear(Carrier().CurrentStackPos(), {0, 0, -0.3844f}, "the sixth battery's slot is free again");
    Battery* sent = picked[5];
    EXPECT_EQ(sent->GetTransform().Parent(), nullptr);
    // The two waits bracket the arrival: at 0.5 seconds the battery must still fly, at 1.05 it
    // must be inactive and back in the pool.
    RunSeconds(0.5);
    EXPECT_TRUE(sent->GetGameObject().ActiveSelf()) << "still on its way";
    EXPECT_TRUE(sent->IsActive);
    RunSeconds(0.55);
    EXPECT_FALSE(sent->GetGameObject().ActiveSelf()) << "arrived: back in the pool";
    EXPECT_FALSE(sent->IsActive);
    ExpectNear(sent->GetTransform().Position(), bear, "it flew to the bear");

    // The next battery picked fills the freed slot.
    Spawner().SpawnBattery();
    // The pool stays at six because the battery that just came back is the one reused, which is
    // why `sent` can be picked up again below.
    EXPECT_EQ(Spawner().BatteriesPool().size(), 6u) << "the free copy is dropped again";
    Carrier().PickUpBattery(sent->GetGameObject());
    RunSeconds(1.05);
    ExpectNear(sent->GetTransform().LocalPosition(), {0, 0, -0.3844f}, "refilled slot");

    for (int i = 0; i < 6; ++i)
        Carrier().TakeBattery(bear);
    EXPECT_FALSE(Carrier().HasBatteries());
    ExpectNear(Carrier().CurrentStackPos(), {0, 0, 0}, "empty stack");
    Carrier().TakeBattery(bear);  // nothing left to take
    EXPECT_EQ(Carrier().BatteryCount(), 0);
}

TEST_F(InventoryTest, ABatteryTakenOnItsWayIntoTheStackFliesStraightToTheBear) {
    Battery* battery = LooseBattery({0, 0.2f, 0});
    Carrier().PickUpBattery(battery->GetGameObject());
    RunSeconds(0.3);
    Vector3 bear{4, 1, -4};
    Carrier().TakeBattery(bear);
    // The battery was taken 0.3 seconds into its first flight, and the new flight runs its full
    // time from that moment: still active after 0.6 seconds, at the bear after 1.1.
    RunSeconds(0.6);
    EXPECT_TRUE(battery->GetGameObject().ActiveSelf());
    RunSeconds(0.5);
    ExpectNear(battery->GetTransform().Position(), bear,
               "the killed flight into the slot no longer pulls it");
}

TEST_F(InventoryTest, TheFillAmountIsOneBatterysShare) {
    EXPECT_EQ(Carrier().GetBatteryFillAmount(), 0) << "empty stack";
    PickSix();
    // Six batteries at 20 each would add up to 120, so a result of 20 tells one share from a
    // total.
    EXPECT_EQ(Carrier().GetBatteryFillAmount(), 20) << "the level's default share, not a sum";
}

TEST_F(InventoryTest, OnlyBatteriesAreTakenAndEachOnlyOnce) {
    Carrier().PickUpBattery(*Find("Crate"));
    EXPECT_FALSE(Carrier().HasBatteries());
    Battery* battery = LooseBattery({0, 0.2f, 0});
    Carrier().PickUpBattery(battery->GetGameObject());
    // Picking the same battery twice must not move the free slot to 0.7688, two steps up.
    Carrier().PickUpBattery(battery->GetGameObject());
    EXPECT_EQ(Carrier().BatteryCount(), 1);
    ExpectNear(Carrier().CurrentStackPos(), {0, 0.3844f, 0}, "one slot taken");
}

TEST_F(InventoryTest, HidingTheStackKeepsItsBatteries) {
    PickSix();
    Carrier().HideInventory();
    EXPECT_FALSE(Stack()->GetGameObject().ActiveSelf());
    EXPECT_EQ(Carrier().BatteryCount(), 6);
    // The batteries are hidden through their parent, so this also shows that they hang under the
    // stack as soon as they are picked up.
    EXPECT_FALSE(picked[0]->GetGameObject().ActiveInHierarchy());
}

TEST_F(InventoryTest, AColumnHeightBelowOneIsReportedAndTakenAsOne) {
    // The height is reported when the carrier is created, so the log has to be cleared before the
    // copy is made.
    LogCapture::Clear();
    GameObject* carrier = Copy("BatteryCarrierFlat");
    ASSERT_NE(carrier, nullptr);
    Inventory* flat = carrier->GetComponent<Inventory>();
    EXPECT_EQ(LogCapture::Count("_heightCount must be at least 1"), 1);
    Battery* first = LooseBattery({0, 0.2f, 0});
    Battery* second = LooseBattery({1, 0.2f, 0});
    flat->PickUpBattery(first->GetGameObject());
    flat->PickUpBattery(second->GetGameObject());
    EXPECT_EQ(LogCapture::Count("_stackStartPoint is not set"), 1) << "reported once, stacked on the carrier";
    EXPECT_EQ(second->GetTransform().Parent(), &carrier->GetTransform());
    // With a height of one, two batteries use columns 0 and 1, and the next one goes to column 2
    // at z = -2 * 0.3844 = -0.7688.
    ExpectNear(flat->CurrentStackPos(), {0, 0, -2 * 0.3844f}, "one battery per column");
    flat->TakeBattery({3, 1, 3});
    ExpectNear(flat->CurrentStackPos(), {0, 0, -0.3844f}, "the second column is free again");
}

}  // namespace
