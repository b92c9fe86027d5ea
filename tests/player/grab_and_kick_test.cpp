/*
 * Plays the carry cycle of items on the running engine: taking one, turning with it, kicking it
 * off, and the cases where that is refused or cut short. A grab comes about in one of two ways: a
 * hand-made contact is passed straight to OnCollisionEnter, which fixes its direction exactly, or
 * the scripted stick walks the character into the crate. The tests first run a stretch of time so
 * that the crate has landed, because an item still in the air is refused. Results are then read
 * from the movement, the item's physics and the animator. Waiting loops have a cap, so a state
 * that never comes ends in a failed check and not in a hang.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flow/constants.h"
#include "player_fixture.h"

namespace {

using Items::Item;
using Items::ItemPhysics;

// The yaw in degrees, clockwise from +z: atan2 takes x first, so facing +x gives 90, and facing -x
// gives -90, which wraps to 270.
float Heading(const Transform& t) {
    Vector3 f = t.Forward();
    return Math::Repeat360(std::atan2(f.x, f.z) * Math::RAD2DEG);
}

float HeadingDifference(float a, float b) {
    return std::fabs(Math::DeltaAngle(a, b));
}

// The component is dereferenced unchecked, so the item must carry an ItemPhysics.
ItemPhysics& PhysicsOf(Item* item) {
    return *item->GetGameObject().GetComponent<ItemPhysics>();
}

TEST_F(PlayerFixture, GrabSquaresTheCharacterUpToTheNearestWorldAxis) {
    StartRun();
    struct Case {
        float contactHeading;
        float facing;
    };
    // Halves go to the even quarter: 45 → 0, 135 → 180, 225 → 180, 315 → 360.
    const Case cases[] = {{45, 0}, {135, 180}, {225, 180}, {315, 0}, {100, 90}, {10, 0}};
    for (const Case& c : cases) {
        // A case ends with its crate still held, so the next one starts by letting go; otherwise
        // its grab check would pass on the old hold.
        Movement().ResetGrab();
        RunFrames(1);
        Item* crate = PlaceItem("ItemCrate", {4, 0.5f, -4});
        // Time for the crate to drop and land; the assertion below stops the test if it has not,
        // since the grab would then be refused for another reason.
        RunSeconds(0.6);
        ASSERT_TRUE(PhysicsOf(crate).IsFirstFloorColided());
        // The offset is scaled by 0.8 as a whole, so a heading of 90 puts the contact at (0.8,
        // 0.48, 0) from the character.
        float r = c.contactHeading * Math::DEG2RAD;
        // The contact lies above the character's origin, as on the top edge of the crate.
        Movement().OnCollisionEnter(ContactWith(crate, Vector3{std::sin(r), 0.6f, std::cos(r)} * 0.8f));
        EXPECT_TRUE(Movement().IsGrabbing()) << c.contactHeading;
        EXPECT_LT(HeadingDifference(Heading(PlayerTransform()), c.facing), 0.01f) << c.contactHeading;
        // Looking straight at a contact 0.48 higher would tilt the character back; the grab may
        // change the yaw alone.
        EXPECT_NEAR(PlayerTransform().Up().y, 1.0f, 1e-4f) << "stays upright " << c.contactHeading;
        // The larger horizontal part of the contact direction names the axis: at 100 degrees the
        // sine is about 0.98 and the cosine about -0.17, which gives X.
        Constants::MoveSide side =
            std::fabs(std::sin(r)) > std::fabs(std::cos(r)) ? Constants::MoveSide::X : Constants::MoveSide::Z;
        EXPECT_EQ(Movement().GetObjectMoveSide(), side) << c.contactHeading;
    }
}

TEST_F(PlayerFixture, ItemStillDroppingIsFacedButNotTaken) {
    StartRun();
    Item* crate = PlaceItem("ItemCrate", {0, 3, 1});
    RunFrames(2);
    ASSERT_FALSE(PhysicsOf(crate).IsFirstFloorColided());
    // The direction (0.8, 0.1) has a heading of about 83 degrees, which squares up to the 90
    // checked below.
    Movement().OnCollisionEnter(ContactWith(crate, {0.8f, 0, 0.1f}));
    EXPECT_FALSE(Movement().IsGrabbing());
    EXPECT_EQ(Movement().HeldItem(), nullptr);
    EXPECT_LT(HeadingDifference(Heading(PlayerTransform()), 90), 0.01f) << "turned toward it all the same";
    EXPECT_NE(crate->GetTransform().Parent(), &PlayerTransform());
    // Once it has landed, running into it takes it.
    RunSeconds(1);
    Stick(0, 1);
    for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
        RunFrames(1);
    EXPECT_TRUE(Movement().IsGrabbing());
}

TEST_F(PlayerFixture, HeldItemShowsTheGrabMaterialAndHidesTheCap) {
    StartRun();
    Item* crate = PlaceItem("ItemCrate", {0, 0.5f, 1.5f});
    MeshRenderer& renderer = *crate->GetGameObject().GetComponent<MeshRenderer>();
    // Holding the shared pointer keeps the old material alive for the comparison after the
    // renderer has switched to another one.
    std::shared_ptr<Material> normal = renderer.SharedMaterial();
    RunSeconds(0.5);
    GameObject& cap = PlayerTransform().Find("Body/Cap")->GetGameObject();
    Stick(0, 1);
    for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
        RunFrames(1);
    ASSERT_TRUE(Movement().IsGrabbing());
    RunFrames(2);
    EXPECT_NE(renderer.SharedMaterial(), normal);
    EXPECT_EQ(renderer.SharedMaterial()->Name(), "ItemGrab");
    EXPECT_FALSE(cap.ActiveSelf());
    EXPECT_TRUE(Anim().GetBool("Push"));
    EXPECT_TRUE(Anim().GetBool("PushFront"));
    EXPECT_FALSE(Anim().GetBool("PushBack"));
    // Backing away with the item plays the push backward.
    Stick(0, -1);
    RunFrames(3);
    EXPECT_TRUE(Anim().GetBool("PushBack"));
    EXPECT_FALSE(Anim().GetBool("PushFront"));
}

// Follows one kick through its phases: release, strike, slide, end of the freeze. IsGrabbing turns
// false at the release, while HeldItem keeps pointing to the crate until the strike, so the two
// must not be taken for the same thing.
TEST_F(PlayerFixture, KickLetsGoOnReleaseSlidesOnlyAtTheStrikeAndFreezesForTheClipCount) {
    Item* crate = GrabCrateAhead();
    ASSERT_NE(crate, nullptr);
    ItemPhysics& physics = PhysicsOf(crate);
    RunSeconds(0.5);  // the aim line finds the north edge

    ReleaseStick();
    RunFrames(1);
    ASSERT_TRUE(Movement().IsPushBoxAnim()) << "the kick starts in the step the stick is let go";
    EXPECT_FALSE(Movement().IsGrabbing());
    ASSERT_NE(physics.Rb(), nullptr) << "let go: a body again";
    EXPECT_NE(crate->GetTransform().Parent(), &PlayerTransform());
    EXPECT_TRUE(Anim().CurrentStateName() == "LegHit" || Anim().IsInTransition());

    // Before the foot strikes the crate lies still; the event of the kick clip lets it slide.
    Vector3 before = crate->GetTransform().Position();
    int framesToStrike = 0;
    float clipsAtStrike = 0;
    // HeldItem going null marks the strike. Up to that frame the crate must not count as hit, and
    // the frame count shows that the slide does not begin right at the release.
    while (Movement().HeldItem() && framesToStrike < 120) {
        EXPECT_FALSE(physics.IsHitted());
        clipsAtStrike = static_cast<float>(Anim().CurrentClipCount());
        RunFrames(1);
        ++framesToStrike;
    }
    ASSERT_EQ(Movement().HeldItem(), nullptr) << "HitObject came from the kick clip";
    EXPECT_GT(framesToStrike, 10) << "the strike comes partway through the kick";
    EXPECT_LT(Math::Distance(crate->GetTransform().Position(), before), 0.05f);
    EXPECT_TRUE(physics.IsHitted());
    // The freeze is measured from here, so the time and the clip count are both read before
    // another frame runs.
    double strike = Time::GameTime();
    clipsAtStrike = static_cast<float>(Anim().CurrentClipCount());
    ASSERT_GE(clipsAtStrike, 1.0f);
    RunFrames(3);
    EXPECT_NEAR(physics.Rb()->Velocity().z, 9.0f, 0.05f) << "slides at its speed toward the edge";

    // Frozen while the wait lasts, even with the stick pushed.
    Stick(1, 0);
    while (Movement().IsPushBoxAnim() && Time::GameTime() < strike + 5)
        RunFrames(1);
    double frozen = Time::GameTime() - strike;
    // The freeze lasts as many seconds as clips were playing at the strike: one clip gives about 1
    // s, two blended clips about 2 s.
    EXPECT_NEAR(frozen, clipsAtStrike, 0.05);
    RunFrames(3);
    EXPECT_GT(Body().Velocity().x, 4.0f) << "free to run again";

    // The crate goes over the edge, falls and leaves play in the reset zone.
    RunSeconds(5);
    EXPECT_FALSE(crate->IsActive);
    EXPECT_FALSE(crate->GetGameObject().ActiveSelf());
}

// The strike normally comes from an event in the kick clip. Here another clip takes over first, so
// the crate must be sent off and the freeze ended without relying on that event.
TEST_F(PlayerFixture, AKickCutShortByAMeleeSwingStillStrikesAndFreesTheCharacter) {
    Item* crate = GrabCrateAhead();
    ASSERT_NE(crate, nullptr);
    ItemPhysics& physics = PhysicsOf(crate);
    RunSeconds(0.5);
    ReleaseStick();
    RunFrames(1);
    ASSERT_TRUE(Movement().IsPushBoxAnim());
    // A bot coming into reach starts the melee swing, whose clip takes over before the kick's strike.
    Anim().SetTrigger(Constants::Animations::ATTACK_PLAYER);
    Vector3 before = crate->GetTransform().Position();
    for (int i = 0; i < 120 && !physics.IsHitted(); ++i)
        RunFrames(1);
    EXPECT_TRUE(physics.IsHitted()) << "the kick still sends the crate off";
    RunSeconds(1);
    EXPECT_GT(Math::Distance(crate->GetTransform().Position(), before), 2.0f);
    EXPECT_EQ(Movement().HeldItem(), nullptr);
    EXPECT_FALSE(Movement().IsPushBoxAnim()) << "the character is not left frozen in the kick";
}

TEST_F(PlayerFixture, AfterATurnWithTheItemEitherReleaseLeavesTheCharacterFreeToGrabAgain) {
    StartRun();
    // Pass 0 lets go through the movement's own ResetGrab, pass 1 through the constraint state of
    // the item. Both must clear the kept turn handle and show the cap again.
    for (int release = 0; release < 2; ++release) {
        Item* crate = PlaceItem("ItemCrate", {0, 0.5f, 1.5f});
        RunSeconds(0.5);
        Movement().OnCollisionEnter(ContactWith(crate, {0, 0, 0.9f}));
        ASSERT_TRUE(Movement().IsGrabbing());
        // A sideways push turns the character with the item; the turn's handle is kept.
        Stick(1, 0);
        RunFrames(2);
        ASSERT_TRUE(Movement().HasRotateCharacterTween());
        if (release == 0) {
            Movement().ResetGrab();
        } else {
            // The falling test of the item's line caster reports a fall for the next step.
            PhysicsOf(crate).SetConstraintState(true);
        }
        RunFrames(1);
        EXPECT_FALSE(Movement().IsGrabbing()) << release;
        EXPECT_FALSE(Movement().HasRotateCharacterTween()) << release;
        EXPECT_TRUE(PlayerTransform().Find("Body/Cap")->GetGameObject().ActiveSelf()) << release;
        // The next pass puts its crate at the same spot, so this one is taken out of the way
        // first.
        crate->GetGameObject().SetActive(false);
        ReleaseStick();
        RunFrames(1);

        Item* next = PlaceItem("ItemCrate", {-3, 0.5f, -3});
        RunSeconds(0.5);
        // The contact is reported 0.9 ahead although this crate stands elsewhere, so no walking is
        // needed to test the new grab.
        Movement().OnCollisionEnter(ContactWith(next, {0, 0, 0.9f}));
        EXPECT_TRUE(Movement().IsGrabbing()) << "grabs again after release " << release;
        Movement().ResetGrab();
        next->GetGameObject().SetActive(false);
        RunFrames(1);
    }
}

TEST_F(PlayerFixture, ALandedItemThatIsNotMovableIsNeverTaken) {
    StartRun();
    Item* crate = PlaceItem("ItemCrate", {0, 0.5f, 1.5f});
    ItemPhysics& physics = PhysicsOf(crate);
    physics.SetMovable(false);
    RunSeconds(0.5);
    // Having landed rules out the other ground for refusal, so what keeps the crate from being
    // taken is that it is not movable.
    ASSERT_TRUE(physics.IsFirstFloorColided());
    Movement().OnCollisionEnter(ContactWith(crate, {0, 0, 0.9f}));
    EXPECT_FALSE(Movement().IsGrabbing());
    Stick(0, 1);  // and running into it for a while
    RunSeconds(1.5);
    EXPECT_FALSE(Movement().IsGrabbing());
    EXPECT_EQ(Movement().HeldItem(), nullptr);
    EXPECT_NE(crate->GetTransform().Parent(), &PlayerTransform());
}

TEST_F(PlayerFixture, AKickBeforeAnyAimGoesFromTheCharacterThroughTheItemNotAlongTheFacing) {
    StartRun();
    // North-east of the character: the grab squares the character up to face north.
    Item* crate = PlaceItem("ItemCrate", {0.7f, 0.5f, 1.4f});
    ItemPhysics& physics = PhysicsOf(crate);
    RunSeconds(0.5);
    // The contact (0.45, 0.9) and the crate at (0.7, 1.4) both lie about 27 degrees east of north.
    // That is near enough to north to square up to 0, yet far enough to tell the two kick
    // directions apart.
    Movement().OnCollisionEnter(ContactWith(crate, {0.45f, 0, 0.9f}));
    ASSERT_TRUE(Movement().IsGrabbing());
    // Height is dropped because the slide is compared on the ground plane; a dot product above
    // 0.999 allows about 2.5 degrees of error.
    Vector3 through = crate->GetTransform().Position() - PlayerTransform().Position();
    through.y = 0;
    // The stick was never pushed: no aim line, and the release kicks in the next step.
    for (int i = 0; i < 10 && !Movement().IsPushBoxAnim(); ++i)
        RunFrames(1);
    ASSERT_TRUE(Movement().IsPushBoxAnim());
    Vector3 slide = physics.SlideDirection();
    slide.y = 0;
    EXPECT_GT(Math::Dot(Math::Normalized(slide), Math::Normalized(through)), 0.999f);
    EXPECT_GT(Math::Angle(slide, PlayerTransform().Forward()), 10.0f) << "not simply the facing";
}

TEST_F(PlayerFixture, ALetGoDuringTheTurnWithTheItemKicksOnlyOnceTheTurnIsOver) {
    StartRun();
    Item* crate = PlaceItem("ItemCrate", {0, 0.5f, 1.5f});
    RunSeconds(0.5);
    Movement().OnCollisionEnter(ContactWith(crate, {0, 0, 0.9f}));
    ASSERT_TRUE(Movement().IsGrabbing());
    Stick(1, 0);  // sideways: the character turns with the item
    for (int i = 0; i < 10 && !Movement().IsRotateAnim(); ++i)
        RunFrames(1);
    ASSERT_TRUE(Movement().IsRotateAnim());
    ReleaseStick();
    // Counts the frames that the turn still takes after the release. Without the later check for
    // more than 3, a turn already ending would let the test pass without showing that the kick
    // waits.
    int turning = 0;
    while (Movement().IsRotateAnim() && turning < 600) {
        EXPECT_FALSE(Movement().IsPushBoxAnim()) << "kicked in the middle of the turn";
        EXPECT_TRUE(Movement().IsGrabbing());
        RunFrames(1);
        ++turning;
    }
    ASSERT_FALSE(Movement().IsRotateAnim());
    EXPECT_GT(turning, 3) << "the let-go came early in the turn";
    for (int i = 0; i < 3 && !Movement().IsPushBoxAnim(); ++i)
        RunFrames(1);
    EXPECT_TRUE(Movement().IsPushBoxAnim()) << "the kick follows as soon as the turn ends";
}

}  // namespace
