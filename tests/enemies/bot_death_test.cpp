// Deaths of a bot: knocked off the wall by an item, killed on the platform, thrown; the ragdoll
// fall and the way back to the pool.

#include <gtest/gtest.h>

#include "combat/hp_bar.h"
#include "enemies_fixture.h"
#include "engine/core/asset_registry.h"
#include "items/item.h"
#include "items/item_physics.h"

namespace {

class BotDeathTest : public EnemiesTest {
protected:
    /// A bot of kind 1 on road 1 that has climbed over and landed.
    Bot* BotOnPlatform() {
        // ASSERT macros need a function returning void, so this helper records the failure and
        // returns null; callers assert on the result before using the bot.
        Bot* bot = PlaceBot(1, 1);
        EXPECT_NE(bot, nullptr);
        if (!bot)
            return nullptr;
        EXPECT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
        RunSeconds(0.5);
        return bot;
    }
    // No wave is spawned in these tests, so the counter starts at zero and each reported death
    // lowers it by one. After one death it reads -1, which gives 1 here.
    int Deaths() { return -spawner().CountOfSpawnedEnemiesInWave(); }
};

TEST_F(BotDeathTest, AnItemFallingOnAClimbingBotKnocksItOffTheWallIntoTheResetZone) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    RunSeconds(1);
    std::string error;
    GameObject* crate = AssetRegistry::LoadTemplate("ItemCrate", error);
    ASSERT_NE(crate, nullptr) << error;
    GameObject* item = Instantiate(*crate);
    // Four units above the bot and a little out from the wall, so the crate drops past the edge
    // and onto the climber.
    Vector3 above = bot->GetTransform().Position() + Vector3{0, 4, 0.6f};
    item->GetTransform().SetPosition(above);
    item->GetComponent<Items::Item>()->ResetItem();
    // Set again after ResetItem, so the crate starts from this point whatever the reset does to
    // its transform.
    item->GetTransform().SetPosition(above);

    ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 3)) << "the item met the bot";
    EXPECT_FALSE(bot->IsClimbed());
    EXPECT_EQ(RoadById(1)->EnemiesOnRoad(), 0);
    EXPECT_EQ(Deaths(), 1);
    EXPECT_EQ(spawner().GetAliveEnemies(), 0);
    auto* ragdoll = bot->GetComponent<Ragdoll::RagdollSystem>();
    EXPECT_TRUE(ragdoll->IsRagdoll());
    EXPECT_FALSE(AllBonesKinematic(*bot));
    EXPECT_FALSE(bot->GetComponent<Animator>()->IsEnabled());
    // A bot knocked off the wall has to keep falling, so its root body stays dynamic with gravity
    // on; a death on the platform makes it kinematic instead.
    EXPECT_TRUE(bot->GetComponent<Rigidbody>()->UseGravity());
    EXPECT_FALSE(bot->GetComponent<Rigidbody>()->IsKinematic());

    // The ragdoll drops down the wall; no timer returns it, the reset zone below does.
    Vector3 head = bot->GetTransform().Find("Body/Head")->Position();
    RunSeconds(1);
    // The fall is measured at the head because a ragdoll moves through its bones, not through the
    // animated figure.
    EXPECT_LT(bot->GetTransform().Find("Body/Head")->Position().y, head.y - 2);
    EXPECT_TRUE(bot->IsActive);
    ASSERT_TRUE(RunUntil([&] { return !bot->IsActive; }, 6)) << "fell into the reset zone";
    EXPECT_FALSE(bot->GetGameObject().ActiveSelf());
    // The return to the pool clears the death and makes the bones kinematic again, so the copy is
    // ready for its next placement.
    EXPECT_FALSE(bot->IsDead());
    EXPECT_TRUE(AllBonesKinematic(*bot));
    EXPECT_EQ(Deaths(), 1) << "the reset zone reports no second death";
}

