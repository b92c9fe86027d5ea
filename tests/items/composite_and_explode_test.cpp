// Composite items whose crates come apart once the kicked item falls, and exploding barrels that
// throw the climbing bots on the side of the bot nearest to them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../enemies/enemies_fixture.h"
#include "items/explode_item.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/item_with_childs.h"

namespace {

// Drives copied scene templates through the fixture's simulated frames and checks the physics
// state and transforms that result. The helpers place and reset an item, then judge its parts by
// paired rigidbody and collider lists, where index i in both means the same part. Stack tests
// follow the parts from kinematic and collider-less to free bodies and back through a reset.
// Barrel tests set off the blast by contact or by a direct call, then look at the bots and at the
// detached effect. Tests load the walls first, and they let frames run wherever landing, climbing
// or falling has to happen.
class CompositeAndExplodeTest : public EnemiesTest {
protected:
    // The position is set before the reset, so ResetItem runs with the item already at its new
    // spot. A failed copy gives nullptr before anything is touched, so callers assert on the
    // result before using it.
    GameObject* Place(const std::string& templateName, const Vector3& position, bool reset = true) {
        GameObject* copy = Copy(templateName);
        if (!copy)
            return nullptr;
        copy->GetTransform().SetPosition(position);
        if (reset)
            copy->GetComponent<Items::Item>()->ResetItem();
        return copy;
    }

    /// An explosive barrel placed on the platform and landed; nullptr when it cannot be placed.
    GameObject* LandedBarrel() {
        GameObject* barrel = Place("ItemBarrelExplosive", {1, 0.6f, -1});
        if (barrel)
            RunSeconds(0.5);
        return barrel;
    }

    // Inert means the body is kinematic without gravity and the collider is both disabled and a
    // trigger; one part that misses one of these fails the whole stack. The size check comes first
    // because the loop uses the body's index to read the collider list. Two empty lists pass, so
    // the part count has to be checked separately.
    static bool PartsInert(const Items::ItemWithChilds& childs) {
        if (childs.ChildsColliders().size() != childs.ChildsRbs().size())
            return false;
        for (size_t i = 0; i < childs.ChildsRbs().size(); ++i) {
            Rigidbody* body = childs.ChildsRbs()[i].Get();
            Collider* collider = childs.ChildsColliders()[i].Get();
            if (!body || !collider || !body->IsKinematic() || body->UseGravity() || collider->IsEnabled() ||
                !collider->IsTrigger())
                return false;
        }
        return true;
    }

    // The exact opposite on each of the four flags, not merely "not inert": a part with gravity on
    // but its collider still disabled fails both checks. There is no size check here, so the two
    // lists must already be known to match, which PartsInert establishes.
    static bool PartsApart(const Items::ItemWithChilds& childs) {
        for (size_t i = 0; i < childs.ChildsRbs().size(); ++i) {
            Rigidbody* body = childs.ChildsRbs()[i].Get();
            Collider* collider = childs.ChildsColliders()[i].Get();
            if (!body || !collider || body->IsKinematic() || !body->UseGravity() || !collider->IsEnabled() ||
                collider->IsTrigger())
                return false;
        }
        return true;
    }

    // Averages the lengths of the velocities, not the velocities themselves, so bones tumbling in
    // opposite directions do not cancel out. A ragdoll without bones gives 0 instead of a division
    // by zero.
    static float MeanBoneSpeed(Bot& bot) {
        float sum = 0;
        int count = 0;
        for (const Ref<Rigidbody>& bone : bot.GetComponent<Ragdoll::RagdollSystem>()->Bones()) {
            sum += Math::Length(bone->Velocity());
            ++count;
        }
        return count ? sum / static_cast<float>(count) : 0;
    }
};

// Place resets the stack before any frame has run, so this covers a reset that finds no recorded
// positions to go back to.
TEST_F(CompositeAndExplodeTest, AStackResetBeforeItsFirstFrameHasItsPartsInertAndRecordsThemOnTheFirstFrame) {
    LoadWalls();
    GameObject* stack = Place("ItemCrateStack", {0, 0.6f, 0});
    ASSERT_NE(stack, nullptr);
    auto* childs = stack->GetComponent<Items::ItemWithChilds>();
    ASSERT_NE(childs, nullptr);
    // Fatal on purpose: the loops below index the lists up to 2.
    ASSERT_EQ(childs->ChildsRbs().size(), 3u);
    EXPECT_TRUE(childs->ChildsPositions().empty());
    // Before the first frame the parts' capsules are the colliders that get disabled.
    ASSERT_TRUE(PartsInert(*childs));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(childs->ChildsColliders()[i].Get(),
                  childs->ChildsRbs()[i]->GetGameObject().GetComponent<CapsuleCollider>());
    }

