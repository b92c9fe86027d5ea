// Taps reach the top-most button under the pointer, and nothing when no button is there.

#include <gtest/gtest.h>

#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "ui_builder.h"

namespace {

// Receives a call made by name instead of through an onClick lambda; its count shows how often the
// call arrived.
class ClickCounter final : public Component {
    LK_COMPONENT(ClickCounter)
public:
    void Clicked() { ++clicks; }
    int clicks = 0;
};
LK_REGISTER_COMPONENT(ClickCounter, "ClickCounter")
void ClickCounter::Reflect(Reflector<ClickCounter>& r) {
    // Publishes the method under a string, which makes a call by name possible; changing the
    // string breaks callers that use the old one.
    r.Method("Clicked", &ClickCounter::Clicked);
}

class ButtonTest : public EngineFixture {
protected:
    // Half the 1080x1920 reference both ways, so one canvas unit is half a pixel. Set in the
    // constructor because SetUp runs after it.
    ButtonTest() {
        config.screenWidth = 540;
        config.screenHeight = 960;
        config.assetsDir = FixturesDir() / "fixtures" / "ui";
    }
    void SetUp() override {
        EngineFixture::SetUp();
        canvas = MakeCanvas();
        // Two overlapping buttons: "Front" is the later sibling, so it is drawn on top.
        back = MakeButton(*canvas, "Back", {0, 0}, {400, 400});
        front = MakeButton(*canvas, "Front", {150, 0}, {400, 400});
        back->onClick = [this] { ++backClicks; };
        front->onClick = [this] { ++frontClicks; };
    }
    /// A press in one frame and a release in the next, as a finger or an input script does.
    void Tap(const Vector2& at, const Vector2& releaseAt) {
        InputState& input = Engine::Input();
        input.Press(at);
        RunFrames(1);
        // The pointer moves before the second frame runs, so the release is seen at the new place
        // while the press was seen at the old one.
        input.pointerPosition = releaseAt;
        input.pointerDown = false;
        input.pointerReleased = true;
        RunFrames(1);
    }
    void Tap(const Vector2& at) { Tap(at, at); }

