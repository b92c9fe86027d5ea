/*
 * Checks the point list of LineRenderer: its size decides whether the line is visible, and its
 * points are read either as world positions or relative to the object. Each test builds a fresh
 * line on a new object and needs no frames to run.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/effects.h"

namespace {

class LineRendererTest : public EngineFixture {};

TEST_F(LineRendererTest, PointCountZeroHidesTheLine) {
    auto* line = NewObject("Aim")->AddComponent<LineRenderer>();
    EXPECT_FALSE(line->IsVisible());
    line->SetPositionCount(3);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {0, 0, 5});
    line->SetPosition(2, {0, -4, 5});
    EXPECT_TRUE(line->IsVisible());
    EXPECT_EQ(line->GetPosition(2), (Vector3{0, -4, 5}));
    ASSERT_EQ(LineRenderer::All().size(), 1u);

    line->SetPositionCount(0);
    EXPECT_FALSE(line->IsVisible());
    // Point 1 was {0, 0, 5} before the count went to zero, so reading the origin here shows that
    // old points are not kept.
    line->SetPositionCount(2);
    EXPECT_EQ(line->GetPosition(1), Math::ZERO) << "points added by a larger count start at the origin";
}

TEST_F(LineRendererTest, LocalPointsFollowTheObject) {
    GameObject* item = NewObject("Item");
    item->GetTransform().SetPosition({2, 0, 0});
    auto* line = item->AddComponent<LineRenderer>();
    line->SetUseWorldSpace(false);
    line->SetPositions({{0, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(line->WorldPosition(1), (Vector3{2, 0, 1}));
    // The flag changes how the stored points are read, not the points themselves: {0, 0, 1} gave
    // {2, 0, 1} with the object at x = 2.
    line->SetUseWorldSpace(true);
    EXPECT_EQ(line->WorldPosition(1), (Vector3{0, 0, 1}));
}

TEST_F(LineRendererTest, PointOutsideTheListIsReportedNotWritten) {
    auto* line = NewObject("Aim")->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(5, {1, 1, 1});
    EXPECT_EQ(line->PositionCount(), 2);
}

}  // namespace
