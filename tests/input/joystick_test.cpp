// The floating joystick: drags in each direction, a quick flick, the dead zone, axis snapping, the
// keyboard, a game controller's stick and scripted sticks, and hiding.

#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>

#include "../ui/ui_builder.h"
#include "engine/input/input_module.h"
#include "engine/input/input_script.h"
#include "engine_fixture.h"
#include "platform/joystick.h"

namespace {

class JoystickTest : public EngineFixture {
protected:
    // At this size one canvas unit is half a pixel, which RANGE relies on. A different screen size
    // would need a different RANGE.
    JoystickTest() {
        config.screenWidth = 540;
        config.screenHeight = 960;
        config.assetsDir = FixturesDir() / "fixtures" / "ui";
    }
    // The stick is looked up once for all tests. One frame then runs, so that the tests start from
    // a scene that is already going.
    void SetUp() override {
        EngineFixture::SetUp();
        LoadScene("Joystick");
        stick = GameObject::FindWithTag("Stick")->GetComponent<Joystick>();
        ASSERT_NE(stick, nullptr);
        RunFrames(1);
    }
    InputState& Input() { return Engine::Input(); }
    // The helpers change the input state and run one frame, so the stick has read the change when
    // they return.
    void Press(const Vector2& at) {
        Input().Press(at);
        RunFrames(1);
    }
    // Only the position changes. The pointer is still down from the earlier Press, which makes
    // this a drag.
    void DragTo(const Vector2& at) {
        Input().pointerPosition = at;
        RunFrames(1);
    }
    // Both flags are set: the pointer is no longer held, and the release is reported as an event
    // of this frame.
    void Release() {
        Input().pointerDown = false;
        Input().pointerReleased = true;
        RunFrames(1);
    }
    // The base is 300 units wide: its half, 150 units, is 75 pixels at this screen size.
    static constexpr float RANGE = 75;
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, DragsInEachDirectionGiveValuesInMinusOneToOne) {
    struct Case {
        const char* name;
        Vector2 offset;  // pixels from the press
        Vector2 expected;
    };
    const Case cases[] = {
        {"right", {RANGE, 0}, {1, 0}},
        {"left", {-RANGE, 0}, {-1, 0}},
        {"up", {0, RANGE}, {0, 1}},
        {"down", {0, -RANGE}, {0, -1}},
        {"half right", {RANGE / 2, 0}, {0.5f, 0}},
        {"far up-right is clamped to length one", {3 * RANGE, 3 * RANGE}, {0.70711f, 0.70711f}},
    };
    // Values are the offset from the press divided by RANGE: 37.5 pixels give 0.5. The far drag
    // gives 3 on both axes, which is cut back to length one while keeping its direction, about
    // 0.707 each.
    const Vector2 press{200, 200};
    for (const Case& c : cases) {
        Press(press);
        DragTo(press + c.offset);
        EXPECT_TRUE(stick->IsPressed()) << c.name;
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-3f) << c.name;
        Release();
        EXPECT_FALSE(stick->IsPressed()) << c.name;
        // The release has to give exact zeros, with nothing left over for the next case.
        EXPECT_EQ(stick->Direction(), Vector2(0, 0)) << c.name;
    }
}

TEST_F(JoystickTest, BaseAppearsWhereThePressIsAndHidesOnRelease) {
    Transform* baseTransform = stick->GetTransform().Find("Base");
    GameObject* base = baseTransform ? &baseTransform->GetGameObject() : nullptr;
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(base->ActiveSelf()) << "hidden until pressed";
    Press({320, 150});
    EXPECT_TRUE(base->ActiveSelf());
    // The base's world position is in screen pixels, so it can be compared with the press
    // directly.
    EXPECT_NEAR(base->GetTransform().Position().x, 320, 1e-3f);
    EXPECT_NEAR(base->GetTransform().Position().y, 150, 1e-3f);
    Release();
    EXPECT_FALSE(base->ActiveSelf());
}

