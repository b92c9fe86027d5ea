// Scene queries on the real Bullet world: ray casts (first hit, all hits in order), layer masks,
// triggers, box sweeps with an orientation, and sphere overlaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "case_name.h"
#include "physics_fixture.h"

namespace {

class QueryTest : public PhysicsTest {
protected:
    // Along +x from the origin: a box on layer 8 at 5, a trigger on layer 8 at 7, a dynamic body's
    // box on layer 9 at 10, a box on layer 8 at 15.
    void SetUp() override {
        PhysicsTest::SetUp();
        StaticBox("Near", {5, 0, 0})->SetLayer(8);
        TriggerBox("Zone", {7, 0, 0})->SetLayer(8);
        GameObject* body = BodyBox("Body", {10, 0, 0});
        Body(body)->SetUseGravity(false);
        body->SetLayer(9);
        StaticBox("Far", {15, 0, 0})->SetLayer(8);
        Steps(1);
    }

    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> names;
        for (const RaycastHit& hit : hits)
            names.push_back(hit.GetGameObject()->Name());
        return names;
    }

    std::vector<RaycastHit> hits;
};

TEST_F(QueryTest, RaycastAllReturnsEveryColliderNearestFirst) {
    Physics::RaycastAll({0, 0, 0}, {2, 0, 0}, hits, 100);
    ASSERT_EQ(Names(hits), (std::vector<std::string>{"Near", "Zone", "Body", "Far"}));
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 6.5f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hits[3].distance, 14.5f, 1e-3f);
    EXPECT_NEAR(hits[2].point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hits[2].normal.x, -1.0f, 1e-3f);
    EXPECT_NE(hits[2].GetRigidbody(), nullptr);
}

struct MaskCase {
    const char* name;
    LayerMask mask;
    QueryTriggers triggers;
    float maxDistance;
    std::vector<std::string> expected;
};

class RayMaskTest : public QueryTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RayMaskTest, LayerMasksTriggersAndLengthChooseTheHits) {
    const MaskCase& c = GetParam();
    Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, hits, c.maxDistance, c.mask, c.triggers);
    EXPECT_EQ(Names(hits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RayMaskTest,
    ::testing::Values(
        MaskCase{"Layer8", LayerMask::Layer(8), QueryTriggers::Collide, 100, {"Near", "Zone", "Far"}},
        MaskCase{"Layer9", LayerMask::Layer(9), QueryTriggers::Collide, 100, {"Body"}},
        MaskCase{"NoTriggers", LayerMask::All(), QueryTriggers::Ignore, 100, {"Near", "Body", "Far"}},
        MaskCase{"Short", LayerMask::All(), QueryTriggers::Collide, 8, {"Near", "Zone"}},
        MaskCase{"Nothing", LayerMask::Layer(3), QueryTriggers::Collide, 100, {}}),
    CaseName());

TEST_F(QueryTest, RaycastReportsTheFirstAcceptedHitOrZerosWhenNone) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, LayerMask::Layer(9)));
    EXPECT_EQ(hit.GetGameObject()->Name(), "Body");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.GetGameObject()->Name(), "Near");

    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}, hit, 100));
    EXPECT_EQ(hit.point, Math::ZERO);
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit, 100));
}

TEST_F(PhysicsTest, ARayDownFindsAMeshFloorWithItsNormal) {
    GameObject* level = NewObject("Level");
    level->GetTransform().SetPosition({0, -1, 0});
    level->AddComponent<MeshCollider>()->SetPlane({20, 20});
    Steps(1);
    std::vector<RaycastHit> hits;
    Physics::RaycastAll({3, 0.1f, 2}, {0, -1, 0}, hits, 2);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.y, -1.0f, 1e-4f);
    EXPECT_NEAR(hits[0].distance, 1.1f, 1e-4f);
    EXPECT_NEAR(std::fabs(hits[0].normal.y), 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, ABoxSweepFollowsARotatedDirectionAndItsOrientation) {
    // Targets along the diagonal (1, 0, 1) and one beside it.
    StaticBox("OnLineNear", {4, 0, 4});
    StaticBox("OnLineFar", {8, 0, 8});
    StaticBox("Beside", {6, 0, 2});  // 2.8 units off the line
    Steps(1);
    Vector3 direction = Math::Normalized({1, 0, 1});
    std::vector<RaycastHit> hits;

    // A thin plank lying along the direction of travel misses what is beside the line.
    Quaternion along = Math::LookRotation(direction);
    Physics::BoxCastAll({0, 0, 0}, {0.1f, 0.1f, 2.5f}, direction, hits, along, 20);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].GetGameObject()->Name(), "OnLineNear");
    EXPECT_EQ(hits[1].GetGameObject()->Name(), "OnLineFar");
    EXPECT_LT(hits[0].distance, hits[1].distance);
    // The plank's front end (2.5 ahead) meets the near box's corner about 5.66 − 0.71 − 2.5 along.
    EXPECT_NEAR(hits[0].distance, 2.45f, 0.1f);

    // The same plank turned across the direction sweeps a wide path and catches it.
    Quaternion across = Math::LookRotation(Math::Normalized({1, 0, -1}));
    Physics::BoxCastAll({0, 0, 0}, {0.1f, 0.1f, 2.5f}, direction, hits, across, 20);
    std::vector<std::string> names;
    for (const RaycastHit& hit : hits)
        names.push_back(hit.GetGameObject()->Name());
    EXPECT_NE(std::find(names.begin(), names.end(), "Beside"), names.end());
}

