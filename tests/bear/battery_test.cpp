// A battery on the real physics: it stops dead where it first lands, stops at every item it meets
// before that, and joins the stack when it falls into a reset zone.

#include "bear_fixture.h"

namespace {

// Each test loads the battery field anew, puts one battery out with `LooseBattery`, which ends in
// `ResetBattery(nullptr)`, and lets the simulation run. `RunUntil` waits for the event under test,
// such as the landing flag going up, and position, speed or parent are checked from there. Speeds
// are set after the reset, and a plain block shows what a similar body does on its own.
class BatteryTest : public BatteryFieldTest {
protected:
    /// A body like the battery's without the battery's behaviour, for comparison.
    Rigidbody* PlainBlock(const Vector3& position) {
        GameObject* block = NewObject("Block");
        block->GetTransform().SetPosition(position);
        Rigidbody* rb = block->AddComponent<Rigidbody>();
        rb->SetMass(0.5f);
        // Without rotation the block can only slide, so tipping or rolling does not spoil the
        // comparison.
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        block->AddComponent<BoxCollider>()->SetSize({0.3f, 0.38f, 0.3f});
        return rb;
    }
};

TEST_F(BatteryTest, ABatteryStopsDeadWhereItFirstLands) {
    Battery* battery = LooseBattery({0, 1, 0});
    Rigidbody* rb = battery->GetComponent<Rigidbody>();
    rb->SetVelocity({4, 0, 0});
    // Same height and speed as the battery, four units aside so that the two do not touch. Without
    // it, the test would also pass if friction alone stopped everything here.
    Rigidbody* plain = PlainBlock({0, 1, 4});
    plain->SetVelocity({4, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return battery->IsFirstFloorCollided(); }, 2));
    float landedX = battery->GetTransform().Position().x;
    EXPECT_LT(Math::Length(Vector3{rb->Velocity().x, 0, rb->Velocity().z}), 0.05f);
    RunSeconds(1);
    EXPECT_NEAR(battery->GetTransform().Position().x, landedX, 0.02f);
    EXPECT_GT(plain->GetTransform().Position().x, landedX + 0.3f) << "a plain body slides on";
}

TEST_F(BatteryTest, AnItemMetOnTheWayDownStopsItWithoutCountingAsTheLanding) {
    // The crate (item layer) stands at x = 6 with its top at y = 1.
    Battery* battery = LooseBattery({6, 2, 0});
    Rigidbody* rb = battery->GetComponent<Rigidbody>();
    // Some sideways speed is needed: at zero the wait below would be true on its first check,
    // before the battery had reached the crate.
    rb->SetVelocity({0, 0, 0.5f});
    bool onCrate = RunUntil(
        [&] {
            return Math::Length(Vector3{rb->Velocity().x, 0, rb->Velocity().z}) < 1e-3f;
        },
        2);
    ASSERT_TRUE(onCrate) << "the crate contact stops its sideways speed";
    EXPECT_FALSE(battery->IsFirstFloorCollided());
    EXPECT_GT(battery->GetTransform().Position().y, 1.0f);
    // The crate goes: the battery falls on and lands on the ground for good.
    Find("Crate")->SetActive(false);
    // A resting body can fall asleep in the physics, and would then stay in the air once its
    // support is gone.
    rb->WakeUp();
    ASSERT_TRUE(RunUntil([&] { return battery->IsFirstFloorCollided(); }, 2));
}

TEST_F(BatteryTest, ABatteryDroppedAgainStopsDeadAgain) {
    Battery* battery = LooseBattery({0, 1, 0});
    ASSERT_TRUE(RunUntil([&] { return battery->IsFirstFloorCollided(); }, 2));
    battery->GetTransform().SetPosition({-3, 1.5f, 0});
    battery->ResetBattery(nullptr);
    // The flag has to be down before the next wait, or the old landing would end it at once.
    EXPECT_FALSE(battery->IsFirstFloorCollided());
    battery->GetComponent<Rigidbody>()->SetVelocity({4, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return battery->IsFirstFloorCollided(); }, 2));
    float landedX = battery->GetTransform().Position().x;
    RunSeconds(1);
    EXPECT_NEAR(battery->GetTransform().Position().x, landedX, 0.02f);
}

TEST_F(BatteryTest, ABatteryInAResetZoneJoinsTheStackFromWhereItWas) {
    Battery* battery = LooseBattery({15, -25, 15});
    Transform* stack = Find("Carrier")->GetTransform().Find("Stack");
    ASSERT_TRUE(RunUntil([&] { return Carrier().HasBatteries(); }, 3));
    EXPECT_EQ(Carrier().BatteryAt(0), battery);
    EXPECT_EQ(battery->GetTransform().Parent(), stack);
    // Having started at -25, it has fallen more than two units by now, so joining did not put it
    // straight at the stack.
    EXPECT_LT(battery->GetTransform().Position().y, -27.0f) << "it starts its flight where it fell";
    EXPECT_TRUE(battery->GetComponent<Rigidbody>()->IsKinematic());
    RunSeconds(1.05);
    EXPECT_NEAR(Math::Distance(battery->GetTransform().Position(), stack->Position()), 0.0f, 1e-3f);
}

TEST_F(BatteryTest, AResetZoneDoesNothingOnceTheInventoryIsGone) {
    Destroy(Find("Carrier"));
    RunFrames(1);
    Battery* battery = LooseBattery({15, -25, 15});
    RunSeconds(1);
    EXPECT_EQ(battery->GetTransform().Parent(), nullptr);
    EXPECT_FALSE(battery->GetComponent<Rigidbody>()->IsKinematic());
    EXPECT_LT(battery->GetTransform().Position().y, -28.0f) << "it fell on through the zone";
}

}  // namespace
