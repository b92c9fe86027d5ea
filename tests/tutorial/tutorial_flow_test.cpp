// The tutorial's steps on the shipped first level: what the start places, each transition of the
// steps as the character, the crate, the tutorial bot, the batteries and the bear cause it, and the
// level's normal play once the first battery has reached the bear.

#include "battery_pauses.h"
#include "platform/effects.h"
#include "tutorial_fixture.h"

namespace {

TEST_F(TutorialTest, TheStartPlacesOnlyTheTutorialCrateAndHoldsTheLevelsSpawnersBack) {
    // The crate already exists before the start but is inactive, so Crate() can be used this
    // early.
    EXPECT_FALSE(Crate().GetGameObject().ActiveSelf()) << "made on the first frame, placed by the start";
    EXPECT_FALSE(Bot().GetGameObject().ActiveSelf());
    StartRun();
    Vector3 spawn = Part("ItemPoint").GetTransform().Position();
    Vector3 crate = Crate().GetTransform().Position();
    // Only x and z are compared, because StartRun returns after the crate has dropped to the floor
    // and its height has changed.
    EXPECT_NEAR(crate.x, spawn.x, 0.05f);
    EXPECT_NEAR(crate.z, spawn.z, 0.05f);
    EXPECT_EQ(Manager().GetStep(), 1);
    EXPECT_TRUE(Marker().IsGrabCanvasShown()) << "the grab hint shows from the start";
    EXPECT_TRUE(Math::IsZero(Part("Hints").GetTransform().Position()))
        << "the hint canvas covers the screen although the level was moved into place";
    RunFrames(2);
    Transform& hint = *Crate().GetTransform().Find("GrabHint");
    Vector3 toCamera = Math::Normalized(Camera::Main()->GetTransform().Position() - hint.Position());
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // 0.999 allows about 2.5 degrees.
    EXPECT_GT(Math::Dot(hint.Forward(), toCamera), 0.999f) << "the hint faces the camera";
    for (const char* hidden :
         {"Hints/AimPanel", "Hints/ReleasePanel", "Hints/ChargePanel", "Hints/Hand", "Line", "BearPointer"})
        EXPECT_FALSE(Shown(hidden)) << hidden;
    // Six seconds is ample: on the level without its tutorial, a wave and a table item are out
    // within 3.7 seconds of the start.
    RunSeconds(6);
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedWaves(), 0) << "no wave during the tutorial";
    EXPECT_EQ(ActiveTableItems(), 0) << "no item of the table";
    EXPECT_EQ(ActiveBatteries(), 0) << "no battery before the tutorial bot is beaten";
    EXPECT_FALSE(Bot().GetGameObject().ActiveSelf()) << "the bot comes with the first grab";
}

