// Rigid bodies on the real Bullet world: landing, driven velocity, locks, forces, kinematic bodies,
// moves by code, and a body removed and added again at run time.

#include <gtest/gtest.h>

#include "case_name.h"
#include "physics_fixture.h"

namespace {

TEST_F(PhysicsTest, ABodyLandsOnTheFloorWithOneCollisionEnter) {
    GameObject* floor = Floor();
    floor->SetLayer(7);
    floor->SetTag("Ground");
    GameObject* box = BodyBox("Box", {0, 2, 0});
    ContactProbe* boxProbe = Probe(box);
    ContactProbe* floorProbe = Probe(floor);

    Steps(150);

    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);
    ASSERT_EQ(boxProbe->log, std::vector<std::string>{"CollisionEnter:Floor"});
    ASSERT_EQ(floorProbe->log, std::vector<std::string>{"CollisionEnter:Box"});

    const Collision& seenByBox = boxProbe->collisions[0];
    EXPECT_EQ(seenByBox.gameObject, floor);
    EXPECT_EQ(seenByBox.gameObject->Layer(), 7);
    EXPECT_TRUE(seenByBox.gameObject->CompareTag("Ground"));
    EXPECT_EQ(seenByBox.rigidbody, nullptr);
    ASSERT_GE(seenByBox.contactCount, 1);
    EXPECT_NEAR(seenByBox.GetContact(0).point.y, 0.0f, 0.06f);
    EXPECT_GT(seenByBox.GetContact(0).normal.y, 0.9f);  // from the floor toward the box
    EXPECT_GT(seenByBox.relativeVelocity.y, 5.0f);      // seen from the box, the floor comes up at 5.5 m/s

    const Collision& seenByFloor = floorProbe->collisions[0];
    EXPECT_EQ(seenByFloor.rigidbody, Body(box));
    ASSERT_GE(seenByFloor.contactCount, 1);
    EXPECT_LT(seenByFloor.GetContact(0).normal.y, -0.9f);
}

TEST_F(PhysicsTest, AVelocitySetEveryStepIsKept) {
    GameObject* box = BodyBox("Box", {0, 5, 0});
    Body(box)->SetUseGravity(false);
    auto* driver = box->AddComponent<VelocityDriver>();
    driver->velocity = {3, 0, -1};
    Steps(1);  // Start runs, then the first step
    Vector3 start = box->GetTransform().Position();

    Steps(50);

    Vector3 moved = box->GetTransform().Position() - start;
    EXPECT_NEAR(moved.x, 3.0f * 50 * 0.02f, 1e-3f);
    EXPECT_NEAR(moved.z, -1.0f * 50 * 0.02f, 1e-3f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(Body(box)->Velocity().x, 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, GravityAddsToASetVelocityWithinTheStep) {
    GameObject* box = BodyBox("Box", {0, 50, 0});
    Steps(1);
    Body(box)->SetVelocity({0, 0, 0});
    Steps(1);
    EXPECT_NEAR(Body(box)->Velocity().y, Physics::Gravity().y * 0.02f, 1e-4f);
}

struct LockCase {
    const char* name;
    RigidbodyConstraints locks;
    bool expectTurned;
};

class RotationLockTest : public PhysicsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(RotationLockTest, ABoxOnASlopeTurnsOnlyWhenFree) {
    // A slope tilted 30 degrees about z; a box dropped on it tips unless its rotation is locked.
    GameObject* slope = StaticBox("Slope", {0, 0, 0}, {10, 1, 10});
    slope->GetTransform().SetEulerAngles({0, 0, 30});
    GameObject* box = BodyBox("Box", {0, 3, 0});
    Body(box)->SetConstraints(GetParam().locks);

    Steps(60);

    float turned = Math::Angle(box->GetTransform().Rotation(), Math::IDENTITY);
    if (GetParam().expectTurned) {
        EXPECT_GT(turned, 5.0f);
    } else {
        EXPECT_LT(turned, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, RotationLockTest,
                         ::testing::Values(LockCase{"Free", RigidbodyConstraints::None, true},
                                           LockCase{"AllLocked", RigidbodyConstraints::FreezeRotation, false},
                                           LockCase{"ZLocked", RigidbodyConstraints::FreezeRotationZ, false}),
                         CaseName());

TEST_F(PhysicsTest, ALockedAxisKeepsNoSpinWhileTheOthersTurn) {
    GameObject* box = BodyBox("Box", {0, 5, 0});
    Rigidbody* rb = Body(box);
    rb->SetUseGravity(false);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotationY);
    Steps(1);
    rb->AddTorque({5, 5, 5}, ForceMode::VelocityChange);
    Steps(5);
    EXPECT_EQ(rb->AngularVelocity().y, 0.0f);
    EXPECT_GT(std::fabs(rb->AngularVelocity().x), 1.0f);
}

TEST_F(PhysicsTest, PositionLocksHoldABodyInPlaceAgainstGravity) {
    GameObject* box = BodyBox("Box", {0, 5, 0});
    Body(box)->SetConstraints(RigidbodyConstraints::FreezeAll);
    Steps(30);
    EXPECT_NEAR(box->GetTransform().Position().y, 5.0f, 1e-5f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // for a push of 8 along x on a 4 kg body, one 0.02 s step
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, APushChangesTheVelocityOnceAndOnlyOnce) {
    GameObject* box = BodyBox("Box", {0, 5, 0}, {1, 1, 1}, 4);
    Rigidbody* rb = Body(box);
    rb->SetUseGravity(false);
    Steps(1);
    rb->AddForce({8, 0, 0}, GetParam().mode);
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-5f);
    Steps(3);
    EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-5f);  // the force did not linger
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 8.0f / 4.0f * 0.02f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 8.0f * 0.02f},
                                           ForceCase{"Impulse", ForceMode::Impulse, 8.0f / 4.0f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 8.0f}),
                         CaseName());

