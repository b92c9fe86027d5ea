// Over the wall, a bot walks to the character on the nav mesh and hits it; items kill bots by
// their own collider or a ragdoll bone, and the aim line marks the bots on the wall.

#include <gtest/gtest.h>

#include "enemies/bot_attack.h"
#include "enemies/bot_follower.h"
#include "enemies_fixture.h"
#include "engine/core/asset_registry.h"
#include "flow/constants.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/effects.h"
#include "player/player_interaction_controller.h"
#include "player/player_movement.h"

namespace {

class PursuitTest : public EnemiesTest {
protected:
    /// The shipped character, standing on the platform; its hit points, which the bots damage.
    HealthSystem* MakeCharacter(const Vector3& position) {
        GameObject* hero = Copy("Player");
        hero->GetTransform().SetPosition(position);
        return hero->GetComponent<PlayerInteractionController>()->HealthSystem();
    }
    Bot* BotOverTheWall(int kind, int road) {
        Bot* bot = PlaceBot(kind, road);
        EXPECT_NE(bot, nullptr);
        if (bot) {
            EXPECT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
        }
        return bot;
    }
    Items::Item* SpawnItem(const char* name, const Vector3& position) {
        std::string error;
        GameObject* source = AssetRegistry::LoadTemplate(name, error);
        EXPECT_NE(source, nullptr) << error;
        GameObject* copy = Instantiate(*source);
        copy->GetTransform().SetPosition(position);
        auto* item = copy->GetComponent<Items::Item>();
        item->ResetItem();
        copy->GetTransform().SetPosition(position);
        return item;
    }
};

TEST_F(PursuitTest, ABotOverTheWallWalksToTheCharacterStopsCloseAndHitsIt) {
    LoadWalls();
    HealthSystem* hero = MakeCharacter({-2, 0.5f, -2});
    GameManager::INSTANCE->StartGame();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    // Tough enough to outlast the character's own blows while it walks up and strikes.
    bot->HealthSystem()->maxHp = 1000;
    bot->HealthSystem()->ResetHealthSystem();
    auto* agent = bot->GetComponent<NavMeshAgent>();
    auto* animator = bot->GetComponent<Animator>();
    RunSeconds(2);
    EXPECT_FALSE(agent->IsEnabled()) << "no pursuit while climbing";
    EXPECT_FLOAT_EQ(animator->GetFloat("Move"), 0);
    ASSERT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
    RunSeconds(0.5);
    EXPECT_TRUE(agent->IsEnabled());
    EXPECT_FLOAT_EQ(animator->GetFloat("Move"), 1) << "runs toward the character";
    auto* follower = bot->GetComponent<BotSystem::BotFollower>();
    float followSpeed = *static_cast<float*>(follower->GetType().FindField("_followSpeed")->access(follower));
    EXPECT_FLOAT_EQ(agent->Speed(), followSpeed);
    agent->SetSpeed(followSpeed * 0.25f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(agent->Speed(), followSpeed) << "a speed set from elsewhere gives way to its own";
    Vector3 target = hero->GetTransform().Parent()->Position();
    float full = hero->currentHp;
    ASSERT_TRUE(RunUntil([&] { return Math::Distance(bot->GetTransform().Position(), target) < 1.6f; }, 15))
        << "walked across the platform";
    ASSERT_TRUE(RunUntil([&] { return animator->GetFloat("Move") == 0; }, 5))
        << "stands close to the character";
    ASSERT_TRUE(RunUntil([&] { return hero->currentHp < full; }, 6)) << "the strike of its attack";
    BotSystem::BotAttack* blow = bot->GetComponentInChildren<BotSystem::BotAttack>(true);
    ASSERT_NE(blow, nullptr);
    float damage = *static_cast<float*>(blow->GetType().FindField("_damage")->access(blow));
    EXPECT_FLOAT_EQ(hero->currentHp, full - damage) << "one blow of the normal bot, as configured";

    // When the run ends, every following bot stops on the next frame.
    GameManager::INSTANCE->EndGame();
    RunFrames(1);
    EXPECT_FALSE(agent->HasPath());
    EXPECT_FLOAT_EQ(animator->GetFloat("Move"), 0);
}

TEST_F(PursuitTest, ASlidingItemKillsABotOnThePlatformAndALyingOneDoesNot) {
    LoadWalls();
    Bot* bot = BotOverTheWall(1, 1);
    ASSERT_NE(bot, nullptr);
    RunSeconds(1);
    Vector3 at = bot->GetTransform().Position();
    // Dropped beside it, not kicked: a bot over the wall is not killed by a touch.
    Items::Item* resting = SpawnItem("ItemCrate", at + Vector3{0, 2.5f, 0});
    RunSeconds(1.5);
    EXPECT_FALSE(bot->IsDead());
    resting->GetGameObject().SetActive(false);
    // Kicked toward it along the platform: it dies where it stands.
    Items::Item* kicked = SpawnItem("ItemCrate", at + Vector3{0, 0.6f, -3});
    RunSeconds(0.6);
    auto* physics = kicked->GetComponent<Items::ItemPhysics>();
    physics->SetHit(kicked->GetTransform().Position() + Vector3{0, 0, -1}, {0, 0, 1});
    physics->StartHit();
    ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 3));
    EXPECT_TRUE(bot->GetComponent<Rigidbody>()->IsKinematic()) << "a floor death";
    EXPECT_FALSE(physics->IsHitted()) << "the kill ends the slide";
}

TEST_F(PursuitTest, AnItemMeetingOnlyARagdollBoneKillsItsBot) {
    LoadWalls();
    Bot* bot = PlaceBot(2, 2);
    ASSERT_NE(bot, nullptr);
    RunSeconds(1);
    // The bot's own collider is switched off, so only the bones are there to meet.
    bot->GetComponent<CapsuleCollider>()->SetEnabled(false);
    Vector3 arm = bot->GetTransform().Find("Body/ArmL")->Position();
    SpawnItem("ItemCrate", arm + Vector3{0, 3, 0});
    ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 3));
    EXPECT_FALSE(bot->IsClimbed());
}

TEST_F(PursuitTest, TheAimLineMarksTheBotsOnTheWallAlongItAndUnmarksThemWhenItTurns) {
    LoadWalls();
    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    MeshRenderer* torso =
        bot->GetTransform().Find("Body/Torso")->GetGameObject().GetComponent<MeshRenderer>();
    const std::shared_ptr<Material> skin = torso->SharedMaterial();
    Vector3 lane = RoadById(1)->GetTransform().Position();
    Items::Item* item = SpawnItem("ItemCrate", {lane.x, 0.6f, 2});
    RunSeconds(0.8);
    // A sweep tall enough to reach down the wall, as a level with tall walls configures it.
    Component* caster = item->GetComponentInChildren<Items::LineCaster>();
    *static_cast<Vector3*>(caster->GetType().FindField("_castHitSize")->access(caster)) = {0.5f, 15, 0.5f};
    auto* physics = item->GetComponent<Items::ItemPhysics>();
    physics->Grab(NewObject("Holder")->GetTransform());
    physics->DrawLine({0, 0, 1});
    RunFrames(2);
    auto* line = item->GetComponentInChildren<LineRenderer>();
    ASSERT_GE(line->PositionCount(), 2) << "the line reaches the edge";
    EXPECT_NE(torso->SharedMaterial(), skin) << "marked while the line points down its wall";
    physics->DrawLine({1, 0, 0});
    RunFrames(2);
    EXPECT_EQ(torso->SharedMaterial(), skin);
}

}  // namespace
