#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/physics.h"
#include "tools/floor_map.h"

namespace {

constexpr int PLAYER_FENCE = 9;

/// A 16 m square walkable floor (top at y = 0) around `center`, split at x = center + 2 by a
/// fence, with or without a 3 m opening in its middle. The two layouts stand 60 m apart, out of
/// each other's survey.
class FloorMapTest : public EngineFixture {
protected:
    static inline const Vector3 WITH_OPENING{0, 0, 0};
    static inline const Vector3 CLOSED{60, 0, 0};

    void SetUp() override {
        EngineFixture::SetUp();
        Build(WITH_OPENING, true);
        Build(CLOSED, false);
        RunFrames(1);
        _open.Survey(WITH_OPENING);
        _closed.Survey(CLOSED);
    }
    void Build(const Vector3& center, bool opening) {
        GameObject* floor = NewObject("Floor");
        floor->GetTransform().SetPosition(center + Vector3{0, -0.5f, 0});
        auto* box = floor->AddComponent<BoxCollider>();
        box->SetSize({16, 1, 16});
        box->SetWalkable(true);
        if (opening) {
            Fence(center + Vector3{2, 1, -4.75f}, 6.5f);
            Fence(center + Vector3{2, 1, 4.75f}, 6.5f);
        } else {
            Fence(center + Vector3{2, 1, 0}, 16);
        }
    }
    void Fence(const Vector3& at, float length) {
        GameObject* fence = NewObject("Fence");
        fence->SetLayer(PLAYER_FENCE);
        fence->GetTransform().SetPosition(at);
        fence->AddComponent<BoxCollider>()->SetSize({0.4f, 2, length});
    }
    FloorMap _open, _closed;
};

TEST_F(FloorMapTest, ReachesAnswersWhetherAWalkJoinsTheTwoPlaces) {
    struct Case {
        bool opening;
        Vector3 from, to;
        bool reaches;
    };
    const Vector3 west{-4, 0, 6}, farWest{-6, 0, -6}, east{5, 0, 6}, farEast{6, 0, -6}, offFloor{-20, 0, 20};
    const Case cases[] = {
        {true, west, farWest, true},       {true, west, east, true},         {true, farEast, farWest, true},
        {true, east, farEast, true},       {true, west, offFloor, false},    {false, west, farWest, true},
        {false, west, east, false},        {false, farEast, farWest, false}, {false, east, farEast, true},
        {false, offFloor, farEast, false},
    };
    // Asked in turn, and again, as the autoplayer asks about every item and battery each frame.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            FloorMap& map = c.opening ? _open : _closed;
            Vector3 center = c.opening ? WITH_OPENING : CLOSED;
            EXPECT_EQ(map.Reaches(center + c.from, center + c.to), c.reaches)
                << (c.opening ? "with" : "without") << " the opening, from (" << c.from.x << ", " << c.from.z
                << ") to (" << c.to.x << ", " << c.to.z << ")";
            EXPECT_EQ(map.Reaches(center + c.to, center + c.from), c.reaches) << "the way back";
        }
    }
}

TEST_F(FloorMapTest, TheWayAroundAFenceStillLeadsToTheOpeningAfterQuestionsAboutOtherPlaces) {
    const Vector3 from{-4, 0, 6}, to{5, 0, 6};
    Vector3 first = _open.WayTo(from, to);
    EXPECT_LT(first.z, -0.3f) << "straight at the fence instead of toward the opening";
    for (const Vector3& elsewhere : {Vector3{-6, 0, -6}, Vector3{6, 0, -6}, Vector3{0, 0, 0}})
        _open.Reaches(from, elsewhere);
    Vector3 again = _open.WayTo(from, to);
    EXPECT_FLOAT_EQ(again.x, first.x);
    EXPECT_FLOAT_EQ(again.z, first.z);
    // Once through the opening the way runs straight on.
    Vector3 through = _open.WayTo({3.5f, 0, 0}, to);
    EXPECT_GT(through.z, 0.5f);
}

TEST_F(FloorMapTest, AMapSurveyedAgainElsewhereFindsTheWaysOfTheNewPlace) {
    // The same cells of the two layouts: the way toward the opening must not outlive the survey
    // that found it. Without an opening no way is known and the answer is straight ahead.
    const Vector3 from{-4, 0, 6}, to{5, 0, 6};
    FloorMap map;
    map.Survey(WITH_OPENING);
    EXPECT_LT(map.WayTo(WITH_OPENING + from, WITH_OPENING + to).z, -0.3f);
    map.Survey(CLOSED);
    Vector3 way = map.WayTo(CLOSED + from, CLOSED + to);
    EXPECT_FLOAT_EQ(way.x, 1.0f);
    EXPECT_FLOAT_EQ(way.z, 0.0f);
    map.Survey(WITH_OPENING);
    EXPECT_LT(map.WayTo(WITH_OPENING + from, WITH_OPENING + to).z, -0.3f);
}

}  // namespace