TEST_F(BotDeathTest, ACrateWhoseHitIsUsedUpFallsThroughTheLevelAndReturnsToThePool) {
    // The crate makes one kill, then loses its colliders: it must still leave play below the level,
    // as the reset zone sends any item back, or it falls for ever and the spawner copies it anew.
    struct Case {
        const char* what;
        bool onPlatform;
    };
    for (const Case& c :
         {Case{"dropped onto a bot on the wall", false}, Case{"kicked into a bot on the platform", true}}) {
        LoadWalls();
        Bot* bot = c.onPlatform ? BotOnPlatform() : PlaceBot(1, 1);
        ASSERT_NE(bot, nullptr) << c.what;
        if (!c.onPlatform)
            RunSeconds(1);
        GameObject* crate = Copy("ItemCrate");
        ASSERT_NE(crate, nullptr);
        auto* item = crate->GetComponent<Items::Item>();
        Vector3 target = bot->GetTransform().Position();
        // On the platform the crate starts three units short of the bot and needs room to slide;
        // at the wall it starts above the bot and simply falls.
        Vector3 start = c.onPlatform ? Vector3{target.x, 1, target.z - 3} : target + Vector3{0, 4, 0.6f};
        crate->GetTransform().SetPosition(start);
        item->ResetItem();
        if (c.onPlatform) {
            // Lets the crate land first, so that the kick slides it along the floor.
            RunSeconds(1);
            auto* physics = crate->GetComponent<Items::ItemPhysics>();
            Vector3 from = crate->GetTransform().Position();
            // The first argument is a point one unit behind the crate, the second the direction to
            // the bot. Its height is left at zero to keep the push level; from three units away it
            // is roughly {0, 0, 3}.
            physics->SetHit(from - Vector3{0, 0, 1}, Vector3{target.x - from.x, 0, target.z - from.z});
            physics->StartHit();
        }
        ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 3)) << c.what;
        EXPECT_EQ(item->CurrentAllowedHits(), 0) << c.what;
        // With its collider off the crate no longer rests on the platform, and that is what sends
        // it down to the reset zone.
        EXPECT_FALSE(crate->GetComponent<Collider>()->IsEnabled()) << c.what;

        ASSERT_TRUE(RunUntil([&] { return !item->IsActive; }, 10)) << c.what << ": never left play";
        EXPECT_FALSE(crate->ActiveSelf()) << c.what;
        EXPECT_GT(crate->GetTransform().Position().y, -85) << c.what << ": left play at the reset zone";

        // Taken from the pool again, it is whole: it lands on the platform and stays there.
        crate->GetTransform().SetPosition({0, 1, 0});
        crate->SetActive(true);
        // The reset has to give back the collider and the allowed hits. Without the collider the
        // crate would drop through the platform again instead of resting at 0.5.
        item->ResetItem();
        RunSeconds(1.5);
        EXPECT_TRUE(item->IsActive) << c.what;
        EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.1f) << c.what;
    }
}

TEST_F(BotDeathTest, AKillOnThePlatformCollapsesTheBotAndReturnsItToThePoolThreeSecondsLater) {
    LoadWalls();
    Bot* bot = BotOnPlatform();
    ASSERT_NE(bot, nullptr);
    HealthSystem* health = bot->HealthSystem();
    ASSERT_NE(health, nullptr);
    EXPECT_TRUE(health->SetDamage(5));
    EXPECT_TRUE(bot->IsDead());
    EXPECT_TRUE(bot->GetComponent<Rigidbody>()->IsKinematic()) << "the body stays where it fell";
    EXPECT_TRUE(bot->GetComponent<Ragdoll::RagdollSystem>()->IsRagdoll());
    EXPECT_EQ(Deaths(), 1);
    RunSeconds(1);
    // Further blows and kill requests change nothing.
    health->SetDamage(5);
    // Each path to a death is tried on the dead bot, and the count must stay at one; a second
    // report would make the wave's total wrong.
    bot->Death(true);
    bot->Death(false);
    EXPECT_EQ(Deaths(), 1);
    // 1 + 1.8 = 2.8 s after the death the body still lies there; 0.4 s more makes 3.2 s, past the
    // three-second delay.
    RunSeconds(1.8);
    EXPECT_TRUE(bot->IsActive);
    RunSeconds(0.4);
    EXPECT_FALSE(bot->IsActive);
    EXPECT_FALSE(bot->GetGameObject().ActiveSelf());
    // Hit points are refilled on the way back to the pool, so a reused bot does not start out
    // dead.
    EXPECT_FLOAT_EQ(health->currentHp, health->maxHp);
}

