// The character in the shipped game scene: its bar when hurt, its death, catching batteries into
// the stack on its back and handing them one per interval to a bear standing in its trigger.

#include <string>

#include "bear/battery.h"
#include "bear/battery_spawner.h"
#include "bear/inventory.h"
#include "bear_charge_probe.h"
#include "combat/health_system.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "platform/animation.h"
#include "platform/joystick.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "player/player_interaction_controller.h"
#include "ui/lose_dialog.h"

namespace {

using Characters::Player::Inventory;
using Managers::BatterySpawner;

// Works on the whole game scene, so the level, the dialog and the spawner are the scene's own or
// copies hung under its level. The helpers put the character in place directly and take positions
// relative to the platform, which keeps the tests independent of where the level stands in the
// world.
class PlayerInteractionTest : public EngineFixture {
protected:
    PlayerInteractionTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    void SetUp() override {
        EngineFixture::SetUp();
        LoadScene("Game");
        // The level is asked for after a frame has run, and the assertion below stops the setup if
        // none has been spawned.
        RunFrames(1);
        level = GameManager::INSTANCE->SpawnedLevel();
        ASSERT_NE(level, nullptr);
        player = GameObject::FindWithTag(Constants::Tags::PLAYER);
        ASSERT_NE(player, nullptr);
        batteries = Copy("LevelBatteries", &level->GetTransform());
        ASSERT_NE(batteries, nullptr);
        // The dialog's hook is replaced by a counter, so `losses` tells how often the run was
        // lost. It captures this fixture and belongs to the current dialog, so a test that loads
        // the scene again must set it again.
        LoseDialog::INSTANCE->DisableTutorial = [this] { ++losses; };
        RunFrames(2);
    }

    PlayerInteractionController& Interaction() {
        return *player->GetComponent<PlayerInteractionController>();
    }
    Inventory& Stack() { return *player->GetComponent<Inventory>(); }
    HealthSystem& Health() { return *Interaction().HealthSystem(); }
    // Found by its path under the character; renaming a node on that path would make this
    // dereference null.
    CanvasGroup& Bar() {
        return *player->GetTransform().Find("Health/Bar")->GetGameObject().GetComponent<CanvasGroup>();
    }
    Transform& Anchor() { return *player->GetTransform().Find("Stack"); }
    /// A world point on the platform's surface, `x` and `z` from its centre.
    Vector3 OnPlatform(float x, float z) { return level->GetTransform().TransformPoint({x, 0, z}); }

    /// A battery of the shipped kind in play at `position`, as the spawner leaves one.
    Battery* DropBattery(const Vector3& position) {
        Battery* battery = Copy("Battery", &level->GetTransform())->GetComponent<Battery>();
        battery->IsActive = true;
        battery->GetTransform().SetPosition(position);
        battery->ResetBattery(&level->GetTransform());
        return battery;
    }
    /// `count` batteries already stacked on the character's back.
    void StackBatteries(int count) {
        // Raises the pick event directly, so the character need not touch anything. The batteries
        // start in a row at x -4, with z -4, -3, -2 for a count of three.
        for (int i = 0; i < count; ++i)
            Inventory::PickBattery.Invoke(DropBattery(OnPlatform(-4, -4 + i))->GetGameObject());
        // Covers the flight to the back, so a test starts with the batteries at rest in their
        // slots.
        RunSeconds(1.05);
        ASSERT_EQ(Stack().BatteryCount(), count);
    }
    /// A bear-like trigger volume on the platform, 3 m wide, centred at (x, z).
    BearChargeProbe& PlaceBear(float x, float z) {
        GameObject* bear = NewObject("Bear", &level->GetTransform());
        // The centre is 1 m up and the box 2 m high, so it reaches from the surface to 2 m above
        // it. A bear at (3, -3) covers x 1.5 to 4.5 and z -4.5 to -1.5.
        bear->GetTransform().SetPosition(OnPlatform(x, z) + Vector3{0, 1, 0});
        auto* volume = bear->AddComponent<BoxCollider>();
        volume->SetSize({3, 2, 3});
        volume->SetIsTrigger(true);
        return *bear->AddComponent<BearChargeProbe>();
    }
    // Sets the position at once, without walking, and adds half a metre of height; callers pass
    // the point on the ground.
    void MovePlayer(const Vector3& position) {
        player->GetTransform().SetPosition(position + Vector3{0, 0.5f, 0});
    }

