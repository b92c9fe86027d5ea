// Screen canvases scale from the 1080x1920 reference; rectangles place themselves by anchors and
// pivot, and their world position is in screen pixels.

#include <gtest/gtest.h>

#include "engine/render/render_module.h"
#include "engine_fixture.h"
#include "ui_builder.h"

namespace {

// The screen is half the reference size, so 1 reference unit is 0.5 pixels until a test resizes
// it.
class LayoutTest : public EngineFixture {
protected:
    LayoutTest() {
        config.screenWidth = 540;
        config.screenHeight = 960;
    }
};

// 540 / 1080 and 960 / 1920 both give 0.5, so width and height agree on the scale. Size() is in
// reference units, not pixels.
TEST_F(LayoutTest, CanvasScalesTheReferenceToTheScreen) {
    Canvas* canvas = MakeCanvas();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    EXPECT_FLOAT_EQ(canvas->Size().x, 1080);
    EXPECT_FLOAT_EQ(canvas->Size().y, 1920);
}

TEST_F(LayoutTest, AnchorsAndPivotPlaceTheRectangleInScreenPixels) {
    Canvas* canvas = MakeCanvas();
    struct Case {
        const char* name;
        Vector2 anchor;
        Vector2 pivot;
        Vector2 position;
        Vector2 expectedCentre;  // pixels
    };
    // Top right, traced: the anchor is pixel (540, 960), the inset of 20 units takes off 10
    // pixels, and the pivot in the corner puts the centre half a size further in, 50 and 25
    // pixels, giving (480, 925).
    const Case cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {270, 480}},
        {"top right corner, inset", {1, 1}, {1, 1}, {-20, -20}, {540 - 10 - 50, 960 - 10 - 25}},
        {"bottom left corner", {0, 0}, {0, 0}, {0, 0}, {50, 25}},
        {"above the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {270, 630}},
    };
    for (const Case& c : cases) {
        RectTransform* rect = MakeRect(*canvas, c.name, {0, 0}, {200, 100}, c.anchor, c.anchor);
        rect->SetPivot(c.pivot);
        rect->SetAnchoredPosition(c.position);
        Vector3 corners[4];
        rect->WorldCorners(corners);
        // Corners 0 and 2 are opposite, so their mean is the centre whatever the pivot.
        Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        EXPECT_NEAR(centre.x, c.expectedCentre.x, 1e-3f) << c.name;
        EXPECT_NEAR(centre.y, c.expectedCentre.y, 1e-3f) << c.name;
        EXPECT_NEAR(corners[2].x - corners[0].x, 100, 1e-3f) << c.name << ": 200 units are 100 pixels";
        EXPECT_NEAR(rect->AnchoredPosition().x, c.position.x, 1e-3f) << c.name;
    }
}

TEST_F(LayoutTest, StretchedAnchorsFollowTheParentAndMovingTheTransformMovesTheRect) {
    Canvas* canvas = MakeCanvas();
    // With stretched anchors the size given is added to the parent's: 1080 - 40 = 1040 and 1920 -
    // 40 = 1880. That leaves 20 units, or 10 pixels, free at each edge.
    RectTransform* panel = MakeRect(*canvas, "Panel", {0, 0}, {-40, -40}, {0, 0}, {1, 1});
    EXPECT_NEAR(panel->Size().x, 1040, 1e-3f);
    EXPECT_NEAR(panel->Size().y, 1880, 1e-3f);
    RectTransform* button = MakeRect(*panel, "Button", {0, 0}, {100, 100}, {0.5f, 0}, {0.5f, 0});
    Vector3 before = button->GetTransform().Position();
    EXPECT_NEAR(before.x, 270, 1e-3f);
    EXPECT_NEAR(before.y, 10, 1e-3f) << "the bottom edge of the inset panel";
    // A world-position animation of a UI element works in pixels.
    button->GetTransform().SetPosition({before.x, before.y + 150, 0});
    EXPECT_NEAR(button->AnchoredPosition().y, 300, 1e-3f) << "150 pixels are 300 reference units";
    // The button is 50 pixels high and now centred at y = 160, so it covers 135..185: 160 is
    // inside and 100 is below it.
    EXPECT_TRUE(button->ContainsScreenPoint({270, 160}));
    EXPECT_FALSE(button->ContainsScreenPoint({270, 100}));
}

TEST_F(LayoutTest, AnchoredPositionAnimationEndsOnItsTarget) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rect = MakeRect(*canvas, "Sliding", {0, 0}, {100, 100});
    Tweens::AnchoredPosition(*rect, {0, -400}, 0.5f);
    // Runs past the 0.5 s duration, so the end value is measured: 400 units down are 200 pixels
    // below the centre at 480.
    RunSeconds(0.6);
    EXPECT_NEAR(rect->GetTransform().Position().y, 480 - 200, 1e-3f);
}

TEST_F(LayoutTest, ScreenResizeRefitsCanvases) {
    Canvas* canvas = MakeCanvas();
    RectTransform* corner = MakeRect(*canvas, "Corner", {0, 0}, {100, 100}, {1, 1}, {1, 1});
    EXPECT_NEAR(corner->GetTransform().Position().x, 540, 1e-3f);
    RenderModule::Active()->Resize(1080, 1920);  // what a window resize does
    // The checks come one frame after the resize. Anchored at (1, 1) with no offset, the corner's
    // position equals the screen size itself.
    RunFrames(1);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
    EXPECT_NEAR(corner->GetTransform().Position().x, 1080, 1e-3f);
    EXPECT_NEAR(corner->GetTransform().Position().y, 1920, 1e-3f);
}

}  // namespace