    Canvas* canvas = nullptr;
    Button* back = nullptr;
    Button* front = nullptr;
    int backClicks = 0;
    int frontClicks = 0;
};

TEST_F(ButtonTest, TapsReachTheTopMostButtonUnderThePointer) {
    // Centre pixel 270,480; 400 units are 200 pixels; Front spans x 245..445, Back 170..370.
    struct Case {
        Vector2 at;
        int back;
        int front;
    };
    const Case cases[] = {
        {{200, 480}, 1, 0},  // only Back is there
        {{300, 480}, 0, 1},  // both: Front is on top
        {{420, 480}, 0, 1},  // only Front
        {{100, 480}, 0, 0},  // outside both: nothing
        {{300, 700}, 0, 0},  // above both
    };
    for (const Case& c : cases) {
        // The same buttons and counters serve every case, so the counts restart from zero.
        backClicks = frontClicks = 0;
        Tap(c.at);
        EXPECT_EQ(backClicks, c.back) << c.at.x << "," << c.at.y;
        EXPECT_EQ(frontClicks, c.front) << c.at.x << "," << c.at.y;
    }
}

TEST_F(ButtonTest, ReleasingOutsideThePressedButtonDoesNotClick) {
    // Both buttons lie under the press, and Front, being on top, takes it. They span y 380..580,
    // so the release at 900 is outside.
    Tap({300, 480}, {300, 900});
    EXPECT_EQ(frontClicks, 0);
    EXPECT_FALSE(front->IsPressed());
}

TEST_F(ButtonTest, ButtonLooksPressedWhileHeld) {
    InputState& input = Engine::Input();
    // Pixel 420 is past Back's right edge at 370, so Front alone is hit. No release follows, which
    // leaves the pointer down for the later frames.
    input.Press({420, 480});
    RunFrames(1);
    EXPECT_TRUE(front->IsPressed());
    EXPECT_FALSE(back->IsPressed());
    RunFrames(2);
    EXPECT_TRUE(front->IsPressed()) << "still held";
}

TEST_F(ButtonTest, AnImageOnTopHidesTheButtonsFromTaps) {
    // 1080 x 300 units are 540 x 150 pixels, so the cover spans y 405..555 and lies over the tap.
    // It has no button, yet it ends the search instead of passing the tap down.
    MakeImage(*canvas, "Cover", {0, 0}, {1080, 300}, Color(0, 0, 0, 0.5f));
    Tap({300, 480});
    EXPECT_EQ(frontClicks + backClicks, 0);
    EXPECT_EQ(Ui::ButtonAt({300, 480}), nullptr);
}

TEST_F(ButtonTest, TransparentOrHiddenButtonsLetTapsThrough) {
    CanvasGroup* group = front->GetGameObject().AddComponent<CanvasGroup>();
    group->SetAlpha(0);
    Tap({300, 480});
    EXPECT_EQ(backClicks, 1) << "a fully transparent group takes no taps";
    // Nearly invisible is still enough to take taps; an alpha of exactly 0 was not.
    group->SetAlpha(0.01f);
    EXPECT_EQ(Ui::ButtonAt({300, 480}), front);
    front->GetGameObject().SetActive(false);
    EXPECT_EQ(Ui::ButtonAt({300, 480}), back);
    back->SetInteractable(false);
    EXPECT_EQ(Ui::ButtonAt({300, 480}), nullptr);
}

TEST_F(ButtonTest, HigherSortingOrderCanvasIsOnTop) {
    Canvas* dialog = MakeCanvas("Dialog", 5);
    // Centred at 270 - 200 * 0.5 = 170 and 100 pixels wide, Ok spans x 120..220 and meets Back,
    // which begins at 170. Sorting order 5 beats the default 0.
    Button* ok = MakeButton(*dialog, "Ok", {-200, 0}, {200, 200});
    int okClicks = 0;
    ok->onClick = [&okClicks] { ++okClicks; };
    Tap({170, 480});
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(backClicks, 0);
}

TEST_F(ButtonTest, ConfiguredCallsReachEntryPointsByName) {
    LoadScene("Buttons");
    GameObject* target = GameObject::FindWithTag("Target");
    ASSERT_NE(target, nullptr);
    RunFrames(1);
    Tap({270, 480});
    EXPECT_EQ(target->GetComponent<ClickCounter>()->clicks, 1);
    EXPECT_EQ(LogCapture::Count("expected an entry point \"Nope\""), 1) << "a misspelt call is reported once";
}

TEST_F(ButtonTest, ButtonsMovedByPositionAnimationsAreHitWhereTheyAre) {
    // The target is in pixels: Front ends up over x 300..500, y 50..250. Its old spot at 420 is
    // then empty, since Back stops at 370.
    Tweens::Move(front->GetTransform(), {400, 150, 0}, 0.2f);
    RunSeconds(0.3);
    EXPECT_EQ(Ui::ButtonAt({400, 150}), front);
    EXPECT_EQ(Ui::ButtonAt({420, 480}), nullptr);
}

TEST_F(ButtonTest, SpaceEnterOrAControllerButtonPressTheTopMostMainButtonThatATapCouldReach) {
    auto confirm = [this] {
        Engine::Input().confirmPressed = true;
        RunFrames(1);
    };
    confirm();
    EXPECT_EQ(backClicks + frontClicks, 0) << "no main button: nothing is pressed";

    // Two main buttons at once, so the draw order has to decide.
    back->SetMain(true);
    front->SetMain(true);
    confirm();
    EXPECT_EQ(frontClicks, 1) << "the one drawn on top";
    EXPECT_EQ(backClicks, 0);

    front->GetGameObject().SetActive(false);
    confirm();
    EXPECT_EQ(backClicks, 1) << "a hidden main button is passed over";

    back->SetInteractable(false);
    confirm();
    EXPECT_EQ(backClicks, 1) << "one that a tap could not press is not pressed either";
    RunFrames(1);
    EXPECT_EQ(backClicks, 1) << "one press per key press";
}

}  // namespace
