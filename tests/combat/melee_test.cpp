// The melee of the character and of the bear against bots over the wall, on the shipped bot and
// character templates: who is in reach and in front, the strike, and the bot the character faces.

#include <cmath>

#include "../enemies/enemies_fixture.h"
#include "combat/bear_attack.h"
#include "combat/player_attack.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "platform/joystick.h"
#include "player/player_interaction_controller.h"
#include "player/player_movement.h"

namespace {

// Bots are brought into a known place and a strike is played through in its separate steps. The
// trigger volume first gathers the bots in view over a few frames, AttackWithParameters then picks
// those within reach and angle into the list to attack, and MakeHit damages the bots on that list.
// Most tests call these steps by hand; the two that start a run leave them to the character's own
// frames. Private limits and damage are read and changed by reflection, so a test can put a bot
// exactly on a boundary.
class MeleeTest : public EnemiesTest {
protected:
    /// The shipped character standing at `position` (its feet half a unit below).
    GameObject* Hero(const Vector3& position) {
        GameObject* hero = Copy("Player");
        hero->GetTransform().SetPosition(position);
        return hero;
    }
    // The character's components are reached through their published instances, so Hero has to be
    // called before this or Movement is used.
    PlayerAttack& HeroAttack() { return *PlayerAttack::INSTANCE; }
    Player::PlayerMovement& Movement() { return *Player::PlayerMovement::INSTANCE; }

