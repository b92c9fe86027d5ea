// The woken bear's finishing jump on the first level: the jump to the marked point, the landing
// that makes the character let go, the splash a tenth of a second later that throws items and
// living bots away, and the win three seconds after it unless the level was lost.

#include "bear_level_fixture.h"
#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "enemies/ragdoll_system.h"
#include "engine/core/log_capture.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "platform/effects.h"
#include "player/player_interaction_controller.h"

namespace {

using BotSystem::BotInteractionController;

class BearFinisherTest : public BearLevelTest {
protected:
    Transform& JumpPoint() {
        return GameObject::FindWithTag(Constants::Tags::JUMP_BEAR_POINT)->GetTransform();
    }
    BearFinisher& Finisher() { return *bear->GetComponent<BearFinisher>(); }
    ParticleEffect& SplashEffect() {
        return *bear->GetTransform().Find("Splash")->GetGameObject().GetComponent<ParticleEffect>();
    }

    /// A bot of the shipped kind standing on the platform, held where it is put (its climbing step
    /// off, its own body kinematic); its ragdoll bones are what the splash throws.
    BotInteractionController* StandingBot(float x, float z) {
        GameObject* object = Copy("Bot", &level->GetTransform());
        object->GetTransform().SetPosition(OnPlatform(x, z));
        auto* bot = object->GetComponent<BotInteractionController>();
        bot->SetEnabled(false);
        object->GetComponent<Rigidbody>()->SetIsKinematic(true);
        return bot;
    }
    Items::Item* LyingItem(const char* name, float x, float z) {
        GameObject* object = Copy(name, &level->GetTransform());
        object->GetTransform().SetPosition(OnPlatform(x, z) + Vector3(0, 0.6f, 0));
        auto* item = object->GetComponent<Items::Item>();
        item->ResetItem();
        return item;
    }
    /// Wakes the bear and runs until the splash; false if it never came.
    bool WakeAndSplash() {
        Charge().ActivateBear(true);
        return RunUntil([&] { return SplashEffect().IsPlaying(); }, 6);
    }
    static float Horizontal(const Vector3& v) { return Math::Length(Vector3(v.x, 0, v.z)); }

