// Canvases drawn offscreen: fills, text, group opacity and a world-space bar.

#include <gtest/gtest.h>

#include "frame_capture.h"
#include "engine/ui/ui_geometry.h"
#include "engine_fixture.h"
#include "ui_builder.h"

namespace {

// The offscreen picture is a quarter of the reference size, so 4 units make 1 pixel and the centre
// is pixel (135, 240). Pixel y counts upwards.
class UiRenderTest : public EngineFixture {
protected:
    UiRenderTest() {
        config.display = Display::Offscreen;
        config.screenWidth = 270;
        config.screenHeight = 480;
        config.assetsDir = FixturesDir() / "fixtures" / "ui";
    }
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* camera = NewObject("Camera");
        camera->SetTag("MainCamera");
        // Black behind the UI means that a pixel no element covers reads near 0 in each channel.
        camera->AddComponent<Camera>()->SetBackgroundColor(Color(0, 0, 0, 1));
        canvas = MakeCanvas();
    }
    Frame Capture() {
        // Draws a frame first, so changes made since the last one are in the picture.
        RunFrames(1);
        return CaptureFrame(TempDir() / "ui.png");
    }
    Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, HalfFilledBarIsHalfColoured) {
    // A white track with a red fill over it, 800 x 100 units = 200 x 25 pixels at the centre.
    MakeImage(*canvas, "Track", {0, 0}, {800, 100}, Color(1, 1, 1, 1));
    // A later sibling of the same size, so it is drawn over the track, which shows where the fill
    // leaves off.
    Image* fill = MakeImage(*canvas, "Fill", {0, 0}, {800, 100}, Color(1, 0, 0, 1));
    fill->SetType(ImageType::Filled);
    // Half of x 35..235 ends at 135, so the sample at 60 is in the fill and the one at 210 is past
    // it. Green tells them apart, since red is 1 in both colours.
    fill->SetFillAmount(0.5f);
    Frame frame = Capture();
    // The bar runs x 35..235 pixels.
    Color left = frame.Mean(60, 240, 2), right = frame.Mean(210, 240, 2);
    EXPECT_GT(left.r, 0.9f);
    EXPECT_LT(left.g, 0.1f) << "the filled half is red";
    EXPECT_GT(right.g, 0.9f) << "the empty half shows the white track";
    EXPECT_LT(frame.At(135, 300).r, 0.05f) << "outside the bar is the black background";
}

TEST_F(UiRenderTest, VerticalFillFromTheTopAndFillAnimation) {
    Image* fill = MakeImage(*canvas, "Fill", {0, 0}, {400, 800}, Color(0, 1, 0, 1));
    fill->SetType(ImageType::Filled);
    fill->SetFillMethod(FillMethod::Vertical);
    // For a vertical fill, origin 1 is the top edge, so the fill grows downwards from y = 340.
    fill->SetFillOrigin(1);
    fill->SetFillAmount(0);
    Tweens::FillAmount(*fill, 0.25f, 0.2f);
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.25f);
    Frame frame = Capture();
    // The image spans y 140..340 pixels; a quarter from the top is 290..340.
    EXPECT_GT(frame.At(135, 320).g, 0.9f);
    EXPECT_LT(frame.At(135, 260).g, 0.1f);
}