TEST_F(PhysicsTest, KinematicBodiesIgnoreStaticGeometryAndPushDynamicOnes) {
    Floor();
    StaticBox("Wall", {3, 1, 0});
    GameObject* pusher = BodyBox("Pusher", {0, 1, 0});
    Body(pusher)->SetIsKinematic(true);
    GameObject* crate = BodyBox("Crate", {1.6f, 0.5f, 0});
    ContactProbe* pusherProbe = Probe(pusher);
    ContactProbe* crateProbe = Probe(crate);
    Steps(20);
    crateProbe->log.clear();

    // Move the kinematic box by code through the crate's place and on through the wall.
    for (int i = 0; i < 60; ++i) {
        pusher->GetTransform().SetPosition({0.05f * static_cast<float>(i), 1, 0});
        Steps(1);
    }

    EXPECT_GT(crate->GetTransform().Position().x, 1.7f);  // pushed along +x
    EXPECT_EQ(crateProbe->Count("CollisionEnter:Pusher"), 1);
    EXPECT_EQ(pusherProbe->Count("CollisionEnter:Wall"), 0);
    EXPECT_EQ(pusherProbe->Count("CollisionEnter:Floor"), 0);
    EXPECT_EQ(pusherProbe->Count("CollisionEnter:Crate"), 1);
}

struct KinematicMoveCase {
    const char* name;
    float piece;        // the body is moved twice by this much along x between two steps
    bool queryBetween;  // a query between the two moves pushes the first one to Bullet
    float expectedSpeed;
};

class KinematicMoveTest : public PhysicsTest, public ::testing::WithParamInterface<KinematicMoveCase> {};

