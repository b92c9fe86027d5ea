// The layer collision matrix: set at run time and read from a project file, and what a broken
// project file does.

#include <gtest/gtest.h>

#include <fstream>

#include "case_name.h"
#include "engine/core/log_capture.h"
#include "engine/core/world.h"
#include "physics_fixture.h"

namespace {

// `ignore` goes straight to IgnoreLayerCollision, so false is the control: the same box, floor and
// zone with the pair left to meet.
struct MatrixCase {
    const char* name;
    int boxLayer;
    int floorLayer;
    bool ignore;
};

class CollisionMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(CollisionMatrixTest, ABoxFallsThroughAFloorOfALayerItIgnores) {
    const MatrixCase& c = GetParam();
    Physics::IgnoreLayerCollision(c.boxLayer, c.floorLayer, c.ignore);
    // Set as box with floor but read as floor with box: the answer must not depend on the order of
    // the two layers.
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(c.floorLayer, c.boxLayer), c.ignore);
    Floor()->SetLayer(c.floorLayer);
    GameObject* box = BodyBox("Box", {0, 1, 0});
    box->SetLayer(c.boxLayer);
    ContactProbe* probe = Probe(box);
    // The zone spans y -3.5 to -2.5. A box resting on the floor never gets near it, while one that
    // falls through crosses it on the way down.
    GameObject* zone = TriggerBox("Zone", {0, -3, 0}, {4, 1, 4});  // below the floor
    zone->SetLayer(c.floorLayer);

    // 60 steps of 0.02 s are 1.2 s, a free fall of about 7 units: from y = 1 to roughly -6, well
    // past the zone.
    Steps(60);

    if (c.ignore) {
        EXPECT_LT(box->GetTransform().Position().y, -3.0f);
        EXPECT_TRUE(probe->log.empty());  // neither the floor nor the zone of that layer
    } else {
        EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);
        // The whole log is compared, so an exit or a second enter while the box settles fails the
        // test too.
        EXPECT_EQ(probe->log, std::vector<std::string>{"CollisionEnter:Floor"});
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, CollisionMatrixTest,
                         ::testing::Values(MatrixCase{"Ignored", 10, 7, true},
                                           MatrixCase{"Kept", 10, 7, false},
                                           MatrixCase{"SameLayerIgnored", 12, 12, true}),
                         CaseName());

TEST_F(PhysicsTest, ALayerChangedWhileTouchingEndsTheContact) {
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject* box = BodyBox("Box", {0, 0, 0});
    Body(box)->SetUseGravity(false);
    // The row is set while the box is still on layer 0, so it changes nothing for this pair until
    // the box moves to layer 5.
    Physics::IgnoreLayerCollision(0, 5);
    ContactProbe* probe = Probe(zone);
    Steps(3);
    // The box stays where it is, in the middle of the zone, so the exit can come only from the
    // layer.
    box->SetLayer(5);
    Steps(3);
    EXPECT_EQ(probe->WithoutStays(), (std::vector<std::string>{"TriggerEnter:Box", "TriggerExit:Box"}));
}

// What the rules decided for a pair holds only while they stay: a change of the matrix or of an
// object's layer between steps is seen by the next step, whichever way it goes.
struct RuleChangeCase {
    const char* name;
    // Runs before the first step and so sets the rules under which the pair is first decided. Both
    // hooks are plain function pointers: their lambdas can't capture and reach the matrix through
    // Physics.
    void (*before)(GameObject& box);
    // Runs between two steps, after three have been taken under the old rules.
    void (*change)(GameObject& box);
    std::vector<std::string> expected;  // the zone's log, stays left out
};

class RuleChangeTest : public PhysicsTest, public ::testing::WithParamInterface<RuleChangeCase> {};