    RunFrames(1);
    ASSERT_EQ(childs->ChildsPositions().size(), 3u);
    // Local positions in the stack, bottom to top: the crates are 0.65 apart in height and the
    // upper two are shifted 0.05 to either side. The order must match ChildsRbs.
    const Vector3 expected[] = {{0, -0.2f, 0}, {0.05f, 0.45f, 0}, {-0.05f, 1.1f, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(Math::Distance(childs->ChildsPositions()[i], expected[i]), 0, 1e-4f) << i;
    }
    EXPECT_TRUE(PartsInert(*childs));
}

// Takes one stack through landing, carrying, sliding, falling and reset in a single run, because
// each stage starts from the state the one before it left.
TEST_F(CompositeAndExplodeTest, StackPartsRideInertlyAndComeApartOnceWhenTheKickedStackFalls) {
    LoadWalls();
    GameObject* stack = Place("ItemCrateStack", {-2, 0.7f, 3});
    ASSERT_NE(stack, nullptr);
    auto* item = stack->GetComponent<Items::Item>();
    auto* physics = stack->GetComponent<Items::ItemPhysics>();
    auto* childs = stack->GetComponent<Items::ItemWithChilds>();
    // Not on the floor yet: asking the parts to come apart does nothing.
    item->ActivateChilds();
    EXPECT_FALSE(childs->IsChildsActivated());

    RunSeconds(1);
    EXPECT_FALSE(childs->IsChildsActivated()) << "lying on the platform";
    EXPECT_TRUE(PartsInert(*childs));
    // Index 2 is the top crate. Its local position is the reference for the rest of the test: it
    // stays the same while the whole stack moves, so a difference means the part moved within the
    // stack.
    Vector3 top = childs->ChildsRbs()[2]->GetTransform().LocalPosition();

    // Carried a little closer to the north edge.
    GameObject* holder = NewObject("Holder");
    // The holder starts where the stack is, so the grab itself adds no large jump; moving the
    // holder afterwards carries the stack from z 3 to z 4.
    holder->GetTransform().SetPosition(stack->GetTransform().Position());
    physics->Grab(holder->GetTransform());
    holder->GetTransform().SetPosition({-2, 1.2f, 4});
    RunSeconds(0.3);
    EXPECT_FALSE(childs->IsChildsActivated()) << "carried";
    EXPECT_TRUE(PartsInert(*childs));
    EXPECT_NEAR(Math::Distance(childs->ChildsRbs()[2]->GetTransform().LocalPosition(), top), 0, 1e-3f);

    // Kicked towards the north edge: slides inertly, then falls over it.
    physics->SetHit(holder->GetTransform().Position() - Vector3{0, 0, 1}, {0, 0, 1});
    // SetHit only records the kick and its direction; the slide begins with StartHit, so both are
    // needed in this order.
    physics->StartHit();
    RunSeconds(0.1);
    EXPECT_FALSE(childs->IsChildsActivated()) << "sliding";
    EXPECT_NEAR(Math::Distance(childs->ChildsRbs()[2]->GetTransform().LocalPosition(), top), 0, 1e-3f);
    ASSERT_TRUE(RunUntil([&] { return childs->IsChildsActivated(); }, 4)) << "fell over the edge";
    EXPECT_TRUE(physics->IsFalling());
    EXPECT_TRUE(PartsApart(*childs));

    RunSeconds(0.3);
    Rigidbody* part = childs->ChildsRbs()[1].Get();
    Vector3 velocity = part->Velocity();
    // At about 9.8 units/s², 0.3 s of free fall would give roughly -2.9, so -1 leaves room for
    // contact between the crates while still ruling out a part that hangs in place.
    EXPECT_LT(velocity.y, -1) << "the part falls on its own";
    // A second activation in the same fall changes nothing (it would zero the velocities).
    item->ActivateChilds();
    // Both ways in are tried, through the item and straight on the component. No frame runs
    // between reading the velocity and comparing it, so gravity cannot account for a difference.
    childs->ActivateChilds();
    EXPECT_NEAR(Math::Distance(part->Velocity(), velocity), 0, 1e-4f);

    // The next reset brings the parts back in place, inert.
    stack->GetTransform().SetPosition({-2, 0.7f, 3});
    // The checks follow without a frame in between, so the reset itself must restore the parts,
    // even though they have been falling freely.
    item->ResetItem();
    EXPECT_FALSE(childs->IsChildsActivated());
    EXPECT_TRUE(PartsInert(*childs));
    EXPECT_NEAR(Math::Distance(childs->ChildsRbs()[2]->GetTransform().LocalPosition(), top), 0, 1e-4f);
}

// Four bots separate the conditions: one is struck, one climbs the same side, one climbs another
// side and one has already finished its climb.
TEST_F(CompositeAndExplodeTest, AnExplosionThrowsOnlyTheClimbingBotsOnTheSideOfTheNearestBot) {
    LoadWalls();
    Bot* climbed = PlaceBot(1, 2);
    ASSERT_NE(climbed, nullptr);
    // This bot must be up before the others are placed, otherwise all four would still be climbing
    // when the barrel drops.
    ASSERT_TRUE(RunUntil([&] { return climbed->IsCanFollow(); }, 20));
    Bot* hit = PlaceBot(1, 2);        // north wall
    Bot* sameSide = PlaceBot(1, 1);   // north wall, 4 units away
    Bot* otherSide = PlaceBot(1, 3);  // east wall
    ASSERT_TRUE(hit && sameSide && otherSide);
    RunSeconds(1);
    // The expected outcome rests on this road layout, so a changed level stops the test here
    // instead of failing later with a misleading result.
    ASSERT_EQ(RoadById(1)->SideId(), RoadById(2)->SideId());
    ASSERT_NE(RoadById(1)->SideId(), RoadById(3)->SideId());
    // High enough on the wall that the bot on the platform is in the explosion's reach.
    ASSERT_TRUE(RunUntil([&] { return hit->GetTransform().Position().y > -4; }, 20));

    // Four units above the bot and 0.6 outward, north being +z, so the barrel drops along the
    // outside of the wall. With the bot just over -4, it starts just over 0.
    Vector3 above = hit->GetTransform().Position() + Vector3{0, 4, 0.6f};
    GameObject* barrel = Place("ItemBarrelExplosive", above);
    ASSERT_NE(barrel, nullptr);
    barrel->GetTransform().SetPosition(above);
    // Looked up before the blast, because the explosion detaches the effect from the barrel.
    Transform* effect = barrel->GetTransform().Find("Explosion");
    ASSERT_NE(effect, nullptr);

    ASSERT_TRUE(RunUntil([&] { return hit->IsDead(); }, 3)) << "the barrel met the bot";
    EXPECT_FALSE(barrel->ActiveSelf()) << "the barrel is gone at once";
    EXPECT_TRUE(effect->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(effect->Parent(), nullptr);
    EXPECT_TRUE(effect->GetComponent<ParticleEffect>()->IsPlaying());
    // The two distance checks give the survivals below their meaning: these bots are spared
    // because of their side or their finished climb, not because they were too far away.
    EXPECT_LT(Math::Distance(otherSide->GetTransform().Position(), effect->Position()), 10.0f) << "in reach";
    EXPECT_LT(Math::Distance(climbed->GetTransform().Position(), effect->Position()), 10.0f) << "in reach";

    EXPECT_TRUE(sameSide->IsDead()) << "thrown";
    EXPECT_FALSE(otherSide->IsDead()) << "another side of the platform";
    EXPECT_FALSE(climbed->IsDead()) << "climbed over";
    RunSeconds(0.05);
    // Force 300 as an acceleration for one step of 0.02 s: about 6 units/s.
    float speed = MeanBoneSpeed(*sameSide);
    // The window around 6 tells one push from none, which leaves only a little speed from gravity,
    // and from a push repeated on a second step, which would give about 12.
    EXPECT_GT(speed, 4.5f);
    EXPECT_LT(speed, 8.0f);
    RunSeconds(1);
    EXPECT_FALSE(otherSide->IsDead());
    EXPECT_FALSE(climbed->IsDead());
}

// No bots are placed, and MakeExplode is called directly instead of through a contact.
TEST_F(CompositeAndExplodeTest, AnExplosionThatReachesNoBotOnlyPlaysItsEffectAndHidesItsChilds) {
    LoadWalls();
    GameObject* barrel = LandedBarrel();
    ASSERT_NE(barrel, nullptr);
    Transform* effect = barrel->GetTransform().Find("Explosion");
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->GetGameObject().ActiveSelf());
    Vector3 where = barrel->GetTransform().Position();

    barrel->GetComponent<Items::ExplodeItem>()->MakeExplode();
    EXPECT_TRUE(effect->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(effect->Parent(), nullptr);
    EXPECT_NEAR(Math::Distance(effect->Position(), where), 0, 1e-4f);
    EXPECT_TRUE(effect->GetComponent<ParticleEffect>()->IsPlaying());
    for (const char* child : {"Body", "BandTop", "BandBottom"})
        EXPECT_FALSE(barrel->GetTransform().Find(child)->GetGameObject().ActiveSelf()) << child;
    EXPECT_TRUE(barrel->GetTransform().Find("LineCaster")->GetGameObject().ActiveSelf());
    // MakeExplode hides the visible children but leaves the barrel itself active, unlike the
    // contact with a bot above, after which the barrel is inactive at once. The test therefore
    // switches it off by hand to show that the detached effect keeps running.
    EXPECT_TRUE(barrel->ActiveSelf());
    barrel->SetActive(false);
    RunFrames(2);
    EXPECT_TRUE(effect->GetGameObject().ActiveInHierarchy()) << "outlives the barrel";
}

TEST_F(CompositeAndExplodeTest, AResetPutsTumbledPartsBackWithTheirRotations) {
    LoadWalls();
    GameObject* stack = Place("ItemCrateStack", {-2, 0.7f, 3});
    ASSERT_NE(stack, nullptr);
    auto* childs = stack->GetComponent<Items::ItemWithChilds>();
    RunSeconds(1);
    std::vector<Quaternion> rest;
    for (const Ref<Rigidbody>& part : childs->ChildsRbs())
        rest.push_back(part->GetTransform().LocalRotation());
    // Called straight on the component, since this stack is neither kicked nor falling.
    childs->ActivateChilds();
    // The parts tumble as they fall apart.
    for (const Ref<Rigidbody>& part : childs->ChildsRbs())
        part->GetTransform().SetLocalEulerAngles({35, 70, 20});
    RunSeconds(0.2);
    stack->GetComponent<Items::Item>()->ResetItem();
    for (size_t i = 0; i < rest.size(); ++i) {
        // Compared with the rotations recorded at rest, before the forced tumble. The bound is
        // tiny next to that tumble, so a reset that restored positions alone would fail.
        float angle = Math::Angle(childs->ChildsRbs()[i]->GetTransform().LocalRotation(), rest[i]);
        EXPECT_LT(angle, 0.01f) << "part " << i;
    }
}

// The first blast leaves the effect without a parent, so it no longer follows the barrel; the
// second must move that same object explicitly.
TEST_F(CompositeAndExplodeTest, AReusedBarrelExplodesWhereItIsNow) {
    LoadWalls();
    GameObject* barrel = LandedBarrel();
    ASSERT_NE(barrel, nullptr);
    Transform* effect = barrel->GetTransform().Find("Explosion");
    ASSERT_NE(effect, nullptr);
    auto* explode = barrel->GetComponent<Items::ExplodeItem>();
    explode->MakeExplode();
    barrel->SetActive(false);
    RunFrames(2);
    // Back in play somewhere else, it explodes again: the effect goes where the barrel is now.
    barrel->SetActive(true);
    barrel->GetTransform().SetPosition({-3, 0.6f, 2});
    barrel->GetComponent<Items::Item>()->ResetItem();
    RunSeconds(0.5);
    // Read after the barrel has settled, because it drops a little from where it was placed and
    // the effect is compared with its actual position.
    Vector3 where = barrel->GetTransform().Position();
    explode->MakeExplode();
    EXPECT_NEAR(Math::Distance(effect->Position(), where), 0, 1e-4f);
    EXPECT_TRUE(effect->GetComponent<ParticleEffect>()->IsPlaying());
}

}  // namespace
