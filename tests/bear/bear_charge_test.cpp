// The sleeping bear in the first level: how many batteries it orders, how each delivery fills its
// indicator and makes it pulse, and how a full charge (or the developer's button) stops the
// spawners and wakes it half a second later.

#include <vector>

#include "bear/charge_readout.h"
#include "bear/inventory.h"
#include "bear/level_manager.h"
#include "bear_level_fixture.h"
#include "engine/core/log_capture.h"
#include "flow/developer_manager.h"
#include "items/item_spawner.h"
#include "platform/ui.h"

namespace {

// Checks the battery arithmetic on its own, then drives the bear in the loaded level by direct
// deliveries, by the developer's button and by a character carrying batteries. A delivery changes
// the percentage at once, while the bar and the pulse need simulated time to follow. Activation
// comes with the call that completes the charge or with the tap, and waking comes later, so the
// tests read the state right after the call and again on both sides of the delay. The spawner's
// count, taken at activation, shows later whether the drop really stopped.
TEST(BearNeededBatteries, IsTheRoundedUpQuotientOfAFullCharge) {
    struct Case {
        int percent;
        int batteries;
    };
    // The quotient is rounded up: 100 / 30 is 3.33 and needs 4 batteries, 100 / 7 is 14.29 and
    // needs 15. A share above 100 still needs one battery, where a plain integer division would
    // give 0.
    const Case cases[] = {{20, 5}, {25, 4}, {30, 4}, {15, 7}, {40, 3}, {7, 15}, {50, 2}, {100, 1}, {150, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(BotSystem::BearHealthController::NeededBatteriesFor(c.percent), c.batteries) << c.percent;
}

TEST_F(BearLevelTest, SleepsWithItsControllerOffAndOrdersItsBatteriesOnItsFirstFrame) {
    EXPECT_FALSE(BearAnimator().IsEnabled()) << "asleep, the figure holds its resting pose";
    EXPECT_EQ(Charge().CurrentPercent(), 0);
    EXPECT_EQ(Batteries().NeedBatteries(), 10) << "the first level's share of 10 percent";
    EXPECT_FLOAT_EQ(Fill().LocalScale().y, 0) << "the indicator starts empty";
    EXPECT_FALSE(Charge().IsBearActive());
}

TEST_F(BearLevelTest, ALevelShareOfThirtyOrdersFourBatteries) {
    // The order is placed on the bear's first frame; a new bear reads the changed share.
    FieldOf<int>(*LevelManager::INSTANCE, "_batteriesFillPercent") = 30;
    // `SetUp` has already run the first bear's frame, so its order of ten stands whatever the
    // field says now.
    Destroy(bear);
    RunFrames(1);
    // `bear` is not pointed at this copy and still refers to the destroyed one, so `Charge()`,
    // `Fill()` and the like must not be used below.
    Copy("LevelBear", &level->GetTransform());
    RunFrames(1);
    EXPECT_EQ(Batteries().NeedBatteries(), 4);
}

TEST_F(BearLevelTest, EachDeliveryFillsTheBarAndTheFifthWakesTheBearHalfASecondLater) {
    GameManager::INSTANCE->StartGame();
    Batteries().StartSpawnBattery();
    RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        Charge().FillPercent(20);
        EXPECT_FALSE(Charge().IsFilledPercent());
        // Longer than the one-second pulse, so each delivery starts from a bear at rest and a bar
        // that has finished filling.
        RunSeconds(1.1);
        EXPECT_EQ(Charge().CurrentPercent(), 20 * i);
        EXPECT_NEAR(Fill().LocalScale().y, 0.2f * static_cast<float>(i), 1e-5f) << "delivery " << i;
        EXPECT_FALSE(Charge().IsBearActive());
    }
    Charge().FillPercent(20);
    EXPECT_TRUE(Charge().IsFilledPercent());
    EXPECT_TRUE(Charge().IsBearActive()) << "activated by the delivery itself";
    // Read before another frame runs, so a battery dropped at any time after the activation would
    // show in the last check.
    int dropped = Batteries().CurrentSpawnedBatteries();
    RunSeconds(0.45);
    EXPECT_FALSE(Charge().IsAwake()) << "the bar is still filling";
    EXPECT_FALSE(BearAnimator().IsEnabled());
    // Together with the 0.45 s above this makes 0.55 s, so the two checks enclose the half-second
    // delay.
    RunSeconds(0.1);
    EXPECT_TRUE(Charge().IsAwake());
    EXPECT_TRUE(BearAnimator().IsEnabled());
    EXPECT_NEAR(Fill().LocalScale().y, 1.0f, 1e-5f);
    EXPECT_FALSE(Indicator().ActiveSelf()) << "the indicator is gone";
    Rigidbody* body = bear->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr) << "a body makes the landing count";
    EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezeAll);
    // Only 0.55 s have passed since the last delivery, when a pulse left running would be close to
    // its peak of 1.3.
    EXPECT_EQ(bear->GetTransform().LocalScale(), Vector3(1, 1, 1))
        << "the pulse ended at the bear's own size";
    MeshRenderer* fur = bear->GetTransform().Find("Body/Belly")->GetGameObject().GetComponent<MeshRenderer>();
    EXPECT_EQ(fur->SharedMaterial()->Name(), "BearFurAlive");
    // Covers the start delay, the longest possible pause and a margin, so a drop still running
    // would have raised the count by now.
    RunSeconds(DropTimeFor(1));
    EXPECT_EQ(Batteries().CurrentSpawnedBatteries(), dropped) << "the drop stopped with the activation";
}