TEST_F(PhysicsTest, ABoxSweepReportsWhatItStartsInAtDistanceZero) {
    StaticBox("Around", {0, 0, 0}, {2, 2, 2});
    StaticBox("Ahead", {0, 0, 5});
    Steps(1);
    std::vector<RaycastHit> hits;
    Physics::BoxCastAll({0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 1}, hits, Math::IDENTITY, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].GetGameObject()->Name(), "Around");
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Math::ZERO);
    EXPECT_EQ(hits[1].GetGameObject()->Name(), "Ahead");
    EXPECT_NEAR(hits[1].distance, 4.25f, 0.05f);
}

std::vector<std::string> SortedNames(const std::vector<Collider*>& colliders) {
    std::vector<std::string> out;
    for (Collider* c : colliders)
        out.push_back(c->GetGameObject().Name());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PhysicsTest, ASphereOverlapFindsEveryShapeItTouches) {
    StaticBox("Box", {3, 0, 0})->SetLayer(8);  // nearest point 2.5 away
    GameObject* ball = NewObject("Ball");
    ball->GetTransform().SetPosition({0, 0, 4});  // nearest point 3.5 away
    ball->AddComponent<SphereCollider>();
    GameObject* pill = NewObject("Pill");
    pill->GetTransform().SetPosition({0, 0, -3});  // lying along x: nearest point 2.5 away
    pill->AddComponent<CapsuleCollider>()->SetDirection(0);
    TriggerBox("Zone", {0, 3, 0});  // nearest point 2.5 away
    GameObject* level = NewObject("Level");
    level->GetTransform().SetPosition({0, -2, 0});
    level->AddComponent<MeshCollider>()->SetPlane({50, 50});  // 2 below
    GameObject* body = BodyBox("Body", {-2.9f, 0, 0});        // nearest point 2.4 away
    Body(body)->SetUseGravity(false);
    Steps(1);

    std::vector<Collider*> found;
    auto names = [&found] { return SortedNames(found); };
    Physics::OverlapSphere({0, 0, 0}, 2.6f, found);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Box", "Level", "Pill", "Zone"}));
    Physics::OverlapSphere({0, 0, 0}, 2.6f, found, LayerMask::All(), QueryTriggers::Ignore);
    EXPECT_EQ(names(), (std::vector<std::string>{"Body", "Box", "Level", "Pill"}));
    Physics::OverlapSphere({0, 0, 0}, 2.6f, found, LayerMask::Layer(8));
    EXPECT_EQ(names(), (std::vector<std::string>{"Box"}));
    Physics::OverlapSphere({0, 0, 0}, 1.9f, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(PhysicsTest, ABoxOverlapFindsWhatItsTurnedShapeTouches) {
    // Around a box of half size 1 at the origin: turned 45 degrees about y its corners reach 1.41
    // along x and z, while its sides pass 0.70 from (1.2, 1.2).
    StaticBox("Box", {1.85f, 0, 0})->SetLayer(8);  // 0.35 beyond the square's side, 0.06 inside the corner
    GameObject* ball = NewObject("Ball");
    ball->GetTransform().SetPosition({0, 0, 1.8f});
    ball->AddComponent<SphereCollider>();  // 0.8 from the side, 0.39 from the corner: radius 0.5
    GameObject* pill = NewObject("Pill");
    pill->GetTransform().SetPosition({1.2f, 0, 1.2f});
    pill->AddComponent<CapsuleCollider>();  // upright, radius 0.5: 0.28 from the square's corner
    GameObject* body = BodyBox("Body", {-1.85f, 0, 0});
    Body(body)->SetUseGravity(false);
    TriggerBox("Zone", {0, 1.3f, 0});  // 0.2 into the top
    GameObject* level = NewObject("Level");
    level->GetTransform().SetPosition({0, -0.9f, 0});
    level->AddComponent<MeshCollider>()->SetPlane({50, 50});  // 0.1 above the bottom
    Steps(1);

    std::vector<Collider*> found;
    auto names = [&found] { return SortedNames(found); };
    const Vector3 half(1, 1, 1);
    const Quaternion turned = Math::Euler(0, 45, 0);
    Physics::OverlapBox(Math::ZERO, half, found);
    EXPECT_EQ(names(), (std::vector<std::string>{"Level", "Pill", "Zone"}));
    Physics::OverlapBox(Math::ZERO, half, found, turned);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ball", "Body", "Box", "Level", "Zone"}));
    Physics::OverlapBox(Math::ZERO, half, found, turned, LayerMask::All(), QueryTriggers::Ignore);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ball", "Body", "Box", "Level"}));
    Physics::OverlapBox(Math::ZERO, half, found, turned, LayerMask::Layer(8));
    EXPECT_EQ(names(), (std::vector<std::string>{"Box"}));
    Physics::OverlapBox({0, 20, 0}, half, found, turned);
    EXPECT_TRUE(found.empty());
}

// One target of each shape, the ray's start and direction, and where it must enter (or that it
// must miss, a ray starting inside the target included).
struct RayShapeCase {
    const char* name;
    ColliderShape shape;
    bool onBody;  // a child of a dynamic body's compound instead of a static collider
    Vector3 origin;
    Vector3 direction;
    bool hits;
    float distance;
    Vector3 normal;
};

class RayShapeTest : public PhysicsTest, public ::testing::WithParamInterface<RayShapeCase> {};

TEST_P(RayShapeTest, ARayEntersEachShapeWhereItsSurfaceIs) {
    const RayShapeCase& c = GetParam();
    // The target at (0, 0, 0): a box 2 × 2 × 2 turned 45 degrees about y, a sphere of radius 1, or
    // an upright capsule of radius 0.5 and height 3 whose cap centres are at y = ±1.
    GameObject* target = NewObject("Target");
    target->GetTransform().SetPosition({0, 0, 0});
    switch (c.shape) {
        case ColliderShape::Box:
            target->GetTransform().SetEulerAngles({0, 45, 0});
            target->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
            break;
        case ColliderShape::Sphere:
            target->AddComponent<SphereCollider>()->SetRadius(1);
            break;
        default: {
            auto* capsule = target->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.5f);
            capsule->SetHeight(3);
            break;
        }
    }
    if (c.onBody)
        target->AddComponent<Rigidbody>()->SetUseGravity(false);
    Steps(1);
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "RaycastAll" : "Raycast");
        RaycastHit hit;
        bool found = false;
        if (all) {
            std::vector<RaycastHit> hits;
            Physics::RaycastAll(c.origin, c.direction, hits, 10);
            found = !hits.empty();
            if (found)
                hit = hits[0];
        } else {
            found = Physics::Raycast(c.origin, c.direction, hit, 10);
        }
        ASSERT_EQ(found, c.hits);
        if (!c.hits)
            continue;
        EXPECT_EQ(hit.GetGameObject(), target);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        Vector3 expectedPoint = c.origin + Math::Normalized(c.direction) * c.distance;
        EXPECT_NEAR(Math::Distance(hit.point, expectedPoint), 0.0f, 1e-3f);
        EXPECT_NEAR(Math::Distance(hit.normal, c.normal), 0.0f, 1e-3f);
    }
}