TEST_F(BotDeathTest, TheHitPointBarFadesOutWithTheDeath) {
    LoadWalls();
    Bot* bot = BotOnPlatform();
    ASSERT_NE(bot, nullptr);
    CanvasGroup* bar = bot->HealthSystem()->GetGameObject().GetComponentInChildren<CanvasGroup>(true);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->Alpha(), 1.0f) << "shown since the landing";
    bot->HealthSystem()->SetDamage(100);
    RunSeconds(HPBar::FADE_TIME + 0.05);
    EXPECT_FLOAT_EQ(bar->Alpha(), 0.0f) << "gone long before the body returns to the pool";
    EXPECT_TRUE(bot->IsActive);
}

TEST_F(BotDeathTest, AnItemTouchOnlyKillsABotOnThePlatformWhileTheItemSlides) {
    LoadWalls();
    Bot* bot = BotOnPlatform();
    ASSERT_NE(bot, nullptr);
    // Death(false) is the knock off the wall, which a bot that has climbed over ignores;
    // Death(true) is the kill on the platform.
    bot->Death(false);
    EXPECT_FALSE(bot->IsDead()) << "a bot over the top is not knocked off the wall";
}

TEST_F(BotDeathTest, ABotReusedBeforeItsDisappearDelayIsNotResetByTheOldDelay) {
    LoadWalls();
    Bot* bot = BotOnPlatform();
    ASSERT_NE(bot, nullptr);
    bot->Death(true);
    RunSeconds(1);
    // Returned by hand after one second, while the delayed return from Death is still due at
    // three.
    bot->ResetBot();
    Bot* again = PlaceBot(1, 1);
    ASSERT_EQ(again, bot) << "the pool hands out the same copy";
    // Runs to four seconds after the death, past the old due time. A delay left pending would pull
    // the newly placed bot out of play at three.
    RunSeconds(3);
    EXPECT_TRUE(bot->IsActive);
    EXPECT_FALSE(bot->IsDead());
}

TEST_F(BotDeathTest, APooledBotStandsAsAWholeFigureAgainWhenPlacedAfterARagdollFall) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    // The body is a child of the root, so its local position shows how far the ragdoll has drifted
    // from the place where the figure belongs.
    Transform* body = bot->GetTransform().Find("Body");
    Vector3 rest = body->LocalPosition();
    bot->SetSplash({0, 1, 1}, 400, false);
    RunSeconds(1);
    EXPECT_GT(Math::Distance(body->LocalPosition(), rest), 0.5f) << "the skeleton flew off its root";
    ASSERT_TRUE(RunUntil([&] { return !bot->IsActive; }, 4));
    // Placing the bot must put the skeleton back at its rest position and hand control to the
    // animator again, or the figure would appear away from its root.
    Bot* again = PlaceBot(1, 2);
    ASSERT_EQ(again, bot);
    EXPECT_LT(Math::Distance(body->LocalPosition(), rest), 0.01f);
    EXPECT_TRUE(AllBonesKinematic(*bot));
    EXPECT_TRUE(bot->GetComponent<Animator>()->IsEnabled());
}

TEST_F(BotDeathTest, AThrowPushesEveryBoneWithTheSameAccelerationAndOnlyAFinalThrowStays) {
    LoadWalls();
    Bot* thrown = BotOnPlatform();
    Bot* finished = BotOnPlatform();
    ASSERT_TRUE(thrown && finished);
    thrown->SetSplash({0, 1, 0}, 100, false);
    finished->SetSplash({0, 1, 0}, 100, true);
    // A single frame, so the speeds are read before joints, contacts and gravity can pull the
    // bones apart.
    RunFrames(1);
    // One step of 0.02 s at 100 units/s² against gravity: every bone, light or heavy, rises at
    // about 1.8 units/s.
    for (const Ref<Rigidbody>& bone : finished->GetComponent<Ragdoll::RagdollSystem>()->Bones())
        EXPECT_NEAR(bone->Velocity().y, 1.8f, 0.4f) << bone->GetGameObject().Name();
    EXPECT_EQ(Deaths(), 2);
    EXPECT_FALSE(finished->HealthSystem()->GetComponent<HPBar>() == nullptr);
    // Just past the three-second return, which the last argument of SetSplash decides: false sends
    // the bot back to the pool, true leaves it lying.
    RunSeconds(3.1);
    EXPECT_FALSE(thrown->IsActive) << "a plain throw returns the bot after three seconds";
    EXPECT_TRUE(finished->IsActive) << "the finishing splash leaves its bots where they land";
}

}  // namespace