TEST_F(BearLevelTest, ChargeIsClampedAndALateDeliveryReplacesTheFillButNotThePulse) {
    // A delivery that adds no charge still starts a pulse, which is measured below.
    Charge().FillPercent(-30);
    EXPECT_EQ(Charge().CurrentPercent(), 0) << "never below empty";
    RunSeconds(0.5);
    EXPECT_NEAR(bear->GetTransform().LocalScale().y, 1.3f, 0.02f) << "a pulse swells to 1.3 in half a second";

    // With the 0.5 s above, the first pulse is over before the next delivery, which can then start
    // its own.
    RunSeconds(0.6);
    Charge().FillPercent(30);
    RunSeconds(0.3);
    // Taken 0.3 s into the pulse, to prove later that one was under way when the second delivery
    // came.
    Vector3 swelling = bear->GetTransform().LocalScale();
    Charge().FillPercent(30);
    EXPECT_EQ(Charge().CurrentPercent(), 60);
    RunSeconds(0.75);
    // One pulse of one second in all: a second pulse started at 0.3 s would still be swollen here.
    EXPECT_NEAR(bear->GetTransform().LocalScale().x, 1.0f, 1e-4f);
    EXPECT_GT(swelling.x, 1.0f);
    EXPECT_NEAR(Fill().LocalScale().y, 0.6f, 1e-5f) << "the second fill ran to its own end";

    // 60 + 70 would be 130; the cut value still counts as a full charge and activates the bear.
    Charge().FillPercent(70);
    EXPECT_EQ(Charge().CurrentPercent(), 100) << "an overshoot is cut at full";
    EXPECT_TRUE(Charge().IsBearActive());
}

TEST_F(BearLevelTest, AWakeUpDuringAPulseLeavesTheBearAtItsOwnSize) {
    Charge().FillPercent(80);
    RunSeconds(0.3);
    // Completes the charge 0.3 s into the running pulse. Waking is due about 0.8 s into it, before
    // the pulse would have ended by itself.
    Charge().FillPercent(20);
    ASSERT_TRUE(Charge().IsBearActive());
    RunSeconds(0.55);
    ASSERT_TRUE(Charge().IsAwake());
    EXPECT_EQ(bear->GetTransform().LocalScale(), Vector3(1, 1, 1));
    // A pulse that was only held back would go on in this second and change the size again.
    RunSeconds(1);
    EXPECT_EQ(bear->GetTransform().LocalScale(), Vector3(1, 1, 1)) << "the pulse was killed, not paused";
}

class DeveloperButtonTest : public BearLevelTest {
protected:
    /// A developer manager wired to a fresh button, as a dialog of the scene would carry it.
    Button& MakeButton(bool wired) {
        GameObject* object = NewObject("Developer");
        // Kept inactive until the button is wired, so that the manager first becomes active with
        // its field already set, or deliberately left empty.
        object->SetActive(false);
        Button* button = object->AddComponent<Button>();
        DeveloperManager* manager = object->AddComponent<DeveloperManager>();
        if (wired)
            FieldOf<Ref<Button>>(*manager, "_finishBtn") = button;
        object->SetActive(true);
        return *button;
    }
};

TEST_F(DeveloperButtonTest, ATapWakesTheEmptyBearAfterTheFillTime) {
    GameManager::INSTANCE->StartGame();
    Batteries().StartSpawnBattery();
    // Lets the drop get under way, so that the tap has something to stop.
    RunSeconds(1.5);
    Button& button = MakeButton(true);
    button.Click();
    EXPECT_TRUE(Charge().IsBearActive());
    // The tap activates the bear without adding any charge, so an active bear need not be a full
    // one.
    EXPECT_EQ(Charge().CurrentPercent(), 0);
    int dropped = Batteries().CurrentSpawnedBatteries();
    RunSeconds(0.45);
    EXPECT_FALSE(Charge().IsAwake());
    RunSeconds(0.1);
    EXPECT_TRUE(Charge().IsAwake());

    // A second tap (or a later full charge) does not wake it a second time.
    button.Click();
    Charge().FillPercent(100);
    // Longer than the wake-up delay, so a second wake-up would have happened by now and could show
    // as an extra body on the bear.
    RunSeconds(0.6);
    std::vector<Rigidbody*> bodies;
    bear->GetComponents<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u);
    RunSeconds(DropTimeFor(1));
    EXPECT_EQ(Batteries().CurrentSpawnedBatteries(), dropped) << "the drop stopped with the tap";
}