TEST_F(JoystickTest, PressOutsideItsAreaDoesNothing) {
    // The screen is 960 high, so a press at 900 is well above the stick's area, which ends at 480.
    Press({270, 900});  // the stick's area is the lower half of the screen
    DragTo({270 + RANGE, 900});
    EXPECT_FALSE(stick->IsPressed());
    EXPECT_EQ(stick->Horizontal(), 0);
    Release();
}

TEST_F(JoystickTest, DeadZoneAndSnapping) {
    struct Case {
        const char* name;
        float deadZone;
        bool snapX, snapY;
        Vector2 deflection;
        Vector2 expected;
    };
    // The dead zone looks at the length: 0.1 on both axes is about 0.14, less than 0.2, and gives
    // zero. A value past it is kept, not rescaled. Snapping goes by the angle: 0.9 and 0.3 lie
    // about 18 degrees from horizontal, so y becomes 0, while a diagonal turns both axes into full
    // values. With one axis snapped, the other passes through unchanged.
    const Case cases[] = {
        {"inside the dead zone", 0.2f, false, false, {0.1f, 0.1f}, {0, 0}},
        {"past the dead zone keeps its value", 0.2f, false, false, {0.3f, 0}, {0.3f, 0}},
        {"snapped near horizontal", 0, true, true, {0.9f, 0.3f}, {1, 0}},
        {"snapped diagonal", 0, true, true, {0.6f, -0.6f}, {1, -1}},
        {"snapped near vertical", 0, true, true, {-0.2f, 0.9f}, {0, 1}},
        {"only x snapped", 0, true, false, {0.3f, 0.9f}, {0, 0.9f}},
        {"only y snapped", 0, false, true, {0.5f, 0.5f}, {0.5f, 1}},
    };
    for (const Case& c : cases) {
        stick->SetDeadZone(c.deadZone);
        stick->SetSnap(c.snapX, c.snapY);
        // Process is called directly, so these cases need neither a press nor a frame.
        Vector2 value = stick->Process(c.deflection);
        EXPECT_NEAR(value.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(value.y, c.expected.y, 1e-3f) << c.name;
    }
    // The same processing applies to a real drag.
    stick->SetDeadZone(0.2f);
    // The last case left the snapping of y switched on, so it is cleared before the real drag.
    stick->SetSnap(false, false);
    Press({200, 200});
    // This is 7.5 pixels, a deflection of 0.1 inside the dead zone of 0.2. The value is zero, but
    // the stick still counts as pressed.
    DragTo({200 + RANGE * 0.1f, 200});
    EXPECT_TRUE(stick->IsPressed()) << "held, even inside the dead zone";
    EXPECT_EQ(stick->Horizontal(), 0);
    Release();
}

TEST_F(JoystickTest, KeyboardAndScriptedSticksDriveTheSameValues) {
    // No pointer is involved here: axes away from zero count as a press, and axes back at zero as
    // a release.
    Input().keyboardAxes = {-1, 0};
    RunFrames(1);
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_FLOAT_EQ(stick->Horizontal(), -1);
    Input().keyboardAxes = {0, 0};
    RunFrames(1);
    EXPECT_FALSE(stick->IsPressed());

    // A scripted stick needs the flag as well as the value. Both are reset afterwards, and the
    // stick is let go in the next frame.
    Input().stickOverride = true;
    Input().stickValue = {0.25f, 0.5f};
    RunFrames(1);
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0.25f);
    EXPECT_FLOAT_EQ(stick->Vertical(), 0.5f);
    Input().stickOverride = false;
    Input().stickValue = {0, 0};
    RunFrames(1);
    EXPECT_FALSE(stick->IsPressed());
}

TEST_F(JoystickTest, HidingTheParentReleasesTheStick) {
    Press({200, 200});
    DragTo({200 + RANGE, 200});
    ASSERT_FLOAT_EQ(stick->Horizontal(), 1);
    // The expectations follow without a frame between, so hiding itself has to reset the stick.
    // Otherwise the character would keep walking on the last value.
    stick->GetTransform().Parent()->GetGameObject().SetActive(false);
    EXPECT_FALSE(stick->IsPressed());
    EXPECT_EQ(stick->Horizontal(), 0);
    // The pointer is still down, so this drag would give -1 if the hidden stick were still
    // listening.
    DragTo({200 - RANGE, 200});
    EXPECT_EQ(stick->Horizontal(), 0) << "a hidden stick reads nothing";
    Release();
}