    /// A bot of `kind` that came over road `road` and stands on the platform.
    Bot* ClimbedBot(int kind, int road) {
        // The bot climbs in game time for up to 20 seconds and is returned once it may follow, the
        // state in which it can be attacked. The checks here do not stop the test, so callers
        // assert on the result themselves.
        Bot* bot = PlaceBot(kind, road);
        EXPECT_NE(bot, nullptr);
        if (bot) {
            EXPECT_TRUE(RunUntil([&] { return bot->IsCanFollow(); }, 20));
        }
        return bot;
    }
    /// A bot copy that never climbed, held where it is put.
    Bot* GroundBot(const Vector3& position) {
        GameObject* object = Copy("Bot");
        object->GetTransform().SetPosition(position);
        // A kinematic body does not fall and a disabled bot does not act, so the copy stays where
        // it is put while the trigger volumes can still see it.
        object->GetComponent<Rigidbody>()->SetIsKinematic(true);
        Bot* bot = object->GetComponent<Bot>();
        bot->SetEnabled(false);
        return bot;
    }
    /// A bear's attack volume at `position`, facing along +z.
    BearAttack& BearPaw(const Vector3& position) {
        GameObject* paw = NewObject("BearPaw");
        paw->GetTransform().SetPosition(position);
        auto* volume = paw->AddComponent<SphereCollider>();
        volume->SetIsTrigger(true);
        volume->SetRadius(2.9f);
        return *paw->AddComponent<BearAttack>();
    }
    template <class T>
    static T& FieldOf(Component& component, const char* name) {
        // The result is a reference to the field itself, so assigning to it changes the component.
        // T must be the field's exact type, since the address comes untyped.
        const FieldInfo* field = component.GetType().FindField(name);
        EXPECT_NE(field, nullptr) << name;
        return *static_cast<T*>(field->access(&component));
    }
    template <class List>
    static bool Holds(const List& list, const Bot* bot) {
        for (const auto& ref : list) {
            if (ref == bot)
                return true;
        }
        return false;
    }
    /// Turns `self` about the vertical so that its forward axis is `degrees` away from `target`
    /// in the horizontal plane.
    static void FaceAway(Transform& self, const Vector3& target, float degrees) {
        Vector3 to = target - self.Position();
        // A heading of 0 looks along +z and grows towards +x, hence x before z: a target straight
        // along +x gives 90, and with `degrees` at 60 the object is turned to 150.
        float heading = std::atan2(to.x, to.z) * 180.0f / 3.14159265f;
        self.SetEulerAngles({0, heading + degrees, 0});
    }
};

TEST_F(MeleeTest, ReachIsAtMostTheLimitAndTheAngleStrictlyBelowIt) {
    LoadWalls();
    Bot* bot = ClimbedBot(1, 1);
    ASSERT_NE(bot, nullptr);
    Vector3 at = bot->GetTransform().Position();
    // The character's origin is half a unit above its feet, so it is raised by that much to stand
    // on the same floor as the bot.
    GameObject* hero = Hero(at + Vector3(0, 0.5f, -2));
    // The view list is filled by the trigger volume while frames run, not by the placement, so it
    // is read only after a few of them.
    RunFrames(3);
    ASSERT_TRUE(Holds(HeroAttack().BotsInView(), bot)) << "the trigger volume sees the bot";
    Transform& self = HeroAttack().GetTransform();
    FaceAway(hero->GetTransform(), bot->GetTransform().Position(), 0);
    // The distance is measured from the attack's own transform, in all three dimensions, so that
    // it is the same number the attack compares.
    Vector3 toBot = bot->GetTransform().Position() - self.Position();
    float d = Math::Length(toBot);

    float& reach = FieldOf<float>(HeroAttack(), "_maxHitDistance");
    float& limit = FieldOf<float>(HeroAttack(), "_maxHitAngle");
    reach = d;
    HeroAttack().AttackWithParameters();
    EXPECT_TRUE(Holds(HeroAttack().BotsToAttack(), bot)) << "a bot exactly at the reach is hit";
    // The next smaller float moves the limit by the least possible step, which tells "at most"
    // from "below". Each call picks the list anew, so the bot drops out although the call before
    // had taken it.
    reach = std::nextafter(d, 0.0f);
    HeroAttack().AttackWithParameters();
    EXPECT_FALSE(Holds(HeroAttack().BotsToAttack(), bot)) << "just beyond the reach it is dropped";

    // The reach is widened again so that from here on only the angle decides.
    reach = 2.87f;
    FaceAway(hero->GetTransform(), bot->GetTransform().Position(), 60);
    // The angle is measured back and not taken as 60, because the height difference between attack
    // and bot is part of it while FaceAway turns in the horizontal plane only.
    float a = Math::Angle(bot->GetTransform().Position() - self.Position(), self.Forward());
    limit = a;
    HeroAttack().AttackWithParameters();
    EXPECT_FALSE(Holds(HeroAttack().BotsToAttack(), bot)) << "a bot exactly at the angle limit is not hit";
    limit = std::nextafter(a, 180.0f);
    HeroAttack().AttackWithParameters();
    EXPECT_TRUE(Holds(HeroAttack().BotsToAttack(), bot));
}

TEST_F(MeleeTest, TheCharacterHitsInFrontAndTheBearBehindItsAxis) {
    LoadWalls();
    Bot* bot = ClimbedBot(1, 1);
    ASSERT_NE(bot, nullptr);
    Vector3 at = bot->GetTransform().Position();
    GameObject* hero = Hero(at + Vector3(0, 0.5f, -2));
    BearAttack& paw = BearPaw(at + Vector3(0, 0.5f, -2));
    RunFrames(3);
    ASSERT_TRUE(Holds(paw.BotsInView(), bot));
    struct Case {
        float turn;  // degrees between the forward axis and the way to the bot
        bool heroHits;
        bool bearHits;
    };
    // The bear measures from its backward axis, so a turn of 45 is 135 degrees for it and misses,
    // while 180 is 0 and hits. At 90 both angles are equal and both hit.
    const Case cases[] = {
        {0, true, false}, {45, true, false}, {90, true, true}, {120, false, true}, {180, false, true}};
    for (const Case& c : cases) {
        FaceAway(hero->GetTransform(), at, c.turn);
        FaceAway(paw.GetTransform(), at, c.turn);
        HeroAttack().AttackWithParameters();
        paw.AttackWithParameters();
        EXPECT_EQ(Holds(HeroAttack().BotsToAttack(), bot), c.heroHits) << c.turn;
        EXPECT_EQ(Holds(paw.BotsToAttack(), bot), c.bearHits) << c.turn;
    }
}

TEST_F(MeleeTest, ABotStillOnTheWallOrOnlyStandingIsNeverAttacked) {
    LoadWalls();
    Vector3 spot{-2, 0, -1};
    Bot* bot = GroundBot(spot);
    GameObject* hero = Hero(spot + Vector3(0, 0.5f, -1.5f));
    RunFrames(3);
    // The bot is in the volume, so the empty list below cannot come from distance: the missing
    // climb is what keeps it out.
    ASSERT_TRUE(Holds(HeroAttack().BotsInView(), bot));
    FaceAway(hero->GetTransform(), spot, 0);
    HeroAttack().AttackWithParameters();
    EXPECT_TRUE(HeroAttack().BotsToAttack().empty()) << "it has not climbed over";
}

TEST_F(MeleeTest, AKillFreesItsPlaceAndTheNextBotWaitsForTheNextStrike) {
    LoadWalls();
    Bot* first = ClimbedBot(1, 1);
    Bot* second = ClimbedBot(1, 2);
    ASSERT_TRUE(first && second);
    Vector3 a = first->GetTransform().Position();
    Vector3 b = second->GetTransform().Position();
    // Halfway between the bots and a little back, both are within reach and in front at the same
    // time.
    GameObject* hero = Hero((a + b) * 0.5f + Vector3(0, 0.5f, -1.2f));
    // Each falls to one strike, whatever the shipped bots' hit points.
    for (Bot* bot : {first, second}) {
        bot->HealthSystem()->maxHp = FieldOf<float>(HeroAttack(), "_damage");
        // The reset brings the current hit points to the new maximum, which changing maxHp alone
        // does not do.
        bot->HealthSystem()->ResetHealthSystem();
    }
    RunFrames(3);
    FaceAway(hero->GetTransform(), (a + b) * 0.5f, 0);
    HeroAttack().AttackWithParameters();
    ASSERT_EQ(HeroAttack().BotsToAttack().size(), 2u);
    // Both are noted before the strike, because the kill takes the first one off the list and the
    // indices shift.
    Bot* struck = HeroAttack().BotsToAttack()[0].Get();
    Bot* waiting = HeroAttack().BotsToAttack()[1].Get();

    // The list holds two bots. The first dies and is removed during the walk, so the second moves
    // from index 1 to index 0; the walk goes on at index 1, finds the end and never reaches it.
    HeroAttack().MakeHit();
    EXPECT_TRUE(struck->IsDead());
    EXPECT_FALSE(waiting->IsDead()) << "it moved up into the freed place during the walk";
    EXPECT_FLOAT_EQ(waiting->HealthSystem()->currentHp, waiting->HealthSystem()->maxHp);
    EXPECT_FALSE(Holds(HeroAttack().BotsToAttack(), struck));
    EXPECT_FALSE(Holds(HeroAttack().BotsInView(), struck));

    // The targets are not picked again in between: the waiting bot is still on the list from the
    // first pick.
    HeroAttack().MakeHit();
    EXPECT_TRUE(waiting->IsDead()) << "the next strike";
}

TEST_F(MeleeTest, ABotThatLeftTheVolumeAliveKeepsTakingTheStrikes) {
    LoadWalls();
    Bot* heavy = ClimbedBot(2, 1);
    ASSERT_NE(heavy, nullptr);
    // Two of the character's blows and the paw's half blow: the second blow of the character ends it.
    heavy->HealthSystem()->maxHp = 2;
    heavy->HealthSystem()->ResetHealthSystem();
    Vector3 at = heavy->GetTransform().Position();
    GameObject* hero = Hero(at + Vector3(0, 0.5f, -1.5f));
    BearAttack& paw = BearPaw(at + Vector3(0, 0.5f, -1.5f));
    FieldOf<float>(paw, "_damage") = 0.5f;
    RunFrames(3);
    FaceAway(hero->GetTransform(), at, 0);
    // The bear strikes behind its axis, so its volume is turned away from the bot to have it as a
    // target.
    FaceAway(paw.GetTransform(), at, 180);
    HeroAttack().AttackWithParameters();
    paw.AttackWithParameters();
    ASSERT_TRUE(Holds(HeroAttack().BotsToAttack(), heavy));
    ASSERT_TRUE(Holds(paw.BotsToAttack(), heavy));
    float full = heavy->HealthSystem()->currentHp;

    hero->GetTransform().SetPosition(at + Vector3(0, 0.5f, -8));
    paw.GetTransform().SetPosition(at + Vector3(0, 0.5f, -8));
    // Leaving the volume clears only the view lists. The lists to attack stay as
    // AttackWithParameters filled them, so the strikes below still land from eight units away.
    RunFrames(3);
    ASSERT_FALSE(Holds(HeroAttack().BotsInView(), heavy)) << "out of the volume";
    ASSERT_FALSE(Holds(paw.BotsInView(), heavy));
    paw.MakeHit();
    // The hit points go from 2 to 1.5 with the paw's half blow, to 0.5 with the character's first
    // blow, and the second blow ends the bot.
    EXPECT_FLOAT_EQ(heavy->HealthSystem()->currentHp, full - 0.5f);
    HeroAttack().MakeHit();
    EXPECT_FLOAT_EQ(heavy->HealthSystem()->currentHp, full - 1.5f);
    HeroAttack().MakeHit();
    ASSERT_TRUE(heavy->IsDead()) << "the character's second blow ends it";
    float left = heavy->HealthSystem()->currentHp;
    // The dead bot may still be offered to the paw, so its hit points are compared to show that a
    // strike on it changes nothing.
    paw.MakeHit();
    EXPECT_FLOAT_EQ(heavy->HealthSystem()->currentHp, left) << "a dead bot is skipped";
}

TEST_F(MeleeTest, TheViewBotIsTheNearestLivingOneOffered) {
    LoadWalls();
    GameObject* hero = Hero({0, 0.5f, -3});
    // Seen from the character at z = -3, this bot is 1.5 away, the next one 3, and the third again
    // 1.5 but to the side. All stand at the same height, so the tie is exact.
    Bot* near = GroundBot({0, 0, -1.5f});
    Bot* far = GroundBot({0, 0, 0});
    Bot* same = GroundBot({1.5f, 0, -3});
    (void)hero;
    // The character may already face a bot on its own, so the view is emptied before the offers
    // begin.
    Movement().ClearViewBot();
    Movement().AddBotInView(far);
    EXPECT_EQ(Movement().GetViewBot(), far);
    Movement().AddBotInView(near);
    EXPECT_EQ(Movement().GetViewBot(), near) << "a nearer bot takes over";
    Movement().AddBotInView(same);
    EXPECT_EQ(Movement().GetViewBot(), near) << "one exactly as far does not";
    // A bot's death takes it out of the character's melee, and with it out of view.
    near->Death(true);
    // Only the dead bot is ruled out here; the check leaves open which bot, if any, is faced
    // instead. Offering the farther one again must not bring the dead one back.
    EXPECT_NE(Movement().GetViewBot(), near);
    Movement().AddBotInView(far);
    EXPECT_NE(Movement().GetViewBot(), near);
    Movement().ClearViewBot();
    EXPECT_EQ(Movement().GetViewBot(), nullptr);
}

TEST_F(MeleeTest, InARunTheCharacterFacesTheBotThatComesAndStrikesItDown) {
    LoadWalls();
    GameObject* hero = Hero({-2, 0.5f, -2});
    hero->GetTransform().SetEulerAngles({0, 180, 0});
    // From here the frames do the work: the test calls neither AttackWithParameters nor MakeHit,
    // so finding, turning and striking all come from the running game.
    GameManager::INSTANCE->StartGame();
    Bot* bot = ClimbedBot(1, 1);
    ASSERT_NE(bot, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Movement().GetViewBot() == bot; }, 15)) << "it comes into reach";
    RunSeconds(0.4);
    Vector3 to = bot->GetTransform().Position() - hero->GetTransform().Position();
    // Only the horizontal direction counts for the turn, so the height difference between the two
    // origins is taken out.
    to.y = 0;
    EXPECT_LT(Math::Angle(hero->GetTransform().Forward(), to), 25.0f) << "the character turns to it";
    ASSERT_TRUE(RunUntil([&] { return bot->IsDead(); }, 3)) << "the attack animation's strike kills it";
    EXPECT_EQ(Movement().GetViewBot(), nullptr) << "a killed bot is no longer faced";
    EXPECT_TRUE(HeroAttack().BotsInView().empty());
}

