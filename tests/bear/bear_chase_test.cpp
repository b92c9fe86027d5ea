// The woken bear's chase on the shipped bot and bear templates: once its following is on it walks
// after the nearest bot over the wall, stops beside it, and its strike lands through its movement.

#include "../enemies/enemies_fixture.h"
#include "bear/bear_animation_controller.h"
#include "bear/bear_movement.h"
#include "combat/bear_attack.h"
#include "heap_counter.h"
#include "platform/animation.h"
#include "platform/navigation.h"

namespace {

class BearChaseTest : public EnemiesTest {
protected:
    GameObject* PlaceBear(const Vector3& position) {
        GameObject* bear = Copy("Bear");
        bear->GetTransform().SetPosition(position);
        return bear;
    }
};

TEST_F(BearChaseTest, FollowsTheNearestClimbedBotStopsBesideItAndStrikesThroughItsMovement) {
    LoadWalls();
    GameObject* bear = PlaceBear({-2, 0, -3});
    auto& movement = *bear->GetComponent<BearMovement>();
    auto& agent = *bear->GetComponent<NavMeshAgent>();
    Animator& animator = *bear->GetComponent<Animator>();
    animator.SetEnabled(true);
    RunFrames(2);
    EXPECT_FALSE(agent.IsEnabled()) << "asleep, the bear does not walk";
    EXPECT_FLOAT_EQ(agent.Speed(), 2.4f) << "the movement's speed";

    movement.TurnOnFollowing();
    RunFrames(2);
    EXPECT_TRUE(agent.IsEnabled());
    EXPECT_FLOAT_EQ(animator.GetFloat("Move"), 0) << "no bot over the wall: it stands";

    Bot* bot = PlaceBot(1, 1);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(RunUntil([&] { return bot->IsClimbed(); }, 20));
    RunFrames(2);
    EXPECT_FLOAT_EQ(animator.GetFloat("Move"), 1) << "it runs after the bot";
    Vector3 start = bear->GetTransform().Position();
    ASSERT_TRUE(RunUntil([&] { return animator.GetFloat("Move") == 0; }, 10)) << "and stops beside it";
    float apart = Math::Distance(bear->GetTransform().Position(), bot->GetTransform().Position());
    EXPECT_LE(apart, agent.StoppingDistance() + 0.3f);
    EXPECT_GT(Math::Distance(bear->GetTransform().Position(), start), 1.0f);

    BearAttack& paw = *bear->GetComponentInChildren<BearAttack>();
    paw.AttackWithParameters();
    ASSERT_EQ(paw.BotsToAttack().size(), 1u) << "the bot beside the bear is in its reach and in front";
    movement.Attack();
    EXPECT_TRUE(bot->IsDead()) << "the bear's blow";
    EXPECT_TRUE(paw.BotsToAttack().empty());
}

TEST_F(BearChaseTest, ChasingAndStrikingAllocatesNothingOnceItRuns) {
    if (!HeapCounter::Enabled())
        GTEST_SKIP() << "allocations are not counted under the sanitizers";
    LoadWalls();
    GameObject* bear = PlaceBear({-2, 0, -3});
    auto& movement = *bear->GetComponent<BearMovement>();
    bear->GetComponent<Animator>()->SetEnabled(true);
    GameManager::INSTANCE->StartGame();
    RunFrames(2);
    movement.TurnOnFollowing();
    Bot* bot = PlaceBot(2, 1);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
    // Strikes that do no harm keep the bot (and the level) going while the frames are counted.
    BearAttack& paw = *bear->GetComponentInChildren<BearAttack>();
    *static_cast<float*>(paw.GetType().FindField("_damage")->access(&paw)) = 0;
    RunSeconds(3);  // the chase, the first checks and strikes warm up

    HeapCounter::Reset();
    RunSeconds(3);
    EXPECT_EQ(HeapCounter::Count(), 0u);
    EXPECT_FALSE(paw.BotsToAttack().empty()) << "the measured frames saw the bear at the bot";
}

}  // namespace
