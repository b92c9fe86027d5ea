/*
 * Checks a particle burst from Play to its end: how many particles it has, how they move, and how
 * colour and size change with age. MakeEffect gives each test the same small burst, which the test
 * adjusts before calling Play. Motion and ageing are compared with hand-worked values after
 * RunSeconds, while the cone test reads the velocities straight after Play, before any time
 * passes.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/effects.h"
#include "platform/physics.h"

namespace {

class ParticleEffectTest : public EngineFixture {
protected:
    ParticleEffect* MakeEffect(const Vector3& position) {
        GameObject* object = NewObject("Poof");
        object->GetTransform().SetPosition(position);
        auto* effect = object->AddComponent<ParticleEffect>();
        effect->SetCount(30);
        effect->SetLife(1);
        return effect;
    }
};

TEST_F(ParticleEffectTest, BurstEndsAfterItsLife) {
    ParticleEffect* effect = MakeEffect({0, 1, 0});
    EXPECT_FALSE(effect->IsPlaying());
    effect->Play();
    EXPECT_EQ(effect->Particles().size(), 30u);
    RunSeconds(0.9);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->Particles().size(), 30u);
    // 0.9 + 0.15 = 1.05 s, just past the one-second life; the particles go together, not one by
    // one.
    RunSeconds(0.15);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->Particles().empty());
}

TEST_F(ParticleEffectTest, ParticlesFlyOutAndFallUnderGravity) {
    ParticleEffect* effect = MakeEffect({0, 1, 0});
    // With no spread and no speed randomness all particles share one path, so a single expected
    // height fits each of them.
    effect->SetSpread(0);
    effect->SetSpeed(5);
    effect->SetSpeedRandomness(0);
    effect->Play();
    RunSeconds(0.5);
    float g = -Physics::Gravity().y;
    // Start height plus v·t minus half g·t², with t = 0.5. For g = 9.81 this is 1 + 2.5 - 1.23 =
    // 2.27.
    float expected = 1 + 5 * 0.5f - 0.5f * g * 0.25f;
    for (const Particle& p : effect->Particles()) {
        EXPECT_NEAR(p.position.y, expected, 0.05f);
        EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.velocity.y, 5 - g * 0.5f, 0.05f);
    }
}

struct SpreadCase {
    float spread;
    Vector3 up;  // the effect's up axis after turning it
};

class ParticleSpreadTest : public ParticleEffectTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(ParticleSpreadTest, DirectionsStayInsideTheCone) {
    ParticleEffect* effect = MakeEffect({0, 0, 0});
    const Vector3& up = GetParam().up;
    // The cross product is zero when up is parallel to Math::UP, which leaves no axis to turn
    // about. RIGHT then serves for both cases: a turn of 0 degrees for up and 180 for straight
    // down.
    Vector3 axis = Math::Length(Math::Cross(Math::UP, up)) > 0 ? Math::Cross(Math::UP, up) : Math::RIGHT;
    effect->GetTransform().SetRotation(Math::AngleAxis(Math::Angle(Math::UP, up), axis));
    effect->SetGravity(0);
    effect->SetCount(200);
    effect->SetSpread(GetParam().spread);
    effect->Play();
    float widest = 0;
    for (const Particle& p : effect->Particles()) {
        widest = std::max(widest, Math::Angle(p.velocity, effect->GetTransform().Up()));
    }
    EXPECT_LE(widest, GetParam().spread + 0.01f);
    // The directions are random, so the lower bound is loose: for a 45 degree cone the widest of
    // 200 particles must lie between 31.5 and 45.01.
    EXPECT_GT(widest, GetParam().spread * 0.7f) << "the burst fills the cone";
}

INSTANTIATE_TEST_SUITE_P(Cones, ParticleSpreadTest,
                         ::testing::Values(SpreadCase{10, Math::UP}, SpreadCase{45, Math::RIGHT},
                                           SpreadCase{90, Vector3{0, -1, 0}}, SpreadCase{180, Math::UP}));

TEST_F(ParticleEffectTest, ColourAndSizeChangeOverLife) {
    ParticleEffect* effect = MakeEffect({0, 0, 0});
    effect->SetColors(Color{1, 0, 0, 1}, Color{0, 0, 1, 0});
    effect->SetSizes(0.4f, 0.0f);
    effect->Play();
    // Half of the one-second life, so every value should be midway: red 1 to 0 gives 0.5, size 0.4
    // to 0 gives 0.2.
    RunSeconds(0.5);
    ASSERT_TRUE(effect->IsPlaying());
    const Particle& p = effect->Particles().front();
    EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(p.size, 0.2f, 0.01f);
}

TEST_F(ParticleEffectTest, InactiveEffectDoesNotPlayAndDeactivationEndsTheBurst) {
    ParticleEffect* effect = MakeEffect({0, 0, 0});
    effect->Play();
    ASSERT_TRUE(effect->IsPlaying());
    effect->GetGameObject().SetActive(false);
    EXPECT_FALSE(effect->IsPlaying());
    // Play on an inactive object is ignored, and the effect is also gone from the list that All
    // returns.
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(ParticleEffect::All().empty());
}

}  // namespace
