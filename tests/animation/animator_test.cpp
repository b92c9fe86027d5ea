/*
 * Tests the Animator by stepping the engine in frames or seconds and reading back its state,
 * clips, pose and events. MakeFigure builds a small hierarchy and gives it a controller loaded
 * from the test assets, and a FigureProbe on the same object records when animation events arrive.
 * The tests cover triggers and transitions, blending by a parameter, event timing, playback speed,
 * held poses, and events that change the animator from within its own playback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "case_name.h"
#include "engine/core/asset_registry.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "figure_probe.h"
#include "platform/animation.h"

namespace {

// Serves as the tolerance for event times, which can be no finer than the frame that notices them.
constexpr float FRAME = 1.0f / 60.0f;

std::shared_ptr<AnimatorController> LoadController(const std::string& name) {
    std::string error;
    auto asset = AssetRegistry::Load(AnimatorController::ASSET_KIND, name, error);
    // An EXPECT, since a fatal ASSERT cannot be used in a function that returns a value; after a
    // failed load the caller gets a null controller.
    EXPECT_TRUE(asset) << error;
    return std::static_pointer_cast<AnimatorController>(asset);
}

/// A figure of rigid segments: Figure / Body / {Arm, Leg}, animated by `controller`.
class AnimatorTest : public EngineFixture {
protected:
    void MakeFigure(const std::string& controller) {
        figure = NewObject("Figure");
        body = &NewObject("Body", &figure->GetTransform())->GetTransform();
        arm = &NewObject("Arm", body)->GetTransform();
        leg = &NewObject("Leg", body)->GetTransform();
        // The probe has to sit on the animator's own object, because its Strike looks the Animator
        // up with GetComponent.
        probe = figure->AddComponent<FigureProbe>();
        animator = figure->AddComponent<Animator>();
        animator->SetController(LoadController(controller));
    }

    // Keeps the order of CurrentClips, so tests can also check that the outgoing clip comes before
    // the incoming one.
    std::vector<std::string> ClipNames() const {
        std::vector<std::string> names;
        for (const AnimatorClipInfo& clip : animator->CurrentClips())
            names.emplace_back(clip.clip);
        return names;
    }

    GameObject* figure = nullptr;
    Transform* body = nullptr;
    Transform* arm = nullptr;
    Transform* leg = nullptr;
    FigureProbe* probe = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsConsumed) {
    MakeFigure("TestFigure");
    RunFrames(1);
    ASSERT_EQ(animator->CurrentStateName(), "Locomotion");

    animator->SetTrigger("Kick");
    RunFrames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Kick");
    EXPECT_FALSE(animator->IsTriggerSet("Kick")) << "the transition that used the trigger consumes it";

    // The kick clip lasts 0.5 s and leaves by its exit time; a consumed trigger must not restart it.
    RunSeconds(0.6);
    EXPECT_EQ(animator->CurrentStateName(), "Locomotion");
    // Another half second gives a trigger that was wrongly left set the time to start a second
    // kick, which the strike count would reveal.
    RunSeconds(0.5);
    EXPECT_EQ(animator->CurrentStateName(), "Locomotion");
    EXPECT_EQ(probe->strikes.size(), 1u) << "one kick, one strike";
}

TEST_F(AnimatorTest, AnAnyStateTransitionGoesFirstAndNeverRestartsItsOwnTarget) {
    MakeFigure("TestFigure");
    RunFrames(1);
    // Both the state's own transition (to Walk) and the one from any state (to Kick) may start.
    animator->SetBool("Walk", true);
    animator->SetTrigger("Kick");
    RunFrames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Kick");
    // Moves about a tenth of a second into the kick, so that a restart would show as a drop in
    // NormalizedTime.
    RunFrames(6);
    float into = animator->NormalizedTime();
    animator->SetTrigger("Kick");
    RunFrames(1);
    EXPECT_EQ(animator->CurrentStateName(), "Kick");
    EXPECT_GT(animator->NormalizedTime(), into) << "a kick does not start again from inside the kick";
    // Out of the kick by its exit time; from Locomotion the pending trigger wins over Walk again.
    RunSeconds(0.6);
    EXPECT_EQ(animator->CurrentStateName(), "Kick");
}

TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTrigger) {
    MakeFigure("TestFigure");
    // Set and reset happen before a frame runs, so the animator never gets to act on the trigger.
    animator->SetTrigger("Kick");
    animator->ResetTrigger("Kick");
    RunFrames(5);
    EXPECT_EQ(animator->CurrentStateName(), "Locomotion");
}

TEST_F(AnimatorTest, BoolTransitionCrossFadesTwoClipsThenOne) {
    MakeFigure("TestFigure");
    RunFrames(1);
    EXPECT_EQ(ClipNames(), (std::vector<std::string>{"Idle"}));

    animator->SetBool("Walk", true);
    RunFrames(1);
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(ClipNames(), (std::vector<std::string>{"Idle", "Walk"}));

    RunSeconds(0.1);  // partway through the 0.25 s fade the arm is between the two poses
    EXPECT_EQ(animator->CurrentClipCount(), 2);
    // Idle holds the arm at 0 degrees and Walk at 60. The wide bounds rule out both end poses
    // without fixing the exact progress of the fade.
    float roll = Math::EulerAngles(arm->LocalRotation()).z;
    EXPECT_GT(roll, 5.0f);
    EXPECT_LT(roll, 55.0f);

    // Brings the total past 0.3 s, beyond the 0.25 s fade, so only the target clip may remain.
    RunSeconds(0.2);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(ClipNames(), (std::vector<std::string>{"Walk"}));
    EXPECT_NEAR(Math::EulerAngles(arm->LocalRotation()).z, 60.0f, 0.01f);
    EXPECT_EQ(animator->CurrentStateName(), "Walk");
}

// One Move value and the pose it must give. The clip count is part of the expectation: at either
// end of the blend the clip without influence must not be listed.
struct BlendCase {
    float move;
    float armPitch;  // degrees
    float bodyHeight;
    int clips;
};

const BlendCase BLEND_CASES[] = {
    {0, 0, 1, 1}, {0.5f, 45, 1.5f, 2}, {0.25f, 22.5f, 1.25f, 2}, {1, 90, 2, 1}, {3, 90, 2, 1}};

void ExpectBlend(Transform& arm, Transform& body, const Animator& animator, const BlendCase& blend) {
    // Compares by the angle between the rotations, which avoids the several Euler triples that can
    // describe one rotation.
    EXPECT_NEAR(Math::Angle(arm.LocalRotation(), Math::Euler(blend.armPitch, 0, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(body.LocalPosition().y, blend.bodyHeight, 1e-4f);
    EXPECT_EQ(animator.CurrentClipCount(), blend.clips);
    float total = 0;
    for (const AnimatorClipInfo& clip : animator.CurrentClips())
        total += clip.weight;
    // Weights that do not add up to 1 would scale the pose, even with the right clips listed.
    EXPECT_NEAR(total, 1.0f, 1e-5f);
}

class AnimatorBlendTest : public AnimatorTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(AnimatorBlendTest, MoveMixesIdleAndRun) {
    MakeFigure("TestFigure");
    animator->SetFloat("Move", GetParam().move);
    RunFrames(1);
    ExpectBlend(*arm, *body, *animator, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Thresholds, AnimatorBlendTest, ::testing::ValuesIn(BLEND_CASES));

// One animator given each Move in turn, then held at one for frames: the pose and the clips listed
// follow every change and stay put while Move does.
TEST_F(AnimatorTest, BlendFollowsMoveFromFrameToFrame) {
    MakeFigure("TestFigure");
    // The first pass allows one frame per value, so each change must show at once; the second
    // holds each value for five frames. Going from the last case back to the first also covers a
    // drop from 3 to 0.
    for (int pass = 0; pass < 2; ++pass) {
        for (const BlendCase& blend : BLEND_CASES) {
            animator->SetFloat("Move", blend.move);
            RunFrames(pass == 0 ? 1 : 5);
            SCOPED_TRACE(::testing::Message() << "pass " << pass << ", Move " << blend.move);
            ExpectBlend(*arm, *body, *animator, blend);
        }
    }
}

struct TickCase {
    const char* name;
    float speed;
    bool enabled;
    std::vector<double> expectedTicks;  // game times
};

// GoogleTest finds this by name and prints the case's name instead of the raw bytes of the struct.
void PrintTo(const TickCase& c, std::ostream* out) {
    *out << c.name;
}

class AnimatorEventTest : public AnimatorTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(AnimatorEventTest, EventFiresOncePerLoopAtItsTime) {
    MakeFigure("TestMetronome");
    animator->SetSpeed(GetParam().speed);
    animator->SetEnabled(GetParam().enabled);
    Quaternion before = figure->GetTransform().LocalRotation();
    // The clip is one second long with its event at 0.5. At normal speed the next tick would come
    // at 3.5, and at double speed at 3.25, so both fall just outside the 3.2 s window.
    RunSeconds(3.2);
    // Fatal on a mismatch, because the loop below indexes expectedTicks by the number of recorded
    // ticks.
    ASSERT_EQ(probe->ticks.size(), GetParam().expectedTicks.size());
    for (size_t i = 0; i < probe->ticks.size(); ++i) {
        // An event is noticed by the first frame at or after its time, so it may be up to a frame
        // late; the extra hundredth absorbs rounding.
        EXPECT_NEAR(probe->ticks[i], GetParam().expectedTicks[i], FRAME * 1.01) << "tick " << i;
    }
    bool frozen = GetParam().speed == 0 || !GetParam().enabled;
    if (frozen) {
        EXPECT_NEAR(Math::Angle(figure->GetTransform().LocalRotation(), before), 0.0f, 1e-3f)
            << "a frozen or disabled animator leaves the pose as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndFlags, AnimatorEventTest,
                         ::testing::Values(TickCase{"normal", 1, true, {0.5, 1.5, 2.5}},
                                           TickCase{"double", 2, true, {0.25, 0.75, 1.25, 1.75, 2.25, 2.75}},
                                           TickCase{"frozen", 0, true, {}},
                                           TickCase{"disabled", 1, false, {}}),
                         CaseName());

TEST_F(AnimatorTest, FrozenMidClipResumesWhereItStopped) {
    MakeFigure("TestMetronome");
    // Stops halfway to the event at 0.5 s. After the freeze another 0.3 s reaches 0.55, just past
    // it, so one tick proves that playback resumed and did not start over.
    RunSeconds(0.25);
    animator->SetSpeed(0);
    float held = animator->NormalizedTime();
    RunSeconds(1.0);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), held);
    EXPECT_TRUE(probe->ticks.empty());
    animator->SetSpeed(1);
    RunSeconds(0.3);
    EXPECT_EQ(probe->ticks.size(), 1u);
}

// The metronome turns its object about Y to 180 degrees over the first half second (the short
// way, which the rounding of the half turn's key makes the negative one) and on to 359 over the
// second. Each phase ends between other keys than the last one did: forward, back across a key,
// back past the start (held at the first pose), and jumps of whole loops.
TEST_F(AnimatorTest, PoseFollowsTheKeysWhicheverWayAndHowFarTheClipMoves) {
    struct Phase {
        float speed;
        double seconds;
    };
    const Phase phases[] = {{1, 0.7},  {-1, 0.4}, {-1, 0.5},  {3, 0.6},
                            {1, 0.05}, {-7, 0.3}, {0.5, 0.2}, {2, 0.3}};
    MakeFigure("TestMetronome");
    for (const Phase& phase : phases) {
        animator->SetSpeed(phase.speed);
        RunSeconds(phase.seconds);
        // The position is read from the animator, not summed from the phases, so frame rounding in
        // RunSeconds cannot upset the expected pose. The first two phases lead to about 0.7 and
        // then back to 0.3.
        float loops = animator->NormalizedTime();
        float local = loops < 0 ? 0 : loops - std::floor(loops);
        // At 0.25 the yaw is -90 degrees; at 0.7 it is 180 + 358 * 0.2 = 251.6. The halves meet at
        // 0.5, where -180 and 180 are the same rotation.
        float yaw = local < 0.5f ? -360.0f * local : 180.0f + 358.0f * (local - 0.5f);
        EXPECT_NEAR(Math::Angle(figure->GetTransform().LocalRotation(), Math::Euler(0, yaw, 0)), 0.0f, 0.05f)
            << "after " << phase.seconds << " s at speed " << phase.speed << ", " << loops << " loops in";
    }
}

TEST_F(AnimatorTest, HeldPoseLeavesBonesAloneButWinsBackWhatCodeMoved) {
    // Walk holds the arm at one key and Locomotion holds the body at one key.
    MakeFigure("TestFigure");
    animator->SetBool("Walk", true);
    // Twice the length of the fade, so no blend is still writing to the bones when the versions
    // are read.
    RunSeconds(0.5);
    ASSERT_EQ(animator->CurrentStateName(), "Walk");
    ASSERT_FALSE(animator->IsInTransition());
    const Quaternion armPose = arm->LocalRotation();
    const Vector3 bodyPose = body->LocalPosition();
    // The version stands in for a write counter: comparing poses alone would miss a bone rewritten
    // with the value it already has.
    uint64_t armVersion = arm->WorldVersion();
    uint64_t bodyVersion = body->WorldVersion();
    RunFrames(10);
    EXPECT_EQ(arm->WorldVersion(), armVersion) << "a held bone is not written again";
    EXPECT_EQ(body->WorldVersion(), bodyVersion);

    arm->SetLocalRotation(Quaternion{1, 0, 0, 0});
    body->SetLocalPosition({5, 5, 5});
    RunFrames(1);
    EXPECT_EQ(arm->LocalRotation(), armPose) << "the animator puts back a bone that code turned";
    EXPECT_EQ(body->LocalPosition(), bodyPose) << "the animator puts back a bone that code moved";
    // Taken again after the repair, which is itself a write; from here on the bone must be left
    // alone once more.
    armVersion = arm->WorldVersion();
    RunFrames(3);
    EXPECT_EQ(arm->WorldVersion(), armVersion);
}

TEST_F(AnimatorTest, ReenabledAnimatorRestartsFromTheDefaultState) {
    MakeFigure("TestFigure");
    animator->SetBool("Walk", true);
    RunSeconds(0.5);
    ASSERT_EQ(animator->CurrentStateName(), "Walk");
    animator->SetEnabled(false);
    Quaternion held = arm->LocalRotation();
    RunSeconds(0.5);
    EXPECT_NEAR(Math::Angle(arm->LocalRotation(), held), 0.0f, 1e-3f);

    animator->SetEnabled(true);
    // Checked without running a frame, so the reset has to be complete when SetEnabled returns.
    EXPECT_EQ(animator->CurrentStateName(), "Locomotion");
    EXPECT_FALSE(animator->GetBool("Walk")) << "parameters return to their defaults";
}

TEST_F(AnimatorTest, EventThatSwitchesItsAnimatorOffStopsThePlayback) {
    MakeFigure("TestFigure");
    probe->disableAnimatorOnStrike = true;
    animator->SetTrigger("Kick");
    // Twice the kick's length: an animator still playing would be back in Locomotion by now.
    RunSeconds(1.0);
    EXPECT_EQ(probe->strikes.size(), 1u);
    EXPECT_FALSE(animator->IsEnabled());
    EXPECT_EQ(animator->CurrentStateName(), "Kick") << "nothing advanced after the animator was switched off";
}

TEST_F(AnimatorTest, EventThatReplacesTheControllerHandsOverToTheNewOne) {
    MakeFigure("TestFigure");
    probe->controllerAfterStrike = LoadController("TestMetronome");
    animator->SetTrigger("Kick");
    RunSeconds(0.3);
    EXPECT_EQ(probe->strikes.size(), 1u);
    EXPECT_EQ(animator->CurrentStateName(), "Ticking");
    // The new controller started somewhere within the first 0.3 s, so it is now 0.5 to 0.8 s old:
    // past its first tick at 0.5 and well short of the next at 1.5.
    RunSeconds(0.5);
    EXPECT_EQ(probe->ticks.size(), 1u) << "the new controller plays from its start";
}

TEST_F(AnimatorTest, UnknownParameterIsIgnored) {
    MakeFigure("TestFigure");
    // Covers two kinds of mismatch: a known name set with the wrong type, and on the next line a
    // name the controller does not have.
    animator->SetFloat("Walk", 1);  // a bool, not a float
    animator->SetTrigger("Jump");
    RunFrames(2);
    EXPECT_FALSE(animator->GetBool("Walk"));
    EXPECT_EQ(animator->CurrentStateName(), "Locomotion");
}

TEST_F(AnimatorTest, SceneNamesItsController) {
    LoadScene("AnimatedFigure");
    Animator* loaded = nullptr;
    for (GameObject* object : World::Objects()) {
        // Entries of the object list may be null, hence the test before the name is read.
        if (object && object->Name() == "Figure")
            loaded = object->GetComponent<Animator>();
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->Controller());
    EXPECT_EQ(loaded->Controller()->Name(), "TestFigure");
    loaded->SetTrigger("Kick");
    RunSeconds(0.3);
    EXPECT_EQ(loaded->GetComponent<FigureProbe>()->strikes.size(), 1u);
}

}  // namespace