    GameObject* level = nullptr;
    GameObject* player = nullptr;
    GameObject* batteries = nullptr;
    int losses = 0;
};

TEST_F(PlayerInteractionTest, TheBarIsHiddenUntilTheCharacterIsHurt) {
    EXPECT_EQ(Bar().Alpha(), 0.0f);
    // SetDamage returns whether the character is dead after the hit, so a light hit gives false.
    EXPECT_FALSE(Health().SetDamage(1));
    RunSeconds(0.25);
    EXPECT_FLOAT_EQ(Bar().Alpha(), 1.0f);
    EXPECT_FALSE(Interaction().IsDead());
    EXPECT_EQ(losses, 0);
}

TEST_F(PlayerInteractionTest, TheCharacterDiesOnceHidingItsBarStackAndStick) {
    StackBatteries(2);
    GameManager::INSTANCE->StartGame();
    // Passing true also searches inactive objects, so the stick is found whether or not it is
    // showing.
    Joystick* stick = GameObject::FindWithTag("Joystick")->GetComponentInChildren<Joystick>(true);
    GameObject& stickParent = stick->GetTransform().Parent()->GetGameObject();
    ASSERT_TRUE(stickParent.ActiveSelf());
    // A light hit first brings the bar up; without it, the later check that the bar is gone would
    // hold from the start.
    Health().SetDamage(1);
    RunSeconds(0.25);

    // Two bots strike at once: the second lethal hit finds the character dead already.
    EXPECT_TRUE(Health().SetDamage(100));
    // The second lethal hit returns true as well, so the return value does not tell a fresh death
    // from an old one; the count of losses does.
    EXPECT_TRUE(Health().SetDamage(100));
    EXPECT_TRUE(Interaction().IsDead());
    EXPECT_EQ(losses, 1) << "the lose dialog is shown once";
    EXPECT_TRUE(LoseDialog::INSTANCE->IsGameLosted());
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
    EXPECT_FALSE(stickParent.ActiveSelf()) << "the lost run hides the stick";
    // No frame has run since the hit, so the bar must drop straight to zero, unlike its showing,
    // which is given a quarter of a second.
    EXPECT_EQ(Bar().Alpha(), 0.0f) << "the bar goes at once";
    EXPECT_FALSE(Anchor().GetGameObject().ActiveSelf());
    EXPECT_EQ(Stack().BatteryCount(), 2) << "the stack is hidden, not emptied";
    RunSeconds(0.3);
    EXPECT_EQ(player->GetComponent<Animator>()->CurrentStateName(), "Death");
}

TEST_F(PlayerInteractionTest, ABatteryTouchingTheCharacterFliesIntoItsFirstSlot) {
    MovePlayer(OnPlatform(1, 1));
    RunSeconds(0.5);
    Battery* battery = DropBattery(OnPlatform(1, 1) + Vector3{0, 3, 0});
    for (int i = 0; i < 120 && !Stack().HasBatteries(); ++i)
        RunFrames(1);
    ASSERT_EQ(Stack().BatteryAt(0), battery);
    // The battery belongs to the stack from the moment it is caught, while its flight is still
    // under way; the position is checked after the flight has ended.
    EXPECT_EQ(battery->GetTransform().Parent(), &Anchor());
    RunSeconds(1.05);
    // The first slot is the anchor's own origin, hence a local position of zero.
    EXPECT_LT(Math::Length(battery->GetTransform().LocalPosition()), 1e-3f);
    EXPECT_EQ(battery->GetFillAmount(), 20);
}

TEST_F(PlayerInteractionTest, ALandedBatteryIsCollectedWhenTheCharacterReachesIt) {
    Battery* battery = DropBattery(OnPlatform(-2, 3) + Vector3{0, 1, 0});
    RunSeconds(1.5);
    ASSERT_TRUE(battery->IsFirstFloorCollided());
    EXPECT_FALSE(Stack().HasBatteries());
    MovePlayer(OnPlatform(-2, 4.5f));
    RunSeconds(0.2);
    EXPECT_FALSE(Stack().HasBatteries()) << "1.5 m away is out of reach";
    // Now half a metre away, and the same battery is collected in the same 0.2 s that was not
    // enough from 1.5 m.
    MovePlayer(OnPlatform(-2, 3.5f));
    RunSeconds(0.2);
    EXPECT_EQ(Stack().BatteryAt(0), battery);
}

TEST_F(PlayerInteractionTest, ABatteryFallenOffThePlatformJoinsTheStackFromTheResetZone) {
    // An x of 8 lies beyond the platform's edge, so the battery falls past it and never lands.
    Battery* battery = DropBattery(OnPlatform(8, 0) + Vector3{0, 1, 0});
    for (int i = 0; i < 5 * 60 && !Stack().HasBatteries(); ++i)
        RunFrames(1);
    ASSERT_EQ(Stack().BatteryAt(0), battery);
    EXPECT_LT(battery->GetTransform().Position().y, OnPlatform(0, 0).y - 30) << "caught far below the level";
    RunSeconds(1.05);
    EXPECT_LT(Math::Distance(battery->GetTransform().Position(), Anchor().Position()), 1e-3f);
}

TEST_F(PlayerInteractionTest, BatteriesGoToTheBearOnePerInterval) {
    BearChargeProbe& bear = PlaceBear(3, -3);
    StackBatteries(3);
    MovePlayer(OnPlatform(3, -3));
    // Taken before the first frame in the volume, so the delay of the first handover can be
    // measured from it.
    double entered = Time::GameTime();
    RunSeconds(0.1);
    ASSERT_EQ(bear.amounts.size(), 1u) << "the first battery goes at the first stay";
    EXPECT_EQ(Stack().BatteryCount(), 2);
    RunSeconds(0.8);
    EXPECT_EQ(bear.amounts.size(), 1u) << "the pause holds the next one back";
    // This brings the stay to 2.2 s: with handovers near 0, 1 and 2 s, all three batteries have
    // gone.
    RunSeconds(1.3);
    ASSERT_EQ(bear.amounts.size(), 3u);
    EXPECT_LT(bear.chargeTimes[0] - entered, 0.1) << "within the first physics steps";
    EXPECT_NEAR(bear.chargeTimes[1] - bear.chargeTimes[0], 1.0, 0.05);
    EXPECT_NEAR(bear.chargeTimes[2] - bear.chargeTimes[1], 1.0, 0.05);
    EXPECT_EQ(bear.currentPercent, 60) << "one battery's share each";
    EXPECT_FALSE(Stack().HasBatteries());
}

TEST_F(PlayerInteractionTest, AFullBearTakesNoMoreAndTheFlightReturnsTheBatteryToItsPool) {
    BearChargeProbe& bear = PlaceBear(3, -3);
    // At 20 for a battery, 70 goes to 90 and then to the full 100, so the third battery has to
    // stay on the back.
    bear.currentPercent = 70;
    StackBatteries(3);
    // Batteries leave from the top of the stack, so the one at index 2 goes first. Its pointer is
    // kept now because the stack no longer lists it afterwards.
    Battery* last = Stack().BatteryAt(2);
    MovePlayer(OnPlatform(3, -3));
    // Long enough for a third handover at about 2 s, had the bear still accepted one.
    RunSeconds(3.5);
    EXPECT_EQ(bear.amounts.size(), 2u) << "full after the second";
    EXPECT_EQ(bear.currentPercent, 100);
    EXPECT_EQ(Stack().BatteryCount(), 1);
    EXPECT_FALSE(last->GetGameObject().ActiveSelf()) << "arrived and pooled again";
    EXPECT_FALSE(last->IsActive);
    EXPECT_LT(Math::Distance(last->GetTransform().Position(), bear.ReceivebatteryPoint()), 1e-3f);
}

TEST_F(PlayerInteractionTest, ADeadCharacterInTheBearsVolumeHandsNothingOver) {
    BearChargeProbe& bear = PlaceBear(3, -3);
    StackBatteries(2);
    GameManager::INSTANCE->StartGame();
    // The death has to come before the move: a living character would hand over its first battery
    // at the first stay.
    Health().SetDamage(100);
    ASSERT_TRUE(Interaction().IsDead());
    MovePlayer(OnPlatform(3, -3));
    RunSeconds(2.5);
    EXPECT_TRUE(bear.amounts.empty());
    EXPECT_EQ(Stack().BatteryCount(), 2);
}

TEST_F(PlayerInteractionTest, ACharacterOutsideTheFencesLosesTheRunOnce) {
    GameManager::INSTANCE->StartGame();
    // Anywhere on the platform, up against a fence included, the run goes on.
    for (Vector3 at : {OnPlatform(0, 0), OnPlatform(-5.65f, 3.3f), OnPlatform(5.65f, -5.65f)}) {
        MovePlayer(at);
        RunFrames(3);
    }
    EXPECT_FALSE(Interaction().IsDead());
    EXPECT_EQ(losses, 0);
    // Pushed past the north fence, where the character hangs over the drop.
    MovePlayer(OnPlatform(-6.0f, 6.9f));
    RunFrames(2);
    EXPECT_TRUE(Interaction().IsDead());
    EXPECT_TRUE(LoseDialog::INSTANCE->IsGameLosted());
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
    // The character stays outside for another second, and the lost run must not be counted again.
    RunSeconds(1);
    EXPECT_EQ(losses, 1) << "lost once";
}

// The move adds its usual half metre, so the character ends up 2.5 m below the surface. Its x and
// z are well inside the fences, which leaves height as the reason for the loss.
TEST_F(PlayerInteractionTest, ACharacterSunkBelowTheFloorLosesTheRun) {
    GameManager::INSTANCE->StartGame();
    // Within the fences' outline, but fallen through an opening: a metre and more under the floor.
    MovePlayer(OnPlatform(1, 1) + Vector3{0, -3, 0});
    RunFrames(2);
    EXPECT_TRUE(Interaction().IsDead());
    EXPECT_EQ(losses, 1);
}

TEST_F(PlayerInteractionTest, WalkingOffThroughAnOpeningInTheFencesFallsAndLosesTheRun) {
    // The fifth level's west fence is open from z 2.5 to 4; the character walks out through it.
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 5);
    // The level is chosen while the scene loads, so the preference is set first. The fixture's own
    // pointers were taken from the earlier scene, so the character, the level and the dialog are
    // looked up afresh below.
    LoadScene("Game");
    RunFrames(2);
    GameObject* hero = GameObject::FindWithTag(Constants::Tags::PLAYER);
    ASSERT_NE(hero, nullptr);
    LoseDialog::INSTANCE->DisableTutorial = [this] { ++losses; };
    GameManager::INSTANCE->StartGame();
    Transform& fifth = GameManager::INSTANCE->SpawnedLevel()->GetTransform();
    Vector3 nearTheGap = fifth.TransformPoint({-10, 0, 3.25f});
    // Keeps the character's own height and changes just x and z, so it starts on its feet about a
    // metre inside the edge.
    hero->GetTransform().SetPosition({nearTheGap.x, hero->GetTransform().Position().y, nearTheGap.z});
    // With the camera's yaw at zero, pushing the stick left walks the character west.
    Camera::Main()->GetTransform().SetEulerAngles({50, 0, 0});
    Engine::Input().stickOverride = true;
    Engine::Input().stickValue = {-1, 0};
    auto* interaction = hero->GetComponent<PlayerInteractionController>();
    for (int i = 0; i < 240 && !interaction->IsDead(); ++i)
        RunFrames(1);
    // Switched off before the assertion, which would leave the test early on failure and skip the
    // reset.
    Engine::Input().stickOverride = false;
    ASSERT_TRUE(interaction->IsDead());
    EXPECT_EQ(losses, 1);
    Vector3 at = fifth.InverseTransformPoint(hero->GetTransform().Position());
    EXPECT_LT(at.x, -11) << "out through the gap, past the west edge";
    // The opening runs from z 2.5 to 4; the bounds add 0.2 on both sides, so falling off anywhere
    // else along the edge fails.
    EXPECT_GT(at.z, 2.3f);
    EXPECT_LT(at.z, 4.2f);
}