// A kinematic move of at most a metre per step sweeps (Bullet gives the body the speed that pushes
// others); a longer one is a teleport with no speed, however many pieces it came in.
TEST_P(KinematicMoveTest, TheMoveOfAWholeStepDecidesBetweenSweepAndTeleport) {
    GameObject* pusher = BodyBox("Pusher", {0, 5, 0});
    Body(pusher)->SetIsKinematic(true);
    Steps(2);
    const KinematicMoveCase& c = GetParam();
    pusher->GetTransform().SetPosition({c.piece, 5, 0});
    RaycastHit hit;
    if (c.queryBetween) {
        EXPECT_TRUE(Physics::Raycast({c.piece, 10, 0}, {0, -1, 0}, hit, 10));
    }
    pusher->GetTransform().SetPosition({2 * c.piece, 5, 0});
    Steps(1);
    EXPECT_NEAR(Body(pusher)->Velocity().x, c.expectedSpeed, 1e-2f);
    EXPECT_NEAR(pusher->GetTransform().Position().x, 2 * c.piece, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Pieces, KinematicMoveTest,
                         ::testing::Values(KinematicMoveCase{"ShortWithAQueryBetween", 0.3f, true,
                                                             0.6f / 0.02f},
                                           KinematicMoveCase{"ShortAtOnce", 0.3f, false, 0.6f / 0.02f},
                                           KinematicMoveCase{"LongWithAQueryBetween", 0.6f, true, 0.0f},
                                           KinematicMoveCase{"LongAtOnce", 0.6f, false, 0.0f}),
                         CaseName());

class KinematicSpeedTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// A kinematic body's speed follows its moves step by step: it keeps none from a move once it stands
// still, however long it stood before or stands after; and a body made dynamic goes on at the speed
// of its last move. The same whether its collider is solid or a trigger (then nothing in the world
// meets the body itself).
TEST_P(KinematicSpeedTest, AKinematicBodyHasTheSpeedOfItsLastStepsMove) {
    GameObject* pusher = BodyBox("Pusher", {0, 5, 0});
    Body(pusher)->SetIsKinematic(true);
    Body(pusher)->SetUseGravity(false);
    pusher->GetComponent<BoxCollider>()->SetIsTrigger(GetParam());
    const float moves[] = {0, 0, 0, 0.3f, 0.3f, 0.3f, 0, 0, 0, 0.2f, 0, 0.1f, 0.1f, 0.4f};
    float x = 0;
    for (size_t i = 0; i < std::size(moves); ++i) {
        x += moves[i];
        pusher->GetTransform().SetPosition({x, 5, 0});
        Steps(1);
        if (i % 2 == 0) {  // unread in between
            EXPECT_NEAR(Body(pusher)->Velocity().x, moves[i] / 0.02f, 1e-2f) << "after move " << i;
        }
    }
    Body(pusher)->SetIsKinematic(false);
    EXPECT_NEAR(Body(pusher)->Velocity().x, 0.4f / 0.02f, 1e-2f);
    Steps(5);
    EXPECT_NEAR(pusher->GetTransform().Position().x, x + 5 * 0.4f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Colliders, KinematicSpeedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("TriggerOnly") : std::string("Solid");
                         });

// An animated bone whose only collider is a trigger has no shape of its own in Bullet; wherever it
// was carried meanwhile, the moment its collider turns solid it is found, met and simulated there.
TEST_F(PhysicsTest, ATriggerOnlyKinematicBodyTurnsSolidAndDynamicWhereItWasCarried) {
    Floor();
    GameObject* bone = BodyBox("Bone", {0, 4, 0}, {0.5f, 0.5f, 0.5f});
    Body(bone)->SetIsKinematic(true);
    bone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Steps(2);
    for (int i = 1; i <= 24; ++i) {  // half a metre a step: a sweep, not a teleport
        bone->GetTransform().SetPosition({0.5f * static_cast<float>(i), 4, 0});
        Steps(1);
    }
    bone->GetComponent<BoxCollider>()->SetIsTrigger(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({12, 10, 0}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.GetGameObject(), bone);
    EXPECT_NEAR(hit.distance, 5.75f, 1e-3f);
    std::vector<Collider*> found;
    Physics::OverlapSphere({12, 4, 0}, 0.1f, found);
    EXPECT_EQ(found.size(), 1u);

    GameObject* crate = BodyBox("Crate", {12, 5.5f, 0}, {0.4f, 0.4f, 0.4f});
    ContactProbe* crateProbe = Probe(crate);
    Steps(40);
    EXPECT_EQ(crateProbe->Count("CollisionEnter:Bone"), 1);
    EXPECT_NEAR(crate->GetTransform().Position().y, 4.45f, 0.05f);  // resting on the bone

    Body(bone)->SetIsKinematic(false);
    ContactProbe* boneProbe = Probe(bone);
    Steps(80);
    EXPECT_EQ(boneProbe->Count("CollisionEnter:Floor"), 1);
    EXPECT_NEAR(bone->GetTransform().Position().x, 12.0f, 0.3f);
    EXPECT_NEAR(bone->GetTransform().Position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsTest, ATransformMovedByCodeTeleportsItsBodyBeforeTheNextStep) {
    GameObject* box = BodyBox("Box", {0, 5, 0});
    Body(box)->SetUseGravity(false);
    Steps(2);
    box->GetTransform().SetPosition({10, 3, -2});
    Steps(1);
    EXPECT_NEAR(Math::Distance(Body(box)->Position(), {10, 3, -2}), 0.0f, 1e-4f);
    EXPECT_NEAR(Math::Distance(box->GetTransform().Position(), {10, 3, -2}), 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, AStaticColliderMovedByCodeFollows) {
    GameObject* wall = StaticBox("Wall", {5, 0, 0});
    Steps(1);
    wall->GetTransform().SetPosition({0, 0, 8});
    Steps(1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 20));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

// Bullet refreshes the bounds of awake objects only; what code moves while asleep or static gets
// its bounds from the push, so queries and contacts find it at its new place.
TEST_F(PhysicsTest, MovesByCodeOfSleepingBodiesAndStaticCollidersReachTheBroadphase) {
    Floor();
    GameObject* crate = BodyBox("Crate", {0, 0.5f, 0});
    GameObject* shelf = StaticBox("Shelf", {8, 2, 0}, {4, 0.5f, 4});
    GameObject* box = BodyBox("Box", {8, 2.75f, 0});
    Steps(200);
    ASSERT_TRUE(Body(crate)->IsSleeping());
    ASSERT_TRUE(Body(box)->IsSleeping());

    crate->GetTransform().SetPosition({-6, 3, 0});
    shelf->GetTransform().SetPosition({8, 2, 10});  // out from under the box
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-6, 10, 0}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.GetGameObject(), crate);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast({8, 10, 10}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.GetGameObject(), shelf);

    Steps(60);
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);  // fell back onto the floor there
    EXPECT_NEAR(crate->GetTransform().Position().x, -6.0f, 0.05f);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);  // its support went, it fell
}