TEST_F(JoystickTest, AButtonOverTheAreaTakesThePressInstead) {
    Canvas* canvas = GameObject::FindWithTag("StickCanvas")->GetComponent<Canvas>();
    Button* button = MakeButton(*canvas, "Settings", {-400, -800}, {200, 200});
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    // The button's position is in screen pixels, so it serves as the press point whatever the
    // canvas scale is.
    Vector3 at = button->GetTransform().Position();
    Press({at.x, at.y});
    EXPECT_FALSE(stick->IsPressed());
    Release();
    // The click is counted only after the release. The same press must not have moved the stick.
    EXPECT_EQ(clicks, 1);
}

TEST_F(JoystickTest, AnInputScriptPlaysInsideTheFrameItsEventsAreDueIn) {
    Canvas* canvas = GameObject::FindWithTag("StickCanvas")->GetComponent<Canvas>();
    Button* button = MakeButton(*canvas, "Settings", {-400, -800}, {200, 200});
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    std::filesystem::path file = TempDir() / "script.json";
    // Times are in seconds. The release and the tap are due at the same moment, so the tap comes
    // just as the stick is let go.
    std::ofstream(file) << R"([{"t": 0.1, "stick": [0.5, 0]}, {"t": 0.2, "release": true},
                               {"t": 0.2, "tap": "Settings"}])";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Load(file, error)) << error;
    // The engine is given a pointer, so the script has to outlive the frames run below.
    Engine::PlayInputScript(&script);

    // The frame that starts at 0.1 s already sees the stick in its input step.
    while (Time::GameTime() < 0.1 - 1e-6) {
        RunFrames(1);
        ASSERT_FALSE(stick->IsPressed()) << "at " << Time::GameTime();
    }
    RunFrames(1);
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0.5f);

    // This carries the time from just after 0.1 to past 0.2, so the release and the whole tap are
    // played.
    RunSeconds(0.15);
    EXPECT_FALSE(stick->IsPressed());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(script.Finished());
}

// The knob's place is the deflection times half the base's width, divided by the knob's scale. The
// cases build on one another, so their order matters: a base of 400 gives 200, a knob scaled by 2
// then gives 100, and half left gives -50. With the base at 200 and the knob still doubled, a full
// deflection ends at 50.
TEST_F(JoystickTest, TheKnobFollowsTheStickAndEveryChangeOfTheRectanglesItSitsIn) {
    Transform* knob = stick->GetTransform().Find("Base/Knob");
    ASSERT_NE(knob, nullptr);
    RectTransform* base = knob->Parent()->GetGameObject().GetComponent<RectTransform>();
    struct Case {
        const char* name;
        // A plain function pointer cannot take lambdas with captures, so each change receives the
        // objects it works on as arguments.
        void (*change)(RectTransform& base, Transform& knob, InputState& input);
        float knobX;  // the knob's place in the base, in the base's units
    };
    // The base is 300 units wide: a full deflection puts the knob 150 units from its centre.
    const Case cases[] = {
        {"held right",
         [](RectTransform&, Transform&, InputState& in) {
             in.keyboardAxes = {1, 0};
         },
         150},
        {"held on", [](RectTransform&, Transform&, InputState&) {}, 150},
        {"the base grows",
         [](RectTransform& b, Transform&, InputState&) {
             b.SetSizeDelta({400, 400});
         },
         200},
        {"the knob is scaled up",
         [](RectTransform&, Transform& k, InputState&) {
             k.SetLocalScale({2, 2, 2});
         },
         100},
        {"half left",
         [](RectTransform&, Transform&, InputState& in) {
             in.keyboardAxes = {-0.5f, 0};
         },
         -50},
        {"let go",
         [](RectTransform&, Transform&, InputState& in) {
             in.keyboardAxes = {0, 0};
         },
         0},
        {"the base shrinks while the stick rests",
         [](RectTransform& b, Transform&, InputState&) {
             // At rest the knob stays at 0 whatever the size, so the new width only shows in the
             // next case.
             b.SetSizeDelta({200, 200});
         },
         0},
        {"held right again",
         [](RectTransform&, Transform&, InputState& in) {
             in.keyboardAxes = {1, 0};
         },
         50},
    };
    for (const Case& c : cases) {
        c.change(*base, *knob, Input());
        RunFrames(2);
        EXPECT_NEAR(knob->LocalPosition().x, c.knobX, 1e-3f) << c.name;
        EXPECT_NEAR(knob->LocalPosition().y, 0, 1e-3f) << c.name;
    }
}

