// The camera's projection works with or without a display, from the configured screen size.

#include <gtest/gtest.h>

#include "engine/render/render_module.h"
#include "engine_fixture.h"
#include "platform/rendering.h"

namespace {

class CameraTest : public EngineFixture {
protected:
    // The settings go in the constructor because gtest builds the fixture before SetUp, which
    // hands config to Engine::Init. Changing them in a test body would be too late.
    CameraTest() {
        config.display = Display::None;
        config.screenWidth = 540;
        config.screenHeight = 960;
    }
    // Tags and places the object before adding the component, so the camera never exists without
    // its final tag. Creation order matters to the test of Camera::Main.
    Camera* MakeCamera(const char* tag, const Vector3& position = {0, 0, 0}) {
        GameObject* object = NewObject("Camera");
        object->SetTag(tag);
        object->GetTransform().SetPosition(position);
        return object->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Camera* untagged = MakeCamera("Untagged");
    Camera* first = MakeCamera("MainCamera");
    Camera* second = MakeCamera("MainCamera");
    EXPECT_EQ(Camera::Main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    // Here the whole object is switched off rather than the component; either one takes a camera
    // out of the choice. The untagged camera is still enabled, yet it is not used as a fallback,
    // so the result is null.
    second->GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;
}

TEST_F(CameraTest, WorldToScreenPointUsesPixelsFromTheBottomLeftAndDepth) {
    Camera* camera = MakeCamera("MainCamera");
    camera->SetFieldOfView(60);
    struct Case {
        Vector3 world;
        Vector3 expected;
    };
    // At depth 10 the half height of the view is 10 * tan(30°) = 5.7735 units = 480 pixels.
    const float unitsToPixels = 480.0f / (10.0f * std::tan(30.0f * Math::DEG2RAD));
    // One unit at depth 10 is 480 / 5.7735 = 83.14 pixels. So x = 1 lands at 270 + 83.14 = 353.14,
    // y = -2 lands at 480 - 166.28 = 313.72, and the last point touches the top edge at 960.
    const Case cases[] = {
        {{0, 0, 10}, {270, 480, 10}},
        {{1, 0, 10}, {270 + unitsToPixels, 480, 10}},
        {{0, -2, 10}, {270, 480 - 2 * unitsToPixels, 10}},
        {{0, 10 * std::tan(30.0f * Math::DEG2RAD), 10}, {270, 960, 10}},
    };
    for (const Case& c : cases) {
        Vector3 screen = camera->WorldToScreenPoint(c.world);
        EXPECT_NEAR(screen.x, c.expected.x, 0.05f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(screen.y, c.expected.y, 0.05f) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(screen.z, c.expected.z, 1e-4f);
    }
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -3}).z, 0) << "a point behind the camera has negative depth";
}

TEST_F(CameraTest, ProjectionFollowsTheCameraPoseAndRoundTrips) {
    Camera* camera = MakeCamera("MainCamera", {5, 2, 0});
    camera->GetTransform().SetEulerAngles({0, 90, 0});  // looking along +x, right is -z
    Vector3 ahead = camera->WorldToScreenPoint({15, 2, 0});
    EXPECT_NEAR(ahead.x, 270, 0.05f);
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    EXPECT_GT(camera->WorldToScreenPoint({15, 2, -1}).x, 270) << "-z is to the camera's right";
    // The point is off the view axis both ways and 7 units deep, so an error in either axis or in
    // depth shows up. The round trip works because the screen point carries its depth in z.
    Vector3 world{12, 3.5f, 1.25f};
    Vector3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(world));
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
}

TEST_F(CameraTest, ScreenSizeIsTheConfiguredOneWithoutADisplay) {
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
}

TEST_F(CameraTest, AMinimumHorizontalViewHoldsTheSidesOnTallScreens) {
    Camera* camera = MakeCamera("MainCamera");
    camera->SetFieldOfView(55);
    camera->SetMinHorizontalFieldOfView(30);
    struct Case {
        int width, height;
        bool widened;
    };
    // The vertical angle grows until half the width spans 15°. For 540x1170 that is 2 *
    // atan(tan(15°) * 1170 / 540), about 60.3° instead of 55°.
    const Case cases[] = {
        {540, 960, false},   // 9:16: 55° tall already sees 32.6° across
        {540, 1170, true},   // 9:19.5: 27° across, widened to 30°
        {1080, 2400, true},  // 9:20
    };
    // A point 15° to the side, 10 units ahead: the screen's edge whenever the view widened.
    Vector3 side{10 * std::tan(15.0f * Math::DEG2RAD), 0, 10};
    for (const Case& c : cases) {
        RenderModule::Active()->Resize(c.width, c.height);
        float x = camera->WorldToScreenPoint(side).x;
        // At 9:16 the view is already wide enough, so the side point falls inside the screen, near
        // pixel 517 of 540, and the set angle stays in force.
        if (!c.widened) {
            EXPECT_LT(x, static_cast<float>(c.width)) << c.width << "x" << c.height;
            EXPECT_FLOAT_EQ(camera->EffectiveFieldOfView(), 55.0f);
            continue;
        }
        EXPECT_NEAR(x, static_cast<float>(c.width), 0.5f) << c.width << "x" << c.height;
        EXPECT_GT(camera->EffectiveFieldOfView(), 55.0f);
        // Uses the same depth of 10 as the side point; another depth would give another x on the
        // same edge ray.
        Vector3 edge =
            camera->ScreenToWorldPoint({static_cast<float>(c.width), static_cast<float>(c.height) / 2, 10});
        EXPECT_NEAR(edge.x, side.x, 1e-3f) << "the screen's edge maps back to the same point";
    }
}

}  // namespace