const float DIAGONAL = std::sqrt(2.0f);
const float HALF_DIAGONAL = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Shapes, RayShapeTest,
    ::testing::Values(
        // The turned box's corner edge points along +x, 1.41 out; its faces face the diagonals.
        RayShapeCase{"BoxNearItsCornerEdge",
                     ColliderShape::Box,
                     false,
                     {5, 0.5f, 0.3f},
                     {-1, 0, 0},
                     true,
                     5 - DIAGONAL + 0.3f,
                     {HALF_DIAGONAL, 0, HALF_DIAGONAL}},
        RayShapeCase{"BoxFace",
                     ColliderShape::Box,
                     false,
                     {4, 0, 4},
                     {-1, 0, -1},
                     true,
                     4 * DIAGONAL - 1,
                     {HALF_DIAGONAL, 0, HALF_DIAGONAL}},
        RayShapeCase{"BoxTop", ColliderShape::Box, true, {0.3f, 6, 0.2f}, {0, -2, 0}, true, 5, {0, 1, 0}},
        RayShapeCase{"BoxPassesTheCorner", ColliderShape::Box, false, {5, 0, 1.5f}, {-1, 0, 0}, false, 0, {}},
        RayShapeCase{"FromInsideTheBox", ColliderShape::Box, true, {0.5f, 0, 0}, {1, 0, 0}, false, 0, {}},
        RayShapeCase{"Sphere", ColliderShape::Sphere, false, {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}},
        RayShapeCase{"SphereOffCentre",
                     ColliderShape::Sphere,
                     true,
                     {3, 0.6f, 0},
                     {-1, 0, 0},
                     true,
                     2.2f,
                     {0.8f, 0.6f, 0}},
        RayShapeCase{"SphereMissed", ColliderShape::Sphere, false, {3, 1.01f, 0}, {-1, 0, 0}, false, 0, {}},
        RayShapeCase{
            "FromInsideTheSphere", ColliderShape::Sphere, false, {0, 0.5f, 0}, {0, 1, 0}, false, 0, {}},
        RayShapeCase{
            "CapsuleSide", ColliderShape::Capsule, false, {4, 0.7f, 0}, {-1, 0, 0}, true, 3.5f, {1, 0, 0}},
        RayShapeCase{
            "CapsuleCap", ColliderShape::Capsule, true, {0, 5, 0}, {0, -1, 0}, true, 3.5f, {0, 1, 0}},
        RayShapeCase{"CapsuleCapSlanted",
                     ColliderShape::Capsule,
                     false,
                     {3, -1.3f, 0},
                     {-1, 0, 0},
                     true,
                     3 - 0.4f,
                     {0.8f, -0.6f, 0}},
        RayShapeCase{
            "CapsuleOverTheTop", ColliderShape::Capsule, false, {3, 1.55f, 0}, {-1, 0, 0}, false, 0, {}},
        RayShapeCase{
            "FromInsideTheCapsule", ColliderShape::Capsule, true, {0, 1.2f, 0}, {0, -1, 0}, false, 0, {}}),
    CaseName());