    /// Puts the character `share` of the way from the bear to its mark, wakes the bear, and checks
    /// that the jump and the landing leave the character where it stood.
    void ExpectNotShovedByTheJumpAt(float share) {
        GameManager::INSTANCE->StartGame();
        Transform& hero = Movement().GetTransform();
        Vector3 at = Math::Lerp(bear->GetTransform().Position(), JumpPoint().Position(), share);
        hero.SetPosition({at.x, OnPlatform(0, 0).y + 0.5f, at.z});
        RunFrames(2);
        Vector3 stand = hero.Position();
        Charge().ActivateBear(true);
        ASSERT_TRUE(RunUntil([&] { return Finisher().IsJumped(); }, 2));
        ASSERT_TRUE(RunUntil([&] { return !Finisher().IsJumped(); }, 3)) << "landed";
        RunSeconds(0.5);
        EXPECT_LT(Horizontal(hero.Position() - stand), 0.05f) << "not shoved across the platform";
    }
};

TEST_F(BearFinisherTest, TheWokenBearJumpsToTheMarkAndLandsAtItsOwnHeight) {
    float restHeight = bear->GetTransform().Position().y;
    Charge().ActivateBear(true);
    ASSERT_TRUE(RunUntil([&] { return Finisher().IsJumped(); }, 2))
        << "the wake-up animation starts the jump";
    RunFrames(1);
    EXPECT_FALSE(BearAnimator().IsTriggerSet(Constants::Animations::FINISH_JUMP));
    RunSeconds(0.15);
    EXPECT_EQ(BearAnimator().CurrentStateName(), "FinishJump")
        << "the landing clip follows the take-off at once";
    ASSERT_TRUE(RunUntil([&] { return !Finisher().IsJumped(); }, 3)) << "the landing on the platform is felt";
    Vector3 at = bear->GetTransform().Position();
    Vector3 mark = JumpPoint().Position();
    EXPECT_NEAR(at.x, mark.x, 0.05f);
    EXPECT_NEAR(at.z, mark.z, 0.05f);
    EXPECT_NEAR(at.y, restHeight, 0.05f);
    EXPECT_NEAR(bear->GetTransform().EulerAngles().x, 0, 0.01f) << "upright";
}

TEST_F(BearFinisherTest, TheLandingMakesTheCharacterLetGoAndTheSplashThrowsItemsAndLivingBots) {
    Items::Item* held = LyingItem("ItemCrate", -2, -2);
    Items::Item* far = LyingItem("ItemBarrel", -3.5f, 3);
    BotInteractionController* bot = StandingBot(-3, -1);
    BotInteractionController* dead = StandingBot(2.5f, -3.5f);
    RunSeconds(1.5);
    ASSERT_TRUE(held->GetComponent<Items::ItemPhysics>()->IsFirstFloorColided());
    dead->Death(true);
    ASSERT_TRUE(dead->IsDead());

    Charge().ActivateBear(true);
    ASSERT_TRUE(RunUntil([&] { return Finisher().IsJumped(); }, 2));
    // The character takes the crate during the jump.
    Transform& hero = Movement().GetTransform();
    Collision contact;
    contact.gameObject = &held->GetGameObject();
    contact.collider = held->GetGameObject().GetComponent<Collider>();
    contact.contactCount = 1;
    hero.SetPosition(held->GetTransform().Position() + Vector3(0, 0, -0.9f));
    contact.contacts[0].point = held->GetTransform().Position() + Vector3(0, 0, -0.5f);
    Movement().OnCollisionEnter(contact);
    ASSERT_TRUE(Movement().IsGrabbing());

    ASSERT_TRUE(RunUntil([&] { return !Finisher().IsJumped(); }, 3));
    EXPECT_FALSE(Movement().IsGrabbing()) << "the landing lets go of the item";
    hero.SetPosition(OnPlatform(3.5f, -3.5f) + Vector3(0, 0.5f, 0));  // and steps away from it
    EXPECT_FALSE(SplashEffect().IsPlaying());
    double landed = Time::GameTime();
    ASSERT_TRUE(RunUntil([&] { return SplashEffect().IsPlaying(); }, 1));
    EXPECT_NEAR(Time::GameTime() - landed, 0.1, 1.5 / 60.0) << "the splash follows the landing by a tenth";
    Vector3 origin = bear->GetTransform().Position();
    Vector3 bone = bot->GetComponent<Ragdoll::RagdollSystem>()->Bones().front()->GetTransform().Position();
    RunFrames(3);

    EXPECT_TRUE(bot->IsDead()) << "a living bot is thrown to its death";
    Vector3 away = bone - origin;
    Vector3 thrown = bot->GetComponent<Ragdoll::RagdollSystem>()->Bones().front()->Velocity();
    EXPECT_GT(Math::Dot(Vector3(thrown.x, 0, thrown.z), Vector3(away.x, 0, away.z)), 0)
        << "away from the bear";
    EXPECT_GT(thrown.y, 0.5f) << "and upward";
    Vector3 lying = dead->GetComponent<Ragdoll::RagdollSystem>()->Bones().front()->Velocity();
    EXPECT_LT(Math::Length(lying), 0.3f) << "a bot dead before the splash is not thrown";

    for (Items::Item* item : {held, far}) {
        Rigidbody* rb = item->GetComponent<Items::ItemPhysics>()->Rb();
        ASSERT_NE(rb, nullptr) << item->GetGameObject().Name();
        Vector3 v = rb->Velocity();
        Vector3 out = item->GetTransform().Position() - origin;
        EXPECT_GT(Math::Dot(Vector3(v.x, 0, v.z), Vector3(out.x, 0, out.z)), 0)
            << item->GetGameObject().Name();
        EXPECT_GT(v.y, 0) << "thrown upward as well";
    }
}

TEST_F(BearFinisherTest, AnItemFiveUnitsOutAtTheBearsHeightFliesOffAtFortyFiveDegrees) {
    Charge().ActivateBear(true);
    ASSERT_TRUE(RunUntil([&] { return Finisher().IsJumped(); }, 2));
    ASSERT_TRUE(RunUntil([&] { return !Finisher().IsJumped(); }, 3));
    Vector3 origin = bear->GetTransform().Position();
    Items::Item* item = LyingItem("ItemCrate", 0, 0);
    item->GetTransform().SetPosition(origin + Vector3(-5, 0, 0));
    auto* body = item->GetComponent<Items::ItemPhysics>()->Rb();
    body->SetUseGravity(false);
    body->SetVelocity(Math::ZERO);
    ASSERT_TRUE(RunUntil([&] { return SplashEffect().IsPlaying(); }, 1));
    ASSERT_TRUE(RunUntil([&] { return Math::Length(body->Velocity()) > 1; }, 0.1));
    Vector3 v = body->Velocity();
    // One step of a force of 500 × the mass changes the speed by 500 × the step along the push.
    EXPECT_NEAR(Math::Angle(v, Vector3(-1, 1, 0)), 0, 3.0f);
    EXPECT_NEAR(Math::Length(v), 500 * 0.02f, 0.5f);
}

TEST_F(BearFinisherTest, TheLevelIsWonThreeSecondsAfterTheSplash) {
    GameManager::INSTANCE->StartGame();
    ASSERT_TRUE(WakeAndSplash());
    RunSeconds(2.9);
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished());
    RunSeconds(0.15);
    EXPECT_TRUE(WinDialog::INSTANCE->IsGameFinished());
    EXPECT_FALSE(GameManager::INSTANCE->IsGameRunning());
}