TEST_F(TutorialTest, GrabCarryAndReleaseInTheZoneKnockTheTutorialBotOffAndBringTheBatteries) {
    StartRun();
    // Read before the bot is beaten, because its death takes the three tutorial batteries off this
    // number.
    int needBefore = Managers::BatterySpawner::INSTANCE->NeedBatteries();
    GrabCrate();
    EXPECT_EQ(Manager().GetStep(), 2);
    EXPECT_FALSE(Marker().IsGrabCanvasShown()) << "the grab hides the crate's hint";
    EXPECT_TRUE(Shown("Line")) << "the bot routine shows the line at once";
    EXPECT_TRUE(LineNonAimed());
    EXPECT_FALSE(Shown("Hints/AimPanel")) << "the aim panel waits for the bot";
    EXPECT_FALSE(Manager().IsPushAllowed);

    // Let go before the bot is out: the crate stays in the character's hands.
    Stick(0, 0);
    RunSeconds(0.3);
    EXPECT_TRUE(Movement().IsGrabbing());
    EXPECT_FALSE(Movement().IsPushBoxAnim());

    ASSERT_TRUE(RunUntil([&] { return Manager().IsPushAllowed; }, 1.5));
    EXPECT_TRUE(Manager().IsAimLineAllowed);
    EXPECT_TRUE(Bot().GetGameObject().ActiveSelf());
    // Stops the test here if the bot has no road, since the next check reads the road's id.
    ASSERT_NE(Bot().GetClimbingRoad(), nullptr);
    EXPECT_EQ(Bot().GetClimbingRoad()->GetId(),
              FieldOf<int>(*Managers::EnemySpawner::INSTANCE, "_tutorialRoadIndex"));
    EXPECT_TRUE(Shown("Hints/AimPanel"));
    RunFrames(1);
    EXPECT_TRUE(Shown("Hints/Hand"));

    // Let go outside the zone once the bot is out: still held.
    RunSeconds(0.3);
    EXPECT_TRUE(Movement().IsGrabbing()) << "a release outside the zone keeps the crate";

    // Carry leaves the stick pushed, so entering the zone changes the step without kicking. The
    // kick comes only with ReleaseStick after the second entry.
    Carry(true);
    EXPECT_EQ(Manager().GetStep(), 3);
    EXPECT_TRUE(Shown("Hints/ReleasePanel"));
    EXPECT_FALSE(Shown("Hints/AimPanel"));
    EXPECT_TRUE(LineAimed());
    EXPECT_FALSE(Shown("Hints/Hand")) << "no hand while the character stands in the zone";

    Carry(false);
    EXPECT_EQ(Manager().GetStep(), 2);
    EXPECT_TRUE(Shown("Hints/AimPanel"));
    EXPECT_FALSE(Shown("Hints/ReleasePanel"));
    EXPECT_TRUE(LineNonAimed());
    EXPECT_TRUE(Shown("Hints/Hand")) << "the hand comes back outside the zone";

    Carry(true);
    ReleaseStick();
    RunFrames(2);
    EXPECT_TRUE(Movement().IsPushBoxAnim()) << "the release in the zone kicks";
    EXPECT_EQ(Manager().GetStep(), 4);
    EXPECT_FALSE(Shown("Hints/AimPanel"));
    EXPECT_FALSE(Shown("Hints/ReleasePanel"));

    ASSERT_TRUE(RunUntil([&] { return Bot().IsDead(); }, 6)) << "the crate falls onto the tutorial bot";
    EXPECT_TRUE(Marker().IsHittedBot);
    EXPECT_TRUE(Shown("Hints/ChargePanel"));
    EXPECT_FALSE(Shown("Line"));
    EXPECT_FALSE(Shown("Hints/Hand"));
    // A death counted against a wave would lower this number, as the level without a tutorial
    // shows; here it has to stay at 0.
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedEnemiesInWave(), 0) << "not a wave's death";
    ASSERT_TRUE(RunUntil([&] { return ActiveBatteries() == 1; }, 1)) << "the first tutorial battery drops";
    EXPECT_TRUE(Shown("BearPointer")) << "with the pointer at the bear";
    EXPECT_EQ(Managers::BatterySpawner::INSTANCE->NeedBatteries(), needBefore - 3)
        << "the three tutorial batteries count towards the bear's need";
    // Two batteries are still to come, each after at most the longest pause, so twice that pause
    // plus half a second is the upper limit.
    EXPECT_TRUE(RunUntil([&] { return ActiveBatteries() == 3; },
                         2 * LongestBatteryPause(Managers::BatterySpawner::INSTANCE->Ranges()) + 0.5))
        << "the other two follow, each after one of the drop's pauses";
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedWaves(), 0);
}

TEST_F(TutorialTest, TheZoneBeforeTheFirstGrabOnlyRecordsThatTheCharacterIsInIt) {
    StartRun();
    // PlaceCharacter takes coordinates from the level's centre, so the zone's world position is
    // converted first. The two frames it then runs let the zone notice the character.
    Vector3 zone = level->GetTransform().InverseTransformPoint(Part("PushZone").GetTransform().Position());
    PlaceCharacter(zone.x, zone.z);
    EXPECT_TRUE(Manager().IsInPushZone());
    EXPECT_EQ(Manager().GetStep(), 1);
    EXPECT_FALSE(Shown("Hints/ReleasePanel"));
    PlaceCharacter(zone.x + 3, zone.z + 3);
    EXPECT_FALSE(Manager().IsInPushZone());
    EXPECT_EQ(Manager().GetStep(), 1);
}