TEST_F(DeveloperButtonTest, WithoutABearATapDoesNothingAndAnUnwiredButtonIsReported) {
    Destroy(bear);
    RunFrames(1);
    ASSERT_FALSE(Bear::INSTANCE);
    GameManager::INSTANCE->StartGame();
    Batteries().StartSpawnBattery();
    Button& button = MakeButton(true);
    button.Click();
    // Time for two batteries even with the longest pauses, which is why more than one is expected.
    RunSeconds(DropTimeFor(2));
    EXPECT_GT(Batteries().CurrentSpawnedBatteries(), 1) << "nothing was stopped";
    // Drops what was logged so far, so that the count covers the unwired manager alone.
    LogCapture::Clear();
    MakeButton(false);
    EXPECT_EQ(LogCapture::Count("DeveloperManager"), 1);
}

TEST_F(BearLevelTest, StandingInTheBearsTriggerWithBatteriesChargesItOnePerSecond) {
    GameManager::INSTANCE->StartGame();
    GameObject* player = GameObject::FindWithTag(Constants::Tags::PLAYER);
    auto& stack = *player->GetComponent<Characters::Player::Inventory>();
    const int needed = Charge().NeededBatteries();
    const int share = LevelManager::INSTANCE->GetBatteryPercentByLvl(GameManager::INSTANCE->Level_id());
    // The timing below relies on this: with a share of 10, ten batteries make exactly 100 and none
    // is left over in the stack.
    ASSERT_EQ(needed * share, 100) << "the first level's share fills the bear exactly";
    std::vector<GameObject*> cells;
    for (int i = 0; i < needed; ++i)
        cells.push_back(Copy("Battery", &level->GetTransform()));
    RunFrames(1);
    for (GameObject* cell : cells)
        stack.PickUpBattery(*cell);
    ASSERT_EQ(stack.BatteryCount(), needed);
    Transform& self = bear->GetTransform();
    player->GetTransform().SetPosition(self.Position() + self.Forward() * 1.5f + Vector3(0, 0.5f, 0));
    RunSeconds(0.3);
    EXPECT_EQ(Charge().CurrentPercent(), share) << "the first battery goes at once";
    RunSeconds(1);
    EXPECT_EQ(Charge().CurrentPercent(), 2 * share) << "then one per second";
    // With ten batteries this is 7 s, which makes 8.3 s in the trigger. Batteries go at about 0,
    // 1, 2 and so on up to 8 s, so nine are handed over and the bear is at 90. The tenth follows
    // within the next second.
    RunSeconds(needed - 3);
    EXPECT_EQ(Charge().CurrentPercent(), 100 - share) << "not faster";
    EXPECT_FALSE(Charge().IsBearActive());
    RunSeconds(1);
    EXPECT_EQ(Charge().CurrentPercent(), 100);
    EXPECT_TRUE(Charge().IsBearActive());
    EXPECT_EQ(stack.BatteryCount(), 0);
}

TEST_F(BearLevelTest, TheIndicatorCountsBatteriesAndGlowsWhileTheCharacterCanHandOver) {
    GameManager::INSTANCE->StartGame();
    GameObject* player = GameObject::FindWithTag(Constants::Tags::PLAYER);
    auto& readout = *bear->GetComponent<ChargeReadout>();
    const Text& count = *bear->GetTransform().Find("Indicator/Count")->GetGameObject().GetComponent<Text>();
    Transform& self = bear->GetTransform();
    // Six units in front of the bear is outside the hand-over volume, 1.5 units is inside it; the
    // test moves between the two.
    player->GetTransform().SetPosition(self.Position() + self.Forward() * 6.0f + Vector3(0, 0.5f, 0));
    RunFrames(2);
    EXPECT_EQ(count.GetText(), "0/10") << "the first level's share is 10: ten batteries";
    EXPECT_FALSE(readout.IsHighlighted());

    Charge().FillPercent(10);
    Charge().FillPercent(10);
    RunFrames(1);
    EXPECT_EQ(count.GetText(), "2/10");

    player->GetTransform().SetPosition(self.Position() + self.Forward() * 1.5f + Vector3(0, 0.5f, 0));
    RunFrames(2);
    EXPECT_TRUE(readout.IsHighlighted()) << "inside the hand-over volume";
    EXPECT_TRUE(bear->GetTransform().Find("Indicator/Glow")->GetGameObject().ActiveSelf());
    player->GetTransform().SetPosition(self.Position() + self.Forward() * 6.0f + Vector3(0, 0.5f, 0));
    RunFrames(2);
    EXPECT_FALSE(readout.IsHighlighted());

    Charge().FillPercent(80);  // topped up to full
    RunFrames(1);
    // Three deliveries have been made, yet ten batteries are shown: the count follows from the
    // charge divided by the share, not from the number of calls.
    EXPECT_EQ(count.GetText(), "10/10");
}

}  // namespace