TEST_F(PhysicsTest, ClosestPointLiesOnTheSurfaceOrIsThePointItselfInside) {
    GameObject* box = StaticBox("Box", {0, 0, 0}, {2, 2, 2});
    box->GetTransform().SetEulerAngles({0, 45, 0});
    Collider* collider = box->GetComponent<BoxCollider>();
    Vector3 outside = collider->ClosestPoint({5, 0, 0});
    EXPECT_NEAR(outside.x, std::sqrt(2.0f), 1e-4f);  // the box's corner points along +x
    EXPECT_NEAR(outside.z, 0.0f, 1e-4f);
    EXPECT_EQ(collider->ClosestPoint({0.2f, 0.3f, 0}), Vector3(0.2f, 0.3f, 0));

    GameObject* pill = NewObject("Pill");
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3);
    EXPECT_NEAR(capsule->ClosestPoint({0, 10, 0}).y, 1.5f, 1e-4f);
    EXPECT_NEAR(capsule->ClosestPoint({3, 0.2f, 0}).x, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, WalkableCollidersGiveUpwardFloorTriangles) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {10, 1, 10});
    ground->GetComponent<BoxCollider>()->SetWalkable(true);
    GameObject* ramp = NewObject("Ramp");
    auto* mesh = ramp->AddComponent<MeshCollider>();
    mesh->SetPlane({4, 4});
    mesh->SetWalkable(true);
    ramp->GetTransform().SetPosition({20, 0, 0});
    StaticBox("Wall", {0, 2, 5});                                                   // not walkable
    TriggerBox("Zone", {0, 1, 0})->GetComponent<BoxCollider>()->SetWalkable(true);  // triggers never are

    std::vector<Vector3> triangles;
    Physics::CollectWalkableTriangles(triangles);
    ASSERT_EQ(triangles.size(), (12u + 2u) * 3u);
    int up = 0;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        Vector3 normal =
            Math::Normalized(Math::Cross(triangles[i + 1] - triangles[i], triangles[i + 2] - triangles[i]));
        Vector3 centre = (triangles[i] + triangles[i + 1] + triangles[i + 2]) / 3.0f;
        if (normal.y > 0.99f)
            ++up;
        // Every triangle faces away from its own shape's middle.
        Vector3 middle = centre.x > 10 ? Vector3(20, -1, 0) : Vector3(0, -0.5f, 0);
        EXPECT_GT(Math::Dot(normal, centre - middle), 0.0f) << i / 3;
    }
    EXPECT_EQ(up, 2 + 2);  // the ground's top and the ramp
}

}  // namespace