TEST_F(TutorialTest, AMissedKickBringsTheCrateBackToItsSpawnAndANewGrabReturnsToTheCarryStep) {
    StartRun();
    // Taken before the kick, as the place the crate has to come back to.
    Vector3 spawn = Crate().SpawnPosition();
    // The bot has to come out before it is switched off, because the push permission arrives with
    // it; without that the release would not kick at all.
    GrabAndWaitForTheBot();
    // The bot steps aside: the kick can only miss.
    Bot().GetGameObject().SetActive(false);
    Carry(true);
    ReleaseStick();
    ASSERT_TRUE(RunUntil([&] { return Crate().GetComponent<Items::ItemPhysics>()->IsFalling(); }, 3));
    EXPECT_EQ(Manager().GetStep(), 4) << "the miss itself does not change the step";
    // RunUntil stops as soon as the crate is back, so the checks up to the velocity see it at its
    // spawn point before it drops to the floor again.
    ASSERT_TRUE(RunUntil([&] { return Math::Distance(Crate().GetTransform().Position(), spawn) < 0.01f; }, 8))
        << "the reset zone sends the crate back to its spawn point";
    EXPECT_TRUE(Crate().IsActive);
    EXPECT_TRUE(Crate().GetGameObject().ActiveSelf());
    EXPECT_FALSE(Marker().IsHittedBot);
    EXPECT_TRUE(Math::IsZero(Crate().GetComponent<Rigidbody>()->Velocity()));
    RunFrames(2);
    EXPECT_EQ(Crate().GetComponentInChildren<LineRenderer>()->PositionCount(), 0) << "no aim line left drawn";
    ASSERT_TRUE(
        RunUntil([&] { return Crate().GetComponent<Items::ItemPhysics>()->IsFirstFloorColided(); }, 3));
    RunSeconds(1.5);  // the kick's own pause
    GrabCrate();
    EXPECT_EQ(Manager().GetStep(), 2);
    RunFrames(1);
    EXPECT_TRUE(Shown("Hints/Hand")) << "the hand sweeps again";
}

TEST_F(TutorialTest, TheFirstDeliveryEndsTheTutorialAndTheLevelsPlayStartsOneSecondLaterOnce) {
    StartRun();
    GrabAndWaitForTheBot();
    // Killing the bot directly replaces the carry and the kick, and leads to the same step 4 and
    // the same battery drop.
    Bot().Death(false);
    ASSERT_EQ(Manager().GetStep(), 4);
    ASSERT_TRUE(RunUntil([&] { return ActiveBatteries() == 1; }, 1));
    BotSystem::BearHealthController& bear = *BotSystem::BearHealthController::INSTANCE;
    // One battery's share of the bear's charge in whole percent: a need of 3 gives 33. The max
    // keeps a need of 0 from dividing by zero.
    int share = 100 / std::max(1, bear.NeededBatteries());
    bear.FillPercent(share);
    EXPECT_TRUE(Manager().IsTutorialFinished()) << "one battery is enough";
    EXPECT_LT(bear.CurrentPercent(), bear.MaxPercent());
    EXPECT_FALSE(bear.IsBearActive()) << "the bear sleeps on";
    for (const char* hidden : {"Hints/ChargePanel", "BearPointer", "Line"})
        EXPECT_FALSE(Shown(hidden)) << hidden;

    RunSeconds(0.5);
    // This must neither restart the wait nor start the level twice. A restarted wait would run
    // until 1.5 seconds and fail the check at 1.05; a second start is what the wave count further
    // down looks for.
    bear.FillPercent(share);  // a second delivery during the wait
    RunSeconds(0.45);
    // 0.5 + 0.45 = 0.95 seconds have passed here, and 1.05 at the next check, so the two enclose
    // the one second wait.
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CurrentWaveEnemiesCount(), 0)
        << "nothing before the second is up";
    RunSeconds(0.1);
    EXPECT_GT(Managers::EnemySpawner::INSTANCE->CurrentWaveEnemiesCount(), 0)
        << "the first wave is on its way";
    // The wave table's delay and the item table's first pause pass.
    RunSeconds(2.2);
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedWaves(), 1) << "one wave, not two";
    EXPECT_GE(Managers::EnemySpawner::INSTANCE->GetAliveEnemies(), 1);
    EXPECT_GE(ActiveTableItems(), 1) << "the item table runs";
    EXPECT_TRUE(Managers::BatterySpawner::INSTANCE->IsSpawning()) << "the regular battery drop runs";
}

