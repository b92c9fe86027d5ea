// The shipped game scene and first level with the shipped wave table: after the tutorial, level 1's
// waves climb the level's walls and come over onto the platform, one after another, and the level
// is won once the last of them is beaten.

#include <gtest/gtest.h>

#include <set>

#include "enemies_fixture.h"
#include "tutorial/tutorial_manager.h"
#include "ui/win_dialog.h"

namespace {

/// The first level's rows of the wave table.
constexpr int LEVEL_ONE_WAVES = 5;

class ShippedLevelTest : public EnemiesTest {
protected:
    ShippedLevelTest() { config.scenesDir.clear(); }
};

TEST_F(ShippedLevelTest, LevelOnesWavesClimbTheWallsAndTheLastDeathWins) {
    LoadScene("Game");
    RunFrames(2);
    ASSERT_TRUE(Spawner::INSTANCE) << "the first level holds an enemy spawner";
    ASSERT_GE(spawner().Roads().size(), 2u);
    EXPECT_EQ(spawner().EnemyPool().size(), 20u) << "ten of each of the two kinds";
    ASSERT_NE(RoadById(1), nullptr);
    ASSERT_NE(RoadById(2), nullptr);
    GameManager::INSTANCE->StartGame();
    // Level 1 opens with the tutorial; its end brings the first wave a second later.
    Managers::TutorialManager* tutorial = Managers::TutorialManager::INSTANCE.Get();
    ASSERT_NE(tutorial, nullptr) << "the first level is the tutorial level";
    tutorial->SetTutorialStep(4);
    tutorial->FinishTutorial();
    RunSeconds(0.5);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 0) << "the waves wait out the second after the tutorial";
    RunSeconds(0.55);
    // Wave 1 of level 1: after 2 s a bot on road 1, 2 s later one on road 2, 2 s later one on road 1.
    RunSeconds(2.1);
    ASSERT_EQ(ActiveBots().size(), 1u);
    Bot* first = ActiveBots()[0];
    EXPECT_EQ(first->GetClimbingRoad(), RoadById(1));
    RunSeconds(4.1);
    ASSERT_EQ(ActiveBots().size(), 3u);
    std::set<LevelParts::Road*> roads;
    for (Bot* bot : ActiveBots())
        roads.insert(bot->GetClimbingRoad());
    EXPECT_EQ(roads, (std::set<LevelParts::Road*>{RoadById(1), RoadById(2)}));
    float y = first->GetTransform().Position().y;
    RunSeconds(1);
    EXPECT_GT(first->GetTransform().Position().y, y + 1) << "climbing the level's wall";
    ASSERT_TRUE(RunUntil([&] { return first->IsCanFollow(); }, 20)) << "over the top";
    Vector3 platform = first->GetTransform().Position();
    RunSeconds(1);
    EXPECT_NEAR(first->GetTransform().Position().y, platform.y, 0.2f) << "standing on the platform";

    for (Bot* bot : ActiveBots())
        bot->HealthSystem()->SetDamage(100);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 1);
    RunSeconds(4.2);
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), 2) << "the last death of wave 1 brought wave 2";
    // Every later wave is knocked off its wall as it comes; each clearance brings the next one, and
    // only beating the last wave wins.
    for (int wave = 2; wave < LEVEL_ONE_WAVES; ++wave) {
        EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished()) << "wave " << wave << " is out";
        ASSERT_TRUE(RunUntil(
            [&] {
                for (Bot* bot : ActiveBots())
                    if (!bot->IsDead())
                        bot->Death(bot->IsClimbed());
                return spawner().CountOfSpawnedWaves() == wave + 1;
            },
            30))
            << "wave " << wave << " beaten brings the next";
    }
    ASSERT_TRUE(RunUntil([&] { return spawner().CurrentWaveEnemiesCount() == 0; }, 20));
    RunFrames(2);
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished()) << "the last wave is out";
    for (Bot* bot : ActiveBots())
        if (!bot->IsDead())
            bot->Death(bot->IsClimbed());
    EXPECT_TRUE(WinDialog::INSTANCE->IsGameFinished());
    EXPECT_EQ(spawner().CountOfSpawnedWaves(), LEVEL_ONE_WAVES);
}

}  // namespace