// Window events as SDL delivers them (window points, y down); the window is the screen's size here.
SDL_Event MouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union: motion and button events keep their coordinates in different members,
    // and the type tells which one to fill.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// One event carries one axis, so a stick position takes two of them.
SDL_Event AxisEvent(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

TEST_F(JoystickTest, AQuickFlickMovesTheStickInItsFirstFrame) {
    // The press and the first move arrive in one frame: the base goes where the finger went down
    // and the stick already leans toward where it is now.
    InputModule& input = *InputModule::Active();
    // Window points count from the top, so a height of 200 above the bottom is 760 here.
    const int x = 200, y = 960 - 200;
    // Both events are handled before the frame runs, so the stick first sees the pointer when it
    // has already moved by 75 pixels. The base must still appear at 200 and not at 275, which
    // means the place of the press is kept apart from the current position.
    input.Handle(MouseEvent(SDL_MOUSEBUTTONDOWN, x, y), Input());
    input.Handle(MouseEvent(SDL_MOUSEMOTION, x + static_cast<int>(RANGE), y), Input());
    RunFrames(1);
    EXPECT_TRUE(stick->IsPressed());
    EXPECT_NEAR(stick->Horizontal(), 1, 1e-3f);
    EXPECT_NEAR(stick->Vertical(), 0, 1e-3f);
    Transform* base = stick->GetTransform().Find("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_NEAR(base->Position().x, 200, 1e-3f) << "the base sits where the finger went down";

    input.Handle(MouseEvent(SDL_MOUSEBUTTONUP, x + static_cast<int>(RANGE), y), Input());
    RunFrames(1);
    EXPECT_FALSE(stick->IsPressed());
}

TEST_F(JoystickTest, AGameControllersLeftStickDrivesTheSameValues) {
    struct Case {
        const char* name;
        Sint16 x, y;  // SDL's raw axes: y grows downward
        Vector2 expected;
        bool pressed;
    };
    // Raw values run from -32768 to 32767 and y changes its sign, so -16384 and 16384 become -0.5
    // and -0.5. The drift of 2000 and -3000 is below a tenth of the range and reads as centred.
    // Half a deflection stays half, so values outside that range are not rescaled.
    const Case cases[] = {
        {"full right", 32767, 0, {1, 0}, true},
        {"full up", 0, -32768, {0, 1}, true},
        {"half down-left", -16384, 16384, {-0.5f, -0.5f}, true},
        {"a resting stick's drift reads centred", 2000, -3000, {0, 0}, false},
        {"centred", 0, 0, {0, 0}, false},
    };
    InputModule& input = *InputModule::Active();
    for (const Case& c : cases) {
        // Both axes are sent in every case, because an axis keeps its last value until another
        // event changes it.
        input.Handle(AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, c.x), Input());
        input.Handle(AxisEvent(SDL_CONTROLLER_AXIS_LEFTY, c.y), Input());
        RunFrames(1);
        EXPECT_EQ(stick->IsPressed(), c.pressed) << c.name;
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-3f) << c.name;
    }
    // A finger on the screen takes over from the controller while it drags.
    input.Handle(AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 32767), Input());
    // The controller is still held fully right. The horizontal value of 0 during the upward drag
    // shows that the finger replaces the controller instead of being added to it.
    Press({200, 200});
    DragTo({200, 200 + RANGE});
    EXPECT_NEAR(stick->Horizontal(), 0, 1e-3f);
    EXPECT_NEAR(stick->Vertical(), 1, 1e-3f);
    Release();
}

}  // namespace