TEST_F(TutorialTest, WithoutItsTutorialRoadTheBotStaysAwayAndTheKickNeverStarts) {
    // FieldOf returns a reference into the live component, so this changes the spawner itself. It
    // has to happen before the grab, which is what sends the bot to its road.
    FieldOf<int>(*Managers::EnemySpawner::INSTANCE, "_tutorialRoadIndex") = 42;
    StartRun();
    GrabCrate();
    RunSeconds(1.5);
    EXPECT_FALSE(Bot().GetGameObject().ActiveSelf());
    EXPECT_FALSE(Manager().IsPushAllowed);
    EXPECT_FALSE(Shown("Hints/AimPanel"));
    Carry(true);
    ReleaseStick();
    RunSeconds(0.5);
    EXPECT_TRUE(Movement().IsGrabbing()) << "no push permission, no kick";
    // The zone still moves the tutorial on to step 3 without the permission; only the kick, and
    // with it step 4, is held back.
    EXPECT_EQ(Manager().GetStep(), 3);
}

TEST_F(TutorialTest, AWaveBotAtFullSpeedLetsTheKickThroughOnlyPastTheGrabStep) {
    for (int step : {1, 2}) {
        SCOPED_TRACE("step " + std::to_string(step));
        if (step == 2) {
            // gtest sets the fixture up once per test, so the second round reloads the scene by
            // hand. Otherwise it would begin with the first round's bot and step.
            TearDown();
            SetUp();
        }
        StartRun();
        // The step is set directly, without a grab, so that the wave's bot is what can give the
        // permission.
        Manager().SetTutorialStep(step);
        ASSERT_FALSE(Manager().IsPushAllowed);
        Managers::EnemySpawner& spawner = *Managers::EnemySpawner::INSTANCE;
        // SpawnEnemy only returns the routine; the enemy comes once the spawner runs it.
        spawner.StartRoutine(spawner.SpawnEnemy(2, 1, 0));
        RunSeconds(0.5);
        EXPECT_FALSE(Manager().IsPushAllowed) << "not while the bot starts slowly";
        RunSeconds(1.5);
        // Two seconds after the spawn the same bot gives the permission in step 2 but not in step
        // 1.
        EXPECT_EQ(Manager().IsPushAllowed, step > 1);
    }
}

TEST_F(TutorialTest, OnlyTheFirstLevelCarriesTheTutorial) {
    const auto& levels = FieldOf<std::vector<Ref<GameObject>>>(*GameManager::INSTANCE, "_levels");
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_GE(levels.size(), 1u);
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        ASSERT_TRUE(levels[i]);
        std::vector<Tutorial*> tutorials;
        levels[i]->GetComponentsInChildren(tutorials, true);
        EXPECT_EQ(tutorials.size(), i == 0 ? 1u : 0u);
    }
}

// One way for the tutorial to end without the level's play following; the name labels the case in
// failure messages.
struct EndCase {
    const char* name;
    // True wakes the bear directly; false ends the tutorial with one delivery and then shows the
    // lose dialog.
    bool wakeBear;
    bool loseRun;
};

TEST_F(TutorialTest, ATutorialEndedAsTheBearWakesOrAfterTheRunIsOverStartsNoWave) {
    const EndCase cases[] = {
        {"the developer's button wakes the bear", true, false},
        {"the run is lost during the wait", false, true},
    };
    bool first = true;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        StartRun();
        GrabAndWaitForTheBot();
        Bot().Death(false);
        ASSERT_EQ(Manager().GetStep(), 4);
        BotSystem::BearHealthController& bear = *BotSystem::BearHealthController::INSTANCE;
        if (c.wakeBear) {
            bear.ActivateBear(true);
            EXPECT_TRUE(Manager().IsTutorialFinished()) << "the bear's activation ends the tutorial too";
        } else {
            bear.FillPercent(100 / std::max(1, bear.NeededBatteries()));
            ASSERT_TRUE(Manager().IsTutorialFinished());
            // Shown in the same frame as the delivery, so the run is over before the one second
            // wait has passed.
            LoseDialog::INSTANCE->ShowLose();
        }
        // The count at this moment is the reference, since the beaten bot has its own battery
        // drop; only an increase from here on would be the regular one.
        int dropped = Managers::BatterySpawner::INSTANCE->CurrentSpawnedBatteries();
        // Covers the one second wait plus the delays of the wave and item tables, which are
        // through after 3.25 seconds when play does start.
        RunSeconds(4);
        EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedWaves(), 0);
        EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CurrentWaveEnemiesCount(), 0);
        EXPECT_EQ(ActiveTableItems(), 0);
        EXPECT_EQ(Managers::BatterySpawner::INSTANCE->CurrentSpawnedBatteries(), dropped)
            << "no regular battery drop";
    }
}