TEST_F(UiRenderTest, RadialFillCoversItsShareOfTheRectangle) {
    std::vector<Vector2> fan;
    for (float amount : {0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        UiGeometry::RadialFan({0, 0}, {200, 100}, 0, true, amount, fan);
        float area = 0;
        // Point 0 is the hub, and each pair of neighbours after it closes a triangle. Absolute
        // areas are summed, so a fan that folded back over itself would come out too large instead
        // of cancelling.
        for (size_t i = 1; i + 1 < fan.size(); ++i) {
            Vector2 a = fan[i] - fan[0], b = fan[i + 1] - fan[0];
            area += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
        }
        // Angles, not areas, are filled evenly; quarter turns from the bottom are exact shares.
        if (amount == 0.25f || amount == 0.5f || amount == 1.0f) {
            // A quarter turn about the centre of 200 x 100 covers one quadrant, 100 x 50 = 5000 =
            // 20000 * 0.25. The amounts 0.1 and 0.8 get just the upper bound below.
            EXPECT_NEAR(area, 20000 * amount, 1.0f) << amount;
        }
        EXPECT_LE(area, 20000 * 1.0001f);
    }
}

TEST_F(UiRenderTest, TextLabelDrawsGlyphsInItsColour) {
    MakeImage(*canvas, "Paper", {0, 0}, {1080, 400}, Color(1, 1, 1, 1));
    RectTransform* rect = MakeRect(*canvas, "Label", {0, 0}, {1080, 400});
    Text* text = rect->GetGameObject().AddComponent<Text>();
    text->SetText("LEVEL 12");
    text->SetFontSize(120);
    text->SetColor(Color(0, 0, 0, 1));
    Vector2 size = text->PreferredSize();
    EXPECT_GT(size.x, 300);
    EXPECT_LT(size.x, 1000);
    Frame frame = Capture();
    int dark = 0;
    for (int x = 0; x < 270; ++x) {
        // The label covers y 190..290, so the scan stays on the white paper and the black
        // background cannot count as glyphs.
        for (int y = 200; y < 280; ++y)
            dark += Luminance(frame.At(x, y)) < 0.3f;
    }
    EXPECT_GT(dark, 150) << "glyph pixels in the label's band";
    // Less than 1000 units of text is less than 250 pixels, so when centred it starts right of x =
    // 10, clear of this sample at 5.
    EXPECT_EQ(Luminance(frame.At(5, 275)) > 0.9f, true) << "left of the centred text stays white";
    text->SetText("LEVEL 1");
    EXPECT_LT(text->PreferredSize().x, size.x);
}

TEST_F(UiRenderTest, CanvasGroupOpacityAppliesToTheWholeSubtree) {
    RectTransform* panel = MakeRect(*canvas, "Panel", {0, 0}, {1080, 1920});
    CanvasGroup* group = panel->GetGameObject().AddComponent<CanvasGroup>();
    // The image is opaque and the group sits on its parent, so any dimming comes from the group:
    // white at 0.5 over black gives 0.5.
    MakeImage(*panel, "Child", {0, 0}, {400, 400}, Color(1, 1, 1, 1));
    group->SetAlpha(0.5f);
    Frame half = Capture();
    EXPECT_NEAR(half.At(135, 240).r, 0.5f, 0.03f);
    Tweens::Fade(*group, 0, 0.2f);
    RunSeconds(0.3);
    EXPECT_LT(Capture().At(135, 240).r, 0.01f);
}

TEST_F(UiRenderTest, WorldCanvasBarTurnedToTheCameraReadsLeftToRight) {
    LoadScene("WorldBar");
    GameObject* bar = GameObject::FindWithTag("Bar");
    ASSERT_NE(bar, nullptr);
    // What the floating bars do every frame: forward axis toward the camera.
    bar->GetTransform().LookAt(Camera::Main()->GetTransform().Position());
    Frame frame = Capture();
    // The sample points are offsets along the world x axis, not the bar's own, so turning the bar
    // does not move them. Projecting them through the camera gives the pixels to read, whatever
    // view the scene sets up.
    Vector3 leftEnd =
        Camera::Main()->WorldToScreenPoint(bar->GetTransform().Position() + Vector3(-0.7f, 0, 0));
    Vector3 rightEnd =
        Camera::Main()->WorldToScreenPoint(bar->GetTransform().Position() + Vector3(0.7f, 0, 0));
    Color left = frame.Mean(static_cast<int>(leftEnd.x), static_cast<int>(leftEnd.y), 1);
    Color right = frame.Mean(static_cast<int>(rightEnd.x), static_cast<int>(rightEnd.y), 1);
    EXPECT_GT(left.r, 0.8f);
    EXPECT_LT(left.g, 0.2f) << "the fill starts on the viewer's left";
    EXPECT_GT(right.g, 0.8f) << "the rest of the track is white";
}

}  // namespace