TEST_F(PhysicsTest, ARemovedBodyLetsItsColliderRideTheParentBodyAndANewOneStartsFresh) {
    Floor();
    GameObject* carrier = BodyBox("Carrier", {0, 3, 0});
    Body(carrier)->SetIsKinematic(true);
    GameObject* item = BodyBox("Item", {0, 0.5f, 2});
    Body(item)->SetMass(100);
    Body(item)->SetConstraints(RigidbodyConstraints::FreezeRotation);
    Steps(10);

    // Grab: the item becomes a child of the carrier and loses its own body.
    item->GetTransform().SetParent(&carrier->GetTransform());
    Destroy(Body(item));
    Steps(1);
    auto* itemCollider = item->GetComponent<BoxCollider>();
    ASSERT_EQ(Body(item), nullptr);
    EXPECT_EQ(itemCollider->AttachedRigidbody(), Body(carrier));
    carrier->GetTransform().SetPosition({5, 3, 0});
    Steps(5);
    EXPECT_NEAR(Math::Distance(item->GetTransform().Position(), {5, 0.5f, 2}), 0.0f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 0.5f, 10}, {0, 0, -1}, hit, 20));
    EXPECT_EQ(hit.collider, itemCollider);  // the collider moved with the carrier's body
    EXPECT_EQ(hit.GetRigidbody(), Body(carrier));

    // Let go: a new body with the default settings, back at the scene root; it falls and lands.
    Rigidbody* fresh = item->AddComponent<Rigidbody>();
    item->GetTransform().SetParent(nullptr);
    EXPECT_EQ(fresh->Mass(), 1.0f);
    EXPECT_TRUE(fresh->UseGravity());
    EXPECT_FALSE(fresh->IsKinematic());
    EXPECT_EQ(fresh->Constraints(), RigidbodyConstraints::None);
    EXPECT_EQ(itemCollider->AttachedRigidbody(), fresh);
    ContactProbe* probe = Probe(item);
    item->GetTransform().SetPosition({5, 2, 2});
    Steps(80);
    EXPECT_NEAR(item->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_EQ(probe->Count("CollisionEnter:Floor"), 1);
}