TEST_F(PlayerInteractionTest, ComingBackAfterThePauseHandsTheNextBatteryAtOnce) {
    BearChargeProbe& bear = PlaceBear(3, -3);
    StackBatteries(2);
    MovePlayer(OnPlatform(3, -3));
    RunSeconds(0.1);
    ASSERT_EQ(bear.amounts.size(), 1u);
    MovePlayer(OnPlatform(-3, 3));
    // Together with the 0.1 s before it, this makes 1.5 s since the first handover, longer than
    // the interval of 1 s. The pause therefore has to run on while the character is away.
    RunSeconds(1.4);
    EXPECT_EQ(bear.amounts.size(), 1u) << "away from the bear";
    double back = Time::GameTime();
    MovePlayer(OnPlatform(3, -3));
    RunSeconds(0.1);
    ASSERT_EQ(bear.amounts.size(), 2u);
    EXPECT_LT(bear.chargeTimes[1] - back, 0.1) << "within the first physics steps";
}

TEST_F(PlayerInteractionTest, TheShippedBatterySetDropsBatteriesThatLandAndAreCollected) {
    BatterySpawner& spawner = *BatterySpawner::INSTANCE;
    ASSERT_EQ(spawner.BatteriesPool().size(), 5u);
    ASSERT_EQ(spawner.SpawnPoints().size(), 7u);
    Vector3 corner = OnPlatform(-5, -5);
    MovePlayer(corner);
    // The number to drop is set before spawning starts; the spawner is expected to stop by itself
    // after that many.
    spawner.SetBatteryCount(5);
    spawner.StartSpawnBattery();
    float surface = OnPlatform(0, 0).y;
    // Each battery is fetched once it has landed, and the character goes back to its corner.
    for (int frame = 0; frame < 60 * 60 && Stack().BatteryCount() < 5; ++frame) {
        RunFrames(1);
        for (const Ref<Battery>& battery : spawner.BatteriesPool()) {
            // Skips batteries not in play, those still falling and those already on the back, so
            // what remains is lying on the platform waiting to be fetched.
            if (!battery->IsActive || !battery->IsFirstFloorCollided() ||
                battery->GetTransform().Parent() == &Anchor())
                continue;
            // A short rest after the landing, so the height is read from a battery that lies
            // still.
            RunSeconds(0.3);
            EXPECT_NEAR(battery->GetTransform().Position().y, surface + 0.19f, 0.03f)
                << "it lies where it landed";
            MovePlayer(battery->GetTransform().Position());
            RunSeconds(0.1);
            EXPECT_EQ(battery->GetTransform().Parent(), &Anchor());
            // Going back to the corner keeps the character away from the next landing, so a
            // battery can be seen lying before it is collected.
            MovePlayer(corner);
        }
    }
    EXPECT_EQ(Stack().BatteryCount(), 5);
    RunSeconds(4);
    EXPECT_FALSE(spawner.IsSpawning()) << "the drop ends after the needed five";
    // The pool still has its first five, so the drop made do with them and added none.
    EXPECT_EQ(spawner.BatteriesPool().size(), 5u);
}

}  // namespace