TEST_F(BearFinisherTest, TheSplashsKillsLeaveTheWinToTheFinisherThreeSecondsLater) {
    // The last wave's bot is still climbing when the bear wakes; the splash throws it.
    Managers::EnemySpawner::ParseTable("1 0 1 1 0");
    auto* spawner = Managers::EnemySpawner::INSTANCE.Get();
    ASSERT_NE(spawner, nullptr);
    GameManager::INSTANCE->StartGame();
    spawner->SpawnWave();
    RunSeconds(0.1);
    ASSERT_EQ(spawner->GetAliveEnemies(), 1);
    ASSERT_TRUE(WakeAndSplash());
    RunFrames(1);
    EXPECT_EQ(spawner->GetAliveEnemies(), 0) << "thrown by the splash";
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished()) << "the splash itself wins nothing";
    RunSeconds(2.85);
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished());
    RunSeconds(0.2);
    EXPECT_TRUE(WinDialog::INSTANCE->IsGameFinished());
}

TEST_F(BearFinisherTest, TheJumpingBearLeavesACharacterInItsWayWhereItStands) {
    // Halfway along the jump, under the bear's hop, and on the mark, where the bear lands on it.
    ExpectNotShovedByTheJumpAt(0.5f);
}

TEST_F(BearFinisherTest, TheBearLandingOnTheCharacterLeavesItWhereItStands) {
    ExpectNotShovedByTheJumpAt(1.0f);
}

TEST_F(BearFinisherTest, ADeathAfterTheSplashLeavesTheLevelLost) {
    GameManager::INSTANCE->StartGame();
    ASSERT_TRUE(WakeAndSplash());
    RunSeconds(2);
    HealthSystem* hero = GameObject::FindWithTag(Constants::Tags::PLAYER)
                             ->GetComponent<PlayerInteractionController>()
                             ->HealthSystem();
    hero->SetDamage(1000);
    ASSERT_TRUE(LoseDialog::INSTANCE->IsGameLosted());
    RunSeconds(2);
    EXPECT_FALSE(WinDialog::INSTANCE->IsGameFinished()) << "no win over a lost level";
}

TEST_F(BearFinisherTest, AJumpWithoutAMarkIsReportedAndTheBearStays) {
    Destroy(&JumpPoint().GetGameObject());
    RunFrames(1);
    Copy("Bear", &level->GetTransform());
    // The copy is the newest bear.
    bear = &Bear::INSTANCE->GetGameObject();
    RunFrames(1);
    LogCapture::Clear();
    Vector3 before = bear->GetTransform().Position();
    Finisher().Jump();
    Finisher().Jump();
    RunSeconds(1);
    EXPECT_FALSE(Finisher().IsJumped());
    EXPECT_EQ(bear->GetTransform().Position(), before);
    EXPECT_EQ(LogCapture::Count("JumpBearPoint"), 1);
}

}  // namespace
