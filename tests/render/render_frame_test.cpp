// Fixture scenes rendered offscreen and checked pixel by pixel through the PNG capture.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/render_module.h"
#include "engine_fixture.h"
#include "frame_capture.h"
#include "platform/rendering.h"

namespace {

class RenderFrameTest : public EngineFixture {
protected:
    RenderFrameTest() {
        config.display = Display::Offscreen;
        config.assetsDir = FixturesDir() / "fixtures" / "render";
        config.screenWidth = 270;
        config.screenHeight = 480;
    }
    // Runs a frame before capturing, so changes made to the scene since the last frame are in the
    // picture. Each call reuses the same file name, so a test that compares two pictures keeps the
    // returned frames or values.
    Frame Capture() {
        RunFrames(1);
        return CaptureFrame(TempDir() / "frame.png");
    }
    // Drops the depth and keeps pixels counted from the bottom left. Frame lookups use the same
    // origin, so the result can be passed to them without flipping y. It needs an enabled main
    // camera in the loaded scene.
    Vector2 ScreenOf(const Vector3& world) {
        Vector3 p = Camera::Main()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
};

TEST_F(RenderFrameTest, SkyColourAtTheTopAndRedBoxAtTheCentre) {
    LoadScene("RedBox");
    Frame frame = Capture();
    ASSERT_EQ(frame.width, 270);
    ASSERT_EQ(frame.height, 480);
    Color sky = frame.At(135, 470);
    EXPECT_NEAR(sky.r, 0x87 / 255.0f, 0.01f);
    EXPECT_NEAR(sky.g, 0xc7 / 255.0f, 0.01f);
    EXPECT_NEAR(sky.b, 0xf2 / 255.0f, 0.01f);
    Color box = frame.Mean(135, 240, 3);
    EXPECT_GT(box.r, 0.45f);
    // Comparing green and blue with the measured red, rather than with fixed values, keeps the
    // check independent of how brightly the box is lit.
    EXPECT_LT(box.g, box.r * 0.4f);
    EXPECT_LT(box.b, box.r * 0.4f);
}

TEST_F(RenderFrameTest, BoxAppearsWhereTheCameraProjectsIt) {
    LoadScene("RedBox");
    Named("Box")->GetTransform().SetPosition({1.6f, 2.5f, 0});
    Frame frame = Capture();
    Vector2 at = ScreenOf({1.6f, 2.5f, 0});
    ASSERT_GT(at.x, 170) << "the box moved right of the centre";
    Color box = frame.Mean(static_cast<int>(at.x), static_cast<int>(at.y), 2);
    EXPECT_GT(box.r, 0.45f);
    EXPECT_LT(box.g, box.r * 0.4f);
    Color centre = frame.At(135, 240);
    EXPECT_GT(centre.b, centre.r) << "the centre now shows the sky";
}

TEST_F(RenderFrameTest, FoggedWallIsDarkerThanTheClearOne) {
    LoadScene("Walls");
    // The road code fogs one wall by animating its own material's band up over the wall.
    MeshRenderer* right = Named("RightWall")->GetComponent<MeshRenderer>();
    // Both walls start on one shared asset, so the change must go through GetMaterial, which gives
    // the right wall its own copy. Through SharedMaterial the left wall would be fogged too and
    // there would be nothing to compare.
    right->GetMaterial()->SetFloat("_HeightFogStart", -6);
    right->GetMaterial()->SetFloat("_HeightFogEnd", 9.41f);
    Frame frame = Capture();
    // The two sample points mirror each other in x and share height and depth. In the band from -6
    // to 9.41, height -1 lies about a third of the way up and the later sample at 3.5 about 0.62.
    Vector2 leftAt = ScreenOf({-2.2f, -1.0f, -0.25f});
    Vector2 rightAt = ScreenOf({2.2f, -1.0f, -0.25f});
    float clear = Luminance(frame.Mean(static_cast<int>(leftAt.x), static_cast<int>(leftAt.y), 4));
    float fogged = Luminance(frame.Mean(static_cast<int>(rightAt.x), static_cast<int>(rightAt.y), 4));
    EXPECT_GT(clear, 0.5f);
    EXPECT_LT(fogged, clear - 0.2f);
    // Up the wall the band thins out: higher is lighter on the fogged wall.
    Vector2 highAt = ScreenOf({2.2f, 3.5f, -0.25f});
    float higher = Luminance(frame.Mean(static_cast<int>(highAt.x), static_cast<int>(highAt.y), 2));
    EXPECT_GT(higher, fogged);
}

TEST_F(RenderFrameTest, GlobalFogSwitchFadesDistantSurfaces) {
    LoadScene("FarBox");
    ASSERT_TRUE(RenderSettings::Fog()) << "the scene's environment switched it on";
    // The fogged picture has to be taken first, because the switch is global and applies to every
    // frame after it is turned off.
    Color fogged = Capture().Mean(135, 240, 3);
    RenderSettings::SetFog(false);
    Color clear = Capture().Mean(135, 240, 3);
    EXPECT_LT(clear.g, 0.25f) << "without fog the far box is red";
    EXPECT_GT(fogged.g, 0.6f) << "with fog it is nearly the white fog colour";
}

TEST_F(RenderFrameTest, SunCastsAShadowOnTheGround) {
    LoadScene("Shadow");
    // With yaw 180 the light travels toward -z, so the shadow is looked for at z = -2. The lit
    // sample has the same z and is moved 3.5 units sideways, out of the shadow.
    Named("Sun")->GetTransform().SetEulerAngles({60, 180, 0});
    Frame frame = Capture();
    Vector2 shaded = ScreenOf({0, 0, -2.0f});
    Vector2 lit = ScreenOf({3.5f, 0, -2.0f});
    float inShadow = Luminance(frame.Mean(static_cast<int>(shaded.x), static_cast<int>(shaded.y), 2));
    float inSun = Luminance(frame.Mean(static_cast<int>(lit.x), static_cast<int>(lit.y), 2));
    EXPECT_LT(inShadow, inSun * 0.8f);
}

TEST_F(RenderFrameTest, RenderersSharingAMeshAreOneInstancedDrawCall) {
    LoadScene("RedBox");
    // The bots fill rows of ten: i = 37 stands at x = 2, z = 8. They borrow the mesh of the
    // scene's box, and each gets its own material and colour, so the test also shows that
    // differing materials do not split the batch.
    for (int i = 0; i < 60; ++i) {
        GameObject* bot = NewObject("Bot");
        bot->GetTransform().SetPosition(
            {static_cast<float>(i % 10) - 5, 0, 5.0f + static_cast<float>(i / 10)});
        auto* renderer = bot->AddComponent<MeshRenderer>();
        renderer->SetMesh(Named("Box")->GetComponent<MeshRenderer>()->GetMesh());
        renderer->SetMaterial(std::make_shared<Material>());
        renderer->GetMaterial()->SetColor(Color(static_cast<float>(i) / 60.0f, 0.5f, 0.2f));
    }
    RunFrames(1);
    // One call for the boxes in the shadow map and one in the camera.
    EXPECT_EQ(RenderModule::Active()->LastDrawCalls(), 2);
}

// Counts the render hooks and turns fog off just for its own camera's render. Only one earlier
// value is stored, so the hooks must alternate: two OnPreRender calls in a row would store false,
// and OnPostRender would then leave fog off.
class RenderHookProbe final : public Component {
    LK_COMPONENT(RenderHookProbe)
public:
    void OnPreRender(Camera&) override {
        ++pre;
        fogSeenBefore = RenderSettings::Fog();
        RenderSettings::SetFog(false);
    }
    void OnPostRender(Camera&) override {
        ++post;
        RenderSettings::SetFog(fogSeenBefore);
    }
    int pre = 0;
    int post = 0;
    bool fogSeenBefore = false;
};
LK_REGISTER_COMPONENT(RenderHookProbe, "RenderHookProbe")
void RenderHookProbe::Reflect(Reflector<RenderHookProbe>&) {}

TEST_F(RenderFrameTest, HooksRunAroundEachRenderOfTheirCamera) {
    LoadScene("FarBox");
    auto* probe = Camera::Main()->GetGameObject().AddComponent<RenderHookProbe>();
    Frame frame = Capture();
    EXPECT_EQ(probe->pre, probe->post);
    // Only a lower bound is checked here; the headless test below pins the count to one per frame.
    EXPECT_GE(probe->pre, 1);
    EXPECT_TRUE(RenderSettings::Fog()) << "switched back after the render";
    EXPECT_LT(frame.Mean(135, 240, 3).g, 0.25f) << "the camera rendered without fog";
}

class HeadlessRenderTest : public EngineFixture {
protected:
    HeadlessRenderTest() { config.assetsDir = FixturesDir() / "fixtures" / "render"; }
};

// The hooks must run once per frame even with nothing to draw on, so game code that relies on them
// behaves the same headless. A screenshot has no picture to save and returns false.
TEST_F(HeadlessRenderTest, HooksRunWithoutADisplayAndCaptureIsRefused) {
    LoadScene("FarBox");
    auto* probe = Camera::Main()->GetGameObject().AddComponent<RenderHookProbe>();
    RunFrames(2);
    EXPECT_EQ(probe->pre, 2);
    EXPECT_EQ(probe->post, 2);
    EXPECT_FALSE(Engine::Screenshot(TempDir() / "none.png"));
}

}  // namespace