TEST_P(RuleChangeTest, APairIsDecidedAgainOnceItsLayersChange) {
    const RuleChangeCase& c = GetParam();
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject* box = BodyBox("Box", {0, 0, 0});
    Body(box)->SetUseGravity(false);
    // A trigger of its own: the pair is then of two colliders, whose layers the pair's rule reads
    // (a solid child's layers are read for each child pair in every step).
    box->GetComponent<Collider>()->SetIsTrigger(true);
    c.before(*box);
    // One log covers both halves of the test, so the expected list holds what was reported before
    // the change followed by what came after it.
    ContactProbe* probe = Probe(zone);
    Steps(3);
    c.change(*box);
    Steps(3);
    EXPECT_EQ(probe->WithoutStays(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RuleChangeTest,
    ::testing::Values(RuleChangeCase{"MatrixRowRestored",
                                     [](GameObject& box) {
                                         // The pair starts out ignored although the shapes
                                         // overlap, so its one enter belongs to the steps after
                                         // the row is cleared.
                                         Physics::IgnoreLayerCollision(0, 5);
                                         box.SetLayer(5);
                                     },
                                     [](GameObject&) { Physics::IgnoreLayerCollision(0, 5, false); },
                                     {"TriggerEnter:Box"}},
                      RuleChangeCase{"MatrixRowIgnored",
                                     [](GameObject& box) { box.SetLayer(5); },
                                     [](GameObject&) { Physics::IgnoreLayerCollision(0, 5); },
                                     {"TriggerEnter:Box", "TriggerExit:Box"}},
                      RuleChangeCase{"MovedToAMeetingLayer",
                                     [](GameObject& box) {
                                         // The same start as the first case, but the matrix stays
                                         // as it is and the box goes back to layer 0, which meets
                                         // the zone's layer.
                                         Physics::IgnoreLayerCollision(0, 5);
                                         box.SetLayer(5);
                                     },
                                     [](GameObject& box) { box.SetLayer(0); },
                                     {"TriggerEnter:Box"}}),
    CaseName());

TEST_F(PhysicsTest, AKinematicBoxOnTheFloorMadeDynamicMeetsTheFloor) {
    Floor();
    // Half a unit up, the unit box lies flush on the floor from the start. No later movement
    // brings the two together, so the enter has to come from the switch to dynamic.
    GameObject* box = BodyBox("Box", {0, 0.5f, 0});
    Body(box)->SetIsKinematic(true);
    ContactProbe* probe = Probe(box);
    Steps(3);  // kinematic against static: nothing
    EXPECT_TRUE(probe->log.empty());
    Body(box)->SetIsKinematic(false);
    Steps(3);
    EXPECT_EQ(probe->Count("CollisionEnter:Floor"), 1);
}

class ProjectFileTest : public PhysicsTest {
protected:
    // Set in the constructor because gtest runs it before SetUp, where the engine starts and reads
    // the project file from this folder.
    ProjectFileTest() { config.assetsDir = FixturesDir() / "fixtures" / "physics" / "assets"; }
};

TEST_F(ProjectFileTest, TheProjectFileNamesLayersSetsGravityAndTheMatrix) {
    EXPECT_EQ(Physics::NameToLayer("GHOST"), 8);
    EXPECT_EQ(Physics::LayerName(9), "WALL");
    EXPECT_EQ(Physics::NameToLayer("NOPE"), -1);
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -20, 0));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));

    StaticBox("Wall", {0, 0, 0}, {10, 1, 10})->SetLayer(9);
    GameObject* ghost = BodyBox("Ghost", {0, 2, 0});
    ghost->SetLayer(8);
    // At the file's gravity of 20 the ghost falls about 3.7 units in 30 steps, from 2 to about
    // -1.7. At the default 9.81 it would fall only about 1.8 and miss the bound, so this checks
    // the gravity as well as the matrix.
    Steps(30);
    EXPECT_LT(ghost->GetTransform().Position().y, -1.0f);
}

// Row 3 forbids layer 5 while row 5 allows 3; row 7 allows 6 while row 6 forbids 7: whichever row
// says no, the pair never meets, in either order of asking and for either body.
class OneSidedMatrixTest : public PhysicsTest {
protected:
    OneSidedMatrixTest() {
        std::string rows;
        for (int row = 0; row < 32; ++row) {
            // One character for each other layer: '1' lets the row's layer meet it, '0' forbids
            // it.
            std::string bits(32, '1');
            if (row == 3)
                bits[5] = '0';
            if (row == 6)
                bits[7] = '0';
            rows += std::string(row ? ", " : "") + "\"" + bits + "\"";
        }
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before SetUp starts the engine.
        std::ofstream(TempDir() / "project.json") << "{\"physics\": {\"collisionMatrix\": [" << rows << "]}}";
        config.assetsDir = TempDir();
    }
};