namespace {

TEST_F(PhysicsTest, QueriesSeeAnObjectPlacedByCodeBeforeTheNextStep) {
    GameObject* crate = BodyBox("Crate", {0, 0, 0});
    Body(crate)->SetUseGravity(false);
    Steps(1);
    crate->GetTransform().SetPosition({0, 0, 6});  // placed, no step since
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0.1f}, {0, 0, 1}, hit, 20));
    EXPECT_NEAR(hit.distance, 5.4f, 1e-3f);
    std::vector<Collider*> found;
    Physics::OverlapSphere({0, 0, 6}, 0.1f, found);
    EXPECT_EQ(found.size(), 1u);
}

}  // namespace

namespace {

constexpr int LAYER_A = 12;
constexpr int LAYER_B = 14;

// The distance of the first hit along +z from the origin on one layer, or -1 when none.
float FirstHitAlongZ(int layer) {
    RaycastHit hit;
    return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 50, LayerMask::Layer(layer)) ? hit.distance : -1;
}

// A query on one layer after a move on another answers as before, and the next query on the moved
// layer sees the move, whichever order they come in.
TEST_F(PhysicsTest, AQueryOnOneLayerDoesNotHideAMoveOnAnotherFromTheNext) {
    StaticBox("Still", {0, 0, 4})->SetLayer(LAYER_A);
    GameObject* moved = StaticBox("Moved", {0, 0, 10});
    moved->SetLayer(LAYER_B);
    Steps(1);
    moved->GetTransform().SetPosition({0, 0, 20});
    EXPECT_NEAR(FirstHitAlongZ(LAYER_A), 3.5f, 1e-3f);
    EXPECT_NEAR(FirstHitAlongZ(LAYER_B), 19.5f, 1e-3f);
    moved->GetTransform().SetPosition({0, 0, 30});
    EXPECT_NEAR(FirstHitAlongZ(LAYER_B), 29.5f, 1e-3f);
    EXPECT_NEAR(FirstHitAlongZ(LAYER_A), 3.5f, 1e-3f);
}

// A body moved by code carries every collider under it, whatever their layers: a query on either
// layer sees its collider at the new place, and so does one on the body's own layer after them.
TEST_F(PhysicsTest, ABodyMovedByCodeCarriesItsCollidersOnEveryLayerIntoTheQueries) {
    GameObject* carrier = NewObject("Carrier");
    carrier->GetTransform().SetPosition({0, 0, 5});
    carrier->AddComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* front = StaticBox("Front", {0, 0, 5}, {0.5f, 0.5f, 0.5f});
    front->GetTransform().SetParent(&carrier->GetTransform(), true);
    front->SetLayer(LAYER_A);
    GameObject* back = StaticBox("Back", {0, 0, 7}, {0.5f, 0.5f, 0.5f});
    back->GetTransform().SetParent(&carrier->GetTransform(), true);
    back->GetComponent<BoxCollider>()->SetIsTrigger(true);
    back->SetLayer(LAYER_B);
    Steps(1);
    ASSERT_NEAR(FirstHitAlongZ(LAYER_A), 4.75f, 1e-3f);
    ASSERT_NEAR(FirstHitAlongZ(LAYER_B), 6.75f, 1e-3f);

    carrier->GetTransform().SetPosition({0, 0, 15});
    EXPECT_NEAR(FirstHitAlongZ(LAYER_B), 16.75f, 1e-3f);
    EXPECT_NEAR(FirstHitAlongZ(LAYER_A), 14.75f, 1e-3f);
    carrier->GetTransform().SetPosition({0, 0, 25});
    EXPECT_NEAR(FirstHitAlongZ(LAYER_A), 24.75f, 1e-3f);
    EXPECT_NEAR(FirstHitAlongZ(LAYER_B), 26.75f, 1e-3f);
    std::vector<Collider*> found;
    Physics::OverlapSphere({0, 0, 27}, 0.1f, found, LayerMask::Layer(LAYER_B));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(&found[0]->GetGameObject(), back);
}

}  // namespace

