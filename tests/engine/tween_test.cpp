/*
 * Runs tweens against one transform by advancing engine time and reading the transform, the
 * callback count and the handle between steps. Values halfway through get a tolerance, while end
 * values are held to float equality, because a finished tween has to land on its end and not just
 * near it. Only the easing test calls the curve directly, with no time passing.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/tween.h"

namespace {

class TweenTest : public EngineFixture {
protected:
    Transform* target = nullptr;
    void SetUp() override {
        // The override replaces the base set-up, so that has to be called by hand, before an
        // object is made.
        EngineFixture::SetUp();
        target = &NewObject("Target")->GetTransform();
    }
};

struct EaseCase {
    Ease ease;
    float atHalf;
};

TEST_F(TweenTest, EasingsStartAtZeroEndAtOneAndShapeTheMiddle) {
    // Unset shares OutQuad's curve: 1 - 0.5 * 0.5 = 0.75. OutBack is already past 1 at halfway, so
    // eased values must not be clamped to the range 0 to 1.
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f},     {Ease::Unset, 0.75f},        {Ease::OutQuad, 0.75f},
        {Ease::InQuad, 0.25f},    {Ease::OutCubic, 0.875f},    {Ease::InOutQuad, 0.5f},
        {Ease::InOutCubic, 0.5f}, {Ease::OutBack, 1.0876975f}, {Ease::OutBounce, 0.765625f}};
    for (const EaseCase& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-4) << static_cast<int>(c.ease);
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
    }
}

TEST_F(TweenTest, MoveReachesItsEndValueAndRunsItsCallbackOnce) {
    int completions = 0;
    Tween tween =
        Tweens::Move(*target, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    RunSeconds(0.5);
    EXPECT_NEAR(target->Position().x, 5.0f, 0.2f);
    EXPECT_TRUE(tween.IsPlaying());
    // The total is now 1.1 s, a little past the tween's one second, so frame rounding can't leave
    // it unfinished.
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(target->Position().x, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(tween) << "a finished handle is still set";
}

TEST_F(TweenTest, YoyoLoopsRunEverySecondLoopBackward) {
    target->SetLocalScale({1, 1, 1});
    // Each pass counts as a loop and takes 0.5 s: the scale is 2 at 0.5 s, 1.5 on the way back at
    // 0.75 s, and 1 again from 1 s on.
    Tweens::Scale(*target, {2, 2, 2}, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    RunSeconds(0.5);
    EXPECT_NEAR(target->LocalScale().x, 2.0f, 0.05f);
    RunSeconds(0.25);
    EXPECT_NEAR(target->LocalScale().x, 1.5f, 0.05f);
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(target->LocalScale().x, 1.0f) << "two yoyo loops end where they began";

    // A count of -1 repeats without end; the 5 s below cover about 25 passes of 0.2 s.
    Tween endless = Tweens::Scale(*target, {3, 3, 3}, 0.2f).SetLoops(-1, LoopType::Yoyo);
    RunSeconds(5);
    EXPECT_TRUE(endless.IsPlaying());
}

TEST_F(TweenTest, KillStopsWithoutCompletingUnlessAskedTo) {
    int completions = 0;
    Tween tween = Tweens::LocalMove(*target, {0, 4, 0}, 1.0f).OnComplete([&] { ++completions; });
    RunSeconds(0.25);
    float y = target->LocalPosition().y;
    tween.Kill();
    RunSeconds(1);
    EXPECT_FLOAT_EQ(target->LocalPosition().y, y);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());

    Tween again = Tweens::LocalMove(*target, {0, 8, 0}, 1.0f).OnComplete([&] { ++completions; });
    // Kill(true) puts the target on its end value and runs the callback within the call, as no
    // frame runs before the checks. The count of 1 comes from this tween alone.
    again.Kill(true);
    EXPECT_FLOAT_EQ(target->LocalPosition().y, 8.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, LocalRotationTakesTheShortestWay) {
    target->SetLocalEulerAngles({0, 350, 0});
    Tweens::LocalRotate(*target, Math::Euler(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    RunSeconds(0.5);
    float y = target->LocalEulerAngles().y;
    // The turn covers 20 degrees through 0, not 340 through 180. Rounding may leave the angle just
    // under 360, so both sides of 0 pass.
    EXPECT_TRUE(y < 1.0f || y > 359.0f) << "halfway between 350 and 10 the short way is 0, got " << y;
}

TEST_F(TweenTest, JumpArcsAboveTheLineAndLandsOnTheEndPoint) {
    // Both ends are at height 0, so the single jump of height 2 shows directly in y, with its peak
    // at half time.
    Tweens::Jump(*target, {4, 0, 0}, 2.0f, 1, 1.0f).SetEase(Ease::Linear);
    RunSeconds(0.5);
    EXPECT_NEAR(target->Position().y, 2.0f, 0.1f);
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(target->Position().x, 4.0f);
    EXPECT_FLOAT_EQ(target->Position().y, 0.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsGoneDiesQuietly) {
    int completions = 0;
    Tween tween = Tweens::Move(*target, {1, 1, 1}, 1.0f).OnComplete([&] { ++completions; });
    Destroy(&target->GetGameObject());
    // Twice the tween's length, so one that outlived its target would have completed by now.
    RunSeconds(2);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(completions, 0);
}

}  // namespace