// Physics learns of a new parent at its next push (the parent chain is looked at again only when
// the scene's structure changed since): a collider put under another body rides that body.
TEST_F(PhysicsTest, AColliderPutUnderAnotherBodyRidesThatBody) {
    GameObject* first = BodyBox("First", {0, 3, 0});
    GameObject* second = BodyBox("Second", {10, 3, 0});
    Body(first)->SetIsKinematic(true);
    Body(second)->SetIsKinematic(true);
    GameObject* item = StaticBox("Item", {0, 3, 2}, {0.5f, 0.5f, 0.5f});
    item->GetTransform().SetParent(&first->GetTransform(), true);
    auto* collider = item->GetComponent<BoxCollider>();
    Steps(2);
    ASSERT_EQ(collider->AttachedRigidbody(), Body(first));

    item->GetTransform().SetParent(&second->GetTransform(), true);  // the same place, another body
    Steps(1);
    EXPECT_EQ(collider->AttachedRigidbody(), Body(second));
    second->GetTransform().SetPosition({10, 3, 10});
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 3, 20}, {0, 0, -1}, hit, 30));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_EQ(hit.GetRigidbody(), Body(second));
    EXPECT_NEAR(hit.point.z, 12.25f, 1e-3f);  // moved with the second body: 2 + 10, half a 0.5 box
}

TEST_F(PhysicsTest, ADeactivatedBodyLeavesTheWorldAndComesBackWithItsVelocity) {
    GameObject* box = BodyBox("Box", {0, 5, 0});
    Rigidbody* rb = Body(box);
    rb->SetUseGravity(false);
    rb->SetVelocity({1, 0, 0});
    Steps(5);
    box->SetActive(false);
    Vector3 parked = box->GetTransform().Position();
    Steps(10);
    EXPECT_EQ(box->GetTransform().Position(), parked);
    box->SetActive(true);
    Steps(10);
    EXPECT_NEAR(box->GetTransform().Position().x - parked.x, 10 * 0.02f, 1e-4f);
}

}  // namespace

struct ScaleChangeCase {
    const char* name;
    bool onBody;      // the top of the chain is a kinematic body: the box is a child of its compound
    int scaledLevel;  // 0: the box, 1: its parent, 2: the top, 3: the parent moves under a scaled object
    float expectedHitZ;
};

class ScaleChangeTest : public PhysicsTest, public ::testing::WithParamInterface<ScaleChangeCase> {};