// Once SetUp is done, Manager, Crate, Marker and Part must not be used, nor helpers built on them
// such as StartRun and GrabCrate: they reach through the tutorial that has been removed.
class LevelWithoutTutorialTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        // The first level with its tutorial taken out plays as every later level.
        GameObject& tutorial = Part("PushZone").GetTransform().Parent()->GetGameObject();
        tutorial.SetActive(false);
        Destroy(&tutorial);
        // The frame lets the destruction take effect before the instance is checked.
        RunFrames(1);
        ASSERT_FALSE(Tutorial::INSTANCE);
    }
};

TEST_F(LevelWithoutTutorialTest, TheStartRunsTheSpawnersAndAReleaseKicksAtOnce) {
    // Started through the dialog, because StartRun would wait for the tutorial's crate to land.
    StartDialog::INSTANCE->StartGame();
    RunSeconds(1.2);
    EXPECT_TRUE(Managers::BatterySpawner::INSTANCE->IsSpawning());
    EXPECT_GT(Managers::EnemySpawner::INSTANCE->CurrentWaveEnemiesCount(), 0);
    // Enemies are already announced for the wave after 1.2 seconds, but none is out yet, so there
    // is no road to return.
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->GetFirstActiveRoad(), nullptr)
        << "no live bot, no tutorial road";
    RunSeconds(2.5);
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedWaves(), 1);
    EXPECT_GE(ActiveTableItems(), 1);

    // A bot's death counts for its wave.
    BotSystem::BotInteractionController* bot = nullptr;
    for (const Ref<BotSystem::BotInteractionController>& ref :
         Managers::EnemySpawner::INSTANCE->EnemyPool()) {
        if (ref && ref->IsActive && !ref->IsDead())
            bot = ref.Get();
    }
    ASSERT_NE(bot, nullptr);
    // Read just before the death with no frame in between, so another spawn cannot blur the
    // difference of one.
    int placed = Managers::EnemySpawner::INSTANCE->CountOfSpawnedEnemiesInWave();
    bot->Death(false);
    EXPECT_EQ(Managers::EnemySpawner::INSTANCE->CountOfSpawnedEnemiesInWave(), placed - 1);

    // Any held item is kicked the moment the stick is let go.
    Items::Item* item = nullptr;
    for (const Ref<Items::Item>& ref : Managers::ItemSpawner::INSTANCE->ItemsPool()) {
        if (ref && ref->IsActive)
            item = ref.Get();
    }
    ASSERT_NE(item, nullptr);
    // The item may still be falling, and the position read next is only useful once it lies on the
    // floor.
    ASSERT_TRUE(RunUntil([&] { return item->GetComponent<Items::ItemPhysics>()->IsFirstFloorColided(); }, 3));
    Vector3 at = level->GetTransform().InverseTransformPoint(item->GetTransform().Position());
    // The same approach as GrabCrate, 1.4 to the south and then north, written out here because
    // that helper is tied to the tutorial's crate.
    PlaceCharacter(at.x, at.z - 1.4f);
    Stick(0, 1);
    ASSERT_TRUE(RunUntil([&] { return Movement().IsGrabbing(); }, 2));
    ReleaseStick();
    // Neither a push zone nor a permission is involved here, so the release alone has to start the
    // kick.
    ASSERT_TRUE(RunUntil([&] { return Movement().IsPushBoxAnim(); }, 1.5));
}

}  // namespace
