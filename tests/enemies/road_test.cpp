// Roads: the side a road faces, its bot count and highlight, and the fog band of road and wall.

#include <gtest/gtest.h>

#include "enemies_fixture.h"

namespace {

// Checks what a road works out from its rotation, how bots arriving and leaving change its look,
// and how fog fades on the road and its wall. The side test builds bare roads, while the others
// use road 1 of the loaded level and compare materials before and after each change. Fades run on
// simulated time, so exact values are read only after more than a second.
struct SideCase {
    const char* what;
    Vector3 euler;
    int side;
};

// Side 1 is also the answer for anything not squarely along z: 80 degrees about x gives an up axis
// of about (0, 0.17, 0.98), which is already too far from +z for side 2.
TEST_F(EnemiesTest, ARoadsSideComesFromTheWayItsUpAxisFaces) {
    const SideCase cases[] = {
        {"up along -z", {-90, 0, 0}, 0},
        {"up along +x", {90, 90, 0}, 1},
        {"up along -x", {90, -90, 0}, 1},
        {"up along +z", {90, 0, 0}, 2},
        {"up along +z, tilted a little", {80, 0, 0}, 1},
    };
    std::vector<std::pair<const SideCase*, Road*>> roads;
    for (const SideCase& c : cases) {
        GameObject* object = NewObject(c.what);
        object->GetTransform().SetEulerAngles(c.euler);
        roads.emplace_back(&c, object->AddComponent<Road>());
    }
    // The side is worked out on this first frame, so every rotation has to be set before it.
    RunFrames(1);
    for (auto& [c, road] : roads)
        EXPECT_EQ(road->SideId(), c->side) << c->what;
    // A road turned later keeps the side it got on its first frame.
    roads[0].second->GetTransform().SetEulerAngles({90, 0, 0});
    RunFrames(1);
    EXPECT_EQ(roads[0].second->SideId(), 0);
}

TEST_F(EnemiesTest, ARoadIsHighlightedWhileItsCountIsAboveZero) {
    LoadWalls();
    Road* road = RoadById(1);
    MeshRenderer* renderer = road->GetComponent<MeshRenderer>();
    const std::shared_ptr<Material> normal = renderer->SharedMaterial();
    ASSERT_TRUE(normal);
    road->IncreaseEnemiesOnRoad();
    const std::shared_ptr<Material> busy = renderer->SharedMaterial();
    EXPECT_NE(busy, normal);
    EXPECT_TRUE(road->IsBusy());
    road->IncreaseEnemiesOnRoad();
    road->DecreaseEnemiesOnRoad();
    EXPECT_EQ(renderer->SharedMaterial(), busy) << "one bot is still on it";
    road->DecreaseEnemiesOnRoad();
    EXPECT_EQ(renderer->SharedMaterial(), normal);
    EXPECT_FALSE(road->IsBusy());
    road->DecreaseEnemiesOnRoad();
    EXPECT_EQ(road->EnemiesOnRoad(), -1) << "the count is not clamped";
    EXPECT_EQ(renderer->SharedMaterial(), normal);
    // The count has run 1, 2, 1, 0, -1 and now returns to 0. The road is highlighted all the same,
    // since the look follows the increase and not the number.
    road->IncreaseEnemiesOnRoad();
    EXPECT_EQ(renderer->SharedMaterial(), busy) << "every increase highlights, whatever the count";
    EXPECT_TRUE(road->IsBusy());
}

TEST_F(EnemiesTest, TheLatestFogChangeDecidesTheBandOfRoadAndWall) {
    LoadWalls();
    Road* road = RoadById(1);
    Material& lane = *road->GetComponent<MeshRenderer>()->GetMaterial();
    Material& wall = *Named("WallNorth")->GetComponent<MeshRenderer>()->GetMaterial();
    float before = lane.GetFloat(Road::FOG_END);
    road->ChangeFogVisibillity(false);
    RunSeconds(0.5);
    float halfway = lane.GetFloat(Road::FOG_END);
    EXPECT_GT(halfway, before);
    EXPECT_LT(halfway, 9.41f) << "a fade takes a second";
    // This fade is cut short after 0.3 s by the next change, whose 1.2 s wait outlasts a full
    // fade.
    road->ChangeFogVisibillity(true);
    RunSeconds(0.3);
    road->ChangeFogVisibillity(false);
    RunSeconds(1.2);
    for (Material* m : {&lane, &wall}) {
        EXPECT_FLOAT_EQ(m->GetFloat(Road::FOG_START), -6);
        EXPECT_FLOAT_EQ(m->GetFloat(Road::FOG_END), 9.41f);
    }
    // The highlight shows the same band as the plain look: a bot arriving does not unfog the road.
    road->IncreaseEnemiesOnRoad();
    Material& busy = *road->GetComponent<MeshRenderer>()->GetMaterial();
    EXPECT_NE(&busy, &lane);
    EXPECT_FLOAT_EQ(busy.GetFloat(Road::FOG_END), 9.41f);
    road->ChangeFogVisibillity(true);
    RunSeconds(1.2);
    // The fog cleared while the highlight was showing, so the plain material has to have followed
    // unseen for this to read -2.93.
    road->DecreaseEnemiesOnRoad();
    EXPECT_FLOAT_EQ(road->GetComponent<MeshRenderer>()->GetMaterial()->GetFloat(Road::FOG_END), -2.93f);
}

}  // namespace