// A collider keeps the world scale its shape was sized for until a local scale on its chain or the
// chain itself changes: each such change, made after moves that kept the scale, resizes the box.
TEST_P(ScaleChangeTest, AScaleWrittenAnywhereOnTheChainResizesTheShape) {
    const ScaleChangeCase& c = GetParam();
    GameObject* top = NewObject("Top");
    if (c.onBody) {
        top->AddComponent<Rigidbody>()->SetIsKinematic(true);
    }
    GameObject* parent = NewObject("Parent", &top->GetTransform());
    GameObject* box = NewObject("Box", &parent->GetTransform());
    box->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    GameObject* scaled = NewObject("Scaled");
    scaled->GetTransform().SetLocalScale({2, 2, 2});
    Steps(2);
    box->GetTransform().SetLocalPosition({0, 0, 1});  // a move at the same scale
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -20}, {0, 0, 1}, hit, 40));
    EXPECT_NEAR(hit.point.z, 0.5f, 1e-3f);

    Transform* levels[] = {&box->GetTransform(), &parent->GetTransform(), &top->GetTransform()};
    if (c.scaledLevel < 3) {
        levels[c.scaledLevel]->SetLocalScale({2, 2, 2});
    } else {
        parent->GetTransform().SetParent(&scaled->GetTransform(), false);
    }
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, -20}, {0, 0, 1}, hit, 40));
    EXPECT_EQ(hit.collider, box->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.z, c.expectedHitZ, 1e-3f);
    // Moves at the new scale keep the new size.
    box->GetTransform().SetLocalPosition({0, 0, 2});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, -20}, {0, 0, 1}, hit, 40));
    EXPECT_NEAR(hit.point.z, c.expectedHitZ + (c.scaledLevel == 0 ? 1.0f : 2.0f), 1e-3f);
}

// Box at local z 1, half a metre deep: scaled by two on itself it reaches from 0 to 2; scaled
// from above, its centre moves to 2 as well.
INSTANTIATE_TEST_SUITE_P(Chains, ScaleChangeTest,
                         ::testing::Values(ScaleChangeCase{"StaticOwnScale", false, 0, 0.0f},
                                           ScaleChangeCase{"StaticParentScale", false, 1, 1.0f},
                                           ScaleChangeCase{"StaticTopScale", false, 2, 1.0f},
                                           ScaleChangeCase{"StaticNewScaledParent", false, 3, 1.0f},
                                           ScaleChangeCase{"ChildOwnScale", true, 0, 0.0f},
                                           ScaleChangeCase{"ChildParentScale", true, 1, 1.0f},
                                           ScaleChangeCase{"ChildTopScale", true, 2, 1.0f},
                                           ScaleChangeCase{"ChildNewScaledParent", true, 3, 1.0f}),
                         CaseName());

class NestedBodiesTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

// Dynamic bodies under dynamic bodies: a parent written back after its child moves the child's
// transform again, and the child is written once more, however the bodies were listed.
TEST_P(NestedBodiesTest, EveryTransformEndsAtItsBodysPose) {
    bool deepestFirst = GetParam();
    GameObject* objects[3];
    for (int i = 0; i < 3; ++i) {
        int level = deepestFirst ? 2 - i : i;
        objects[level] = BodyBox("Level" + std::to_string(level), {0, 5, 2.0f * static_cast<float>(level)},
                                 {0.5f, 0.5f, 0.5f});
    }
    objects[1]->GetTransform().SetParent(&objects[0]->GetTransform(), true);
    objects[2]->GetTransform().SetParent(&objects[1]->GetTransform(), true);
    for (int level = 0; level < 3; ++level) {
        Rigidbody* body = Body(objects[level]);
        body->SetUseGravity(false);
        body->SetVelocity({1.0f + static_cast<float>(level), 0.5f * static_cast<float>(level), 0});
        body->SetAngularVelocity({0, 0.3f * static_cast<float>(level + 1), 0});
    }
    for (int step = 0; step < 5; ++step) {
        Steps(1);
        for (GameObject* object : objects) {
            SCOPED_TRACE(object->Name());
            EXPECT_NEAR(Math::Distance(object->GetTransform().Position(), Body(object)->Position()), 0.0f,
                        1e-4f);
        }
    }
    // A lone body with nothing under it is written back too.
    GameObject* lone = BodyBox("Lone", {10, 5, 0});
    Body(lone)->SetUseGravity(false);
    Body(lone)->SetVelocity({0, 0, 3});
    Steps(2);
    EXPECT_NEAR(lone->GetTransform().Position().z, 3 * 0.04f, 1e-4f);
    EXPECT_NEAR(Math::Distance(lone->GetTransform().Position(), Body(lone)->Position()), 0.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Orders, NestedBodiesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("DeepestFirst") : std::string("TopFirst");
                         });