TEST_F(MeleeTest, WhileHoldingAnItemTheCharacterNeverStartsAnAttack) {
    LoadWalls();
    GameObject* stick = NewObject("Stick");
    // The stick is in the scene under its tag before the character is made, so it can be found
    // from the start.
    stick->SetTag(Player::PlayerMovement::JOYSTICK_TAG);
    stick->AddComponent<Joystick>();
    GameObject* hero = Hero({-2, 0.5f, -1});
    Bot* bot = ClimbedBot(1, 1);
    ASSERT_NE(bot, nullptr);
    GameObject* crate = Copy("ItemCrate");
    crate->GetTransform().SetPosition({-2, 0.6f, -2.1f});
    crate->GetComponent<Items::Item>()->ResetItem();
    RunSeconds(1);
    // The touch is built by hand and handed to the character directly, so the grab does not depend
    // on walking into the crate. The contact point lies towards -z, the side on which the crate
    // stands.
    Collision contact;
    contact.gameObject = crate;
    contact.collider = crate->GetComponent<Collider>();
    contact.contactCount = 1;
    contact.contacts[0].point = hero->GetTransform().Position() + Vector3(0, 0, -0.5f);
    // A stick let go would kick the held item at once; a slight push keeps it held.
    Engine::Input().stickOverride = true;
    Engine::Input().stickValue = {0, -0.05f};
    Movement().OnCollisionEnter(contact);
    ASSERT_TRUE(Movement().IsGrabbing());
    // The run starts only once the item is held, so no attack can have begun before the grab.
    GameManager::INSTANCE->StartGame();
    Animator& animator = *hero->GetComponent<Animator>();
    // An attack shows first as a set trigger and then as the current state. Both are checked, so
    // it is noticed whether or not the animator has already used the trigger.
    auto attacking = [&] {
        return animator.IsTriggerSet("Attack") || animator.CurrentStateName() == "Attack";
    };
    bool seen = false;
    for (int i = 0; i < 150; ++i) {
        // Held beside the character (still in front by the 100 degree limit), well within reach.
        Transform& self = hero->GetTransform();
        Vector3 front = self.Position() + self.Right() * 1.6f;
        // Bot and character can both move during a frame, so the bot is put back beside the
        // character before each one, with its feet half a unit below the character's origin.
        bot->GetTransform().SetPosition({front.x, self.Position().y - 0.5f, front.z});
        RunFrames(1);
        seen = seen || attacking();
    }
    EXPECT_TRUE(Movement().IsGrabbing()) << "the stick kept the item held";
    EXPECT_FALSE(seen) << "no attack while the item is held";
    // The override ends before the grab is released, so the rest of the test runs without the
    // forced push.
    Engine::Input().stickOverride = false;
    Engine::Input().stickValue = {0, 0};
    Movement().ResetGrab();
    // The bot may have died by now without an attack from the character. Otherwise it should draw
    // one within 1.5 seconds, which shows that the held item was what kept the character from
    // attacking.
    if (!bot->IsDead()) {
        EXPECT_TRUE(RunUntil([&] { return attacking() || bot->IsDead(); }, 1.5))
            << "let go, the character fights";
    }
}

}  // namespace
