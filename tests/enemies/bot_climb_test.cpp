// A placed bot climbs its wall, jumps over the top at the climbing-finish zone and stands on the
// platform, on the real physics, animation and tweens.

#include <gtest/gtest.h>

#include "enemies_fixture.h"

namespace {

TEST_F(EnemiesTest, APlacedBotClimbsItsWallJumpsOverAndStandsOnThePlatform) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    Road* road = RoadById(1);
    EXPECT_EQ(road->EnemiesOnRoad(), 1);
    Transform& t = bot->GetTransform();
    Vector3 spawn = road->GetSpawnPoint()->Position();
    // At the foot of the road, one collider radius off the wall, lying against it head up.
    EXPECT_NEAR(t.Position().x, spawn.x, 0.01f);
    EXPECT_NEAR(t.Position().z, spawn.z + bot->GetColliderRadius(), 0.05f);
    // The bot lies along the wall, so its forward axis points up here; at the top it is turned
    // until its up axis does.
    EXPECT_LT(Math::Angle(t.Forward(), Math::UP), 1.0f);
    EXPECT_EQ(bot->GetStateMode(), BotSystem::StateMode::ClimbCrawl);
    // Trigger collider, no gravity and the Climb flag belong together while the bot is on the
    // wall. The landing has to reverse all three, as checked further down, or the bot would sink
    // through the platform or hang in the air.
    EXPECT_TRUE(bot->GetComponent<CapsuleCollider>()->IsTrigger());
    EXPECT_FALSE(bot->GetComponent<Rigidbody>()->UseGravity());
    EXPECT_TRUE(bot->GetComponent<Animator>()->GetBool("Climb"));

    float y0 = t.Position().y;
    RunSeconds(1);
    float y1 = t.Position().y;
    EXPECT_GT(y1, y0 + 0.5f) << "climbing, not falling";
    EXPECT_NEAR(t.Position().z, spawn.z + bot->GetColliderRadius(), 0.05f) << "straight up the wall";

    ASSERT_TRUE(RunUntil([&] { return bot->IsClimbed(); }, 15)) << "reached the climbing-finish zone";
    EXPECT_GT(t.Position().y, -3.0f);
    EXPECT_EQ(road->EnemiesOnRoad(), 0) << "climbing over leaves the road";
    EXPECT_EQ(bot->GetStateMode(), BotSystem::StateMode::ClimbOver);
    EXPECT_LT(Math::Angle(t.Up(), Math::UP), 1.0f) << "upright for the jump";
    EXPECT_FALSE(bot->IsCanFollow());

    // One clip plays at the top, so the jump and its follow-up take one second.
    RunSeconds(0.9);
    EXPECT_FALSE(bot->IsCanFollow());
    // 0.9 + 0.3 = 1.2 s, so the two checks bracket the one-second mark at which the bot becomes
    // able to follow.
    RunSeconds(0.3);
    EXPECT_TRUE(bot->IsCanFollow());
    EXPECT_EQ(bot->GetStateMode(), BotSystem::StateMode::NonClimb);
    Vector3 landing = road->GetClimbOverPoint()->Position();
    EXPECT_LT(Math::Distance(t.Position(), landing), 0.3f);
    EXPECT_FALSE(bot->GetComponent<CapsuleCollider>()->IsTrigger());
    EXPECT_TRUE(bot->GetComponent<Rigidbody>()->UseGravity());
    EXPECT_FALSE(bot->GetComponent<Animator>()->GetBool("Climb"));

    // Time for gravity and the now solid capsule to act: a bot that landed without either would
    // not settle at height 0.
    RunSeconds(2);
    EXPECT_NEAR(t.Position().y, 0.0f, 0.1f) << "stands on the platform";
    EXPECT_LT(t.Position().z, 5.5f);
    EXPECT_FALSE(bot->IsDead());
}

TEST_F(EnemiesTest, ANewBotClimbsAtItsStartSpeedForItsStartPhase) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 2);
    ASSERT_NE(bot, nullptr);
    // The shipped normal bot: 1.6 units a second, half of it for the first 1.5 s.
    EXPECT_FLOAT_EQ(bot->CurrentClimbSpeed(), 0.8f);
    float y0 = bot->GetTransform().Position().y;
    RunSeconds(1);
    EXPECT_NEAR(bot->GetTransform().Position().y - y0, 0.8f, 0.1f);
    // 1 + 0.6 = 1.6 s since placement, just past the 1.5 s start phase.
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(bot->CurrentClimbSpeed(), 1.6f);
    // A new start height keeps the slow phase out of the second measurement: 0.8 units in the
    // first second, 1.6 in this one.
    float y1 = bot->GetTransform().Position().y;
    RunSeconds(1);
    EXPECT_NEAR(bot->GetTransform().Position().y - y1, 1.6f, 0.1f);
}

TEST_F(EnemiesTest, TheFinishZoneSendsABotOverOnceAndNeverADeadOne) {
    LoadWalls();
    Collider* finish = Named("FinishNorth")->GetComponent<Collider>();
    Bot* bot = PlaceBot(1, 1);
    Bot* other = PlaceBot(2, 2);
    ASSERT_TRUE(bot && other);
    // The zone contact is called directly, so the test can repeat it without waiting for the
    // climb. A second decrease would take the road's count below zero, because it held just this
    // one bot.
    bot->OnTriggerEnter(*finish);
    bot->OnTriggerEnter(*finish);
    EXPECT_EQ(RoadById(1)->EnemiesOnRoad(), 0) << "one climb-over, one decrease";
    // Being knocked off has already taken the bot off road 2. Its body may still touch the zone
    // afterwards, which must neither mark it as climbed nor lower the count again.
    other->Death(false);
    EXPECT_EQ(RoadById(2)->EnemiesOnRoad(), 0);
    other->OnTriggerEnter(*finish);
    EXPECT_FALSE(other->IsClimbed());
    EXPECT_EQ(RoadById(2)->EnemiesOnRoad(), 0);
}

TEST_F(EnemiesTest, TheAimLineMarkShowsOnTheWholeSkinAndClearsAtTheLanding) {
    LoadWalls();
    Bot* bot = PlaceBot(2, 1);
    ASSERT_NE(bot, nullptr);
    MeshRenderer* torso =
        bot->GetTransform().Find("Body/Torso")->GetGameObject().GetComponent<MeshRenderer>();
    MeshRenderer* leg =
        bot->GetTransform().Find("Body/LegL/Leg")->GetGameObject().GetComponent<MeshRenderer>();
    // The mark swaps the shared material, so comparing pointers is enough to tell marked from
    // unmarked. Holding both originals here lets the end of the test check that the very same skin
    // came back.
    const std::shared_ptr<Material> skin = torso->SharedMaterial();
    const std::shared_ptr<Material> trousers = leg->SharedMaterial();
    bot->SetHitState(true);
    EXPECT_NE(torso->SharedMaterial(), skin);
    EXPECT_EQ(bot->GetTransform()
                  .Find("Body/Head/Skull")
                  ->GetGameObject()
                  .GetComponent<MeshRenderer>()
                  ->SharedMaterial(),
              torso->SharedMaterial());
    EXPECT_EQ(leg->SharedMaterial(), trousers) << "only the skin shows the mark";
    // Nobody calls SetHitState(false): the climb-over itself has to clear the mark, or the bot
    // would walk the platform still marked.
    ASSERT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
    EXPECT_EQ(torso->SharedMaterial(), skin);
}

}  // namespace