TEST_F(OneSidedMatrixTest, APairForbiddenByOneRowNeverMeets) {
    const int pairs[][2] = {{3, 5}, {5, 3}, {6, 7}, {7, 6}};
    for (const auto& pair : pairs) {
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(pair[0], pair[1])) << pair[0] << " with " << pair[1];
    }
    // Rows 3 and 6 each hold a '0', but for layers 5 and 7: a forbidden pair must not spread to
    // the rest of its row.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 6));
    float x = 0;
    for (const auto& pair : pairs) {
        StaticBox("Floor", {x, -0.5f, 0}, {2, 1, 2})->SetLayer(pair[1]);
        BodyBox("Box", {x, 1, 0})->SetLayer(pair[0]);
        // The floors are 2 wide and stand 5 apart, so each box has only its own floor beneath it.
        x += 5;
    }
    // The control: layer 3 over layer 6 is allowed, so this box must land. Its own name keeps it
    // out of the loop over the falling ones.
    GameObject* kept = BodyBox("Kept", {x, 1, 0});
    kept->SetLayer(3);
    StaticBox("Floor", {x, -0.5f, 0}, {2, 1, 2})->SetLayer(6);
    Steps(60);
    for (GameObject* object : World::Objects()) {
        // The world's list can hold null entries, so each is checked before its name is read.
        if (object && object->Name() == "Box") {
            EXPECT_LT(object->GetTransform().Position().y, -1.0f) << "layer " << object->Layer();
        }
    }
    EXPECT_NEAR(kept->GetTransform().Position().y, 0.5f, 0.05f);
}

class BrokenProjectFileTest : public PhysicsTest {
protected:
    BrokenProjectFileTest() { config.assetsDir = FixturesDir() / "fixtures" / "physics" / "broken"; }
    void SetUp() override {
        // Cleared before the base SetUp, which loads the project file: the report is kept for the
        // test to count, and messages of earlier tests are not.
        LogCapture::Clear();
        PhysicsTest::SetUp();
    }
};

TEST_F(BrokenProjectFileTest, ABrokenProjectFileIsReportedOnceAndTheDefaultsStay) {
    EXPECT_EQ(LogCapture::Count("project.json: /physics/collisionMatrix/3: expected only '0' and '1'"), 1);
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -9.81f, 0));
    // The intact project file forbids this pair; with the matrix rejected, the default of meeting
    // stands.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
    GameObject* box = BodyBox("Box", {0, 1, 0});
    Floor();
    Steps(40);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.05f);
}

}  // namespace

namespace {

TEST_F(ProjectFileTest, BodiesCollidersAndJointsLoadFromASceneFile) {
    LoadScene("PhysicsScene");
    GameObject* lamp = Named("Lamp");
    GameObject* crate = Named("Crate");
    GameObject* forearm = Named("Forearm");
    // An assertion rather than an expectation, since the lines below dereference all three.
    ASSERT_TRUE(lamp && crate && forearm);
    Rigidbody* lampBody = lamp->GetComponent<Rigidbody>();
    EXPECT_EQ(lampBody->Mass(), 3.0f);
    EXPECT_EQ(lampBody->Drag(), 0.5f);
    EXPECT_EQ(lampBody->Constraints(), RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(lamp->GetComponent<BoxCollider>()->Center(), Vector3(0, -0.1f, 0));
    // The joint's reference to another object must resolve to the very body loaded in this scene,
    // not to a copy.
    EXPECT_EQ(lamp->GetComponent<FixedJoint>()->ConnectedBody(), Named("Anchor")->GetComponent<Rigidbody>());
    EXPECT_EQ(crate->GetComponent<BoxCollider>()->Friction(), 0.2f);
    auto* reach = Named("Reach")->GetComponent<CapsuleCollider>();
    EXPECT_TRUE(reach->IsTrigger());
    EXPECT_EQ(reach->Direction(), 2);
    // The capsule sits on an object of its own yet must count as part of the crate's body.
    EXPECT_EQ(reach->AttachedRigidbody(), crate->GetComponent<Rigidbody>());
    EXPECT_EQ(forearm->GetComponent<CharacterJoint>()->Swing1Limit(), 30.0f);

    Steps(100);
    EXPECT_NEAR(lamp->GetTransform().Position().y, 5.0f, 0.02f);   // held by the joint
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);  // landed on the mesh level
    EXPECT_NEAR(Math::Distance(forearm->GetTransform().TransformPoint({0, 0.5f, 0}), {-3, 4.5f, 0}), 0.0f,
                0.05f);
    std::vector<Vector3> floor;
    Physics::CollectWalkableTriangles(floor);
    // Three points to a triangle, so two triangles: a walkable box would add 12 more.
    EXPECT_EQ(floor.size(), 6u);
}

}  // namespace