namespace {

// A ray keeps the list of the colliders on its layers between casts; each change that can put a
// collider on them or take one off must show in the next cast. Below the ray's origin: "Far", a
// slab on layer 3 at 5 down; "Near", one at 2 down on layer 6; "Off", one at 1.5 down on layer 3
// whose collider is switched off; and "Bare", an object on layer 3 at 1 down with no collider.
struct Slabs {
    GameObject* far;
    GameObject* near;
    GameObject* off;
    GameObject* bare;
};

struct KeptListCase {
    const char* name;
    void (*change)(const Slabs& slabs);
    QueryTriggers triggers;
    const char* expected;     // the nearest hit on layer 3 after the change, or "" for none
    bool frameAfter = false;  // a destroyed component goes at the end of the frame
};

const KeptListCase KEPT_LIST_CASES[] = {
    {"ASlabTakesTheLayer", [](const Slabs& s) { s.near->SetLayer(3); }, QueryTriggers::Collide, "Near"},
    {"TheSlabLeavesTheLayer", [](const Slabs& s) { s.far->SetLayer(6); }, QueryTriggers::Collide, ""},
    {"TheSlabIsSwitchedOff", [](const Slabs& s) { s.far->GetComponent<BoxCollider>()->SetEnabled(false); },
     QueryTriggers::Collide, ""},
    {"ASlabIsSwitchedOn", [](const Slabs& s) { s.off->GetComponent<BoxCollider>()->SetEnabled(true); },
     QueryTriggers::Collide, "Off"},
    {"OneSlabOffAnotherOn",
     [](const Slabs& s) {
         s.far->GetComponent<BoxCollider>()->SetEnabled(false);
         s.off->GetComponent<BoxCollider>()->SetEnabled(true);
     },
     QueryTriggers::Collide, "Off"},
    {"AColliderIsAdded",
     [](const Slabs& s) {
         s.bare->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
     },
     QueryTriggers::Collide, "Bare"},
    {"TheSlabIsDestroyed", [](const Slabs& s) { Destroy(s.far->GetComponent<BoxCollider>()); },
     QueryTriggers::Collide, "", true},
    {"TheSlabBecomesATrigger", [](const Slabs& s) { s.far->GetComponent<BoxCollider>()->SetIsTrigger(true); },
     QueryTriggers::Ignore, ""},
    {"TheSlabRidesABody", [](const Slabs& s) { s.far->AddComponent<Rigidbody>()->SetIsKinematic(true); },
     QueryTriggers::Collide, "Far"},
};

class KeptListTest : public PhysicsTest, public ::testing::WithParamInterface<KeptListCase> {};

TEST_P(KeptListTest, TheNextRayOnTheLayerSeesTheChange) {
    const KeptListCase& c = GetParam();
    Slabs slabs{StaticBox("Far", {0, -5.5f, 0}, {4, 1, 4}), StaticBox("Near", {0, -2.5f, 0}, {4, 1, 4}),
                StaticBox("Off", {0, -2, 0}, {4, 1, 4}), NewObject("Bare")};
    slabs.far->SetLayer(3);
    slabs.near->SetLayer(6);
    slabs.off->SetLayer(3);
    slabs.off->GetComponent<BoxCollider>()->SetEnabled(false);
    slabs.bare->SetLayer(3);
    slabs.bare->GetTransform().SetPosition({0, -1.5f, 0});
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, -1, 0}, hit, 20, LayerMask::Layer(3), c.triggers));
    ASSERT_EQ(hit.GetGameObject(), slabs.far);

    c.change(slabs);
    if (c.frameAfter)
        Steps(1);
    bool found = Physics::Raycast({0, 0, 0}, {0, -1, 0}, hit, 20, LayerMask::Layer(3), c.triggers);
    EXPECT_EQ(found ? hit.GetGameObject()->Name() : std::string(), c.expected);
    std::vector<RaycastHit> all;
    Physics::RaycastAll({0, 0, 0}, {0, -1, 0}, all, 20, LayerMask::Layer(3), c.triggers);
    EXPECT_EQ(all.empty() ? std::string() : all[0].GetGameObject()->Name(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptListTest, ::testing::ValuesIn(KEPT_LIST_CASES), CaseName());

}  // namespace
