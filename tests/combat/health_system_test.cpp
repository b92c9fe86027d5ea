// Hit points and the floating bar: damage, lethal hits, both callbacks, the two fills and the fades.

#include <gtest/gtest.h>

#include "combat/health_system.h"
#include "combat/hit_flash.h"
#include "combat/hp_bar.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace {

// The fixture builds a character out of plain objects, with a health child that owns a bar of two
// fills, and the tests then damage it, let time run and read the fills and the opacity. MakeHealth
// keeps the child inactive while it sets the fields and wakes it afterwards, so the components
// start with their final values. It also points `group`, `red` and `white` at the newest bar, so
// after a second call the earlier bar is no longer reached through them.
class HealthTest : public EngineFixture {
protected:
    /// A character (on `layer`) with a health child carrying a bar of two fills on a world canvas.
    HealthSystem* MakeHealth(float maxHp, int layer = Constants::Layers::BOT) {
        GameObject* owner = NewObject("Owner");
        owner->SetLayer(layer);
        GameObject* node = NewObject("Health", &owner->GetTransform());
        GameObject* canvas = NewObject("Bar", &node->GetTransform());
        canvas->AddComponent<Canvas>()->SetRenderMode(CanvasRenderMode::WorldSpace, {1, 0.1f});
        group = canvas->AddComponent<CanvasGroup>();
        white = NewObject("White", &canvas->GetTransform())->AddComponent<Image>();
        red = NewObject("Red", &canvas->GetTransform())->AddComponent<Image>();
        // Fields as a template would configure them, set before the components wake.
        node->SetActive(false);
        HealthSystem* health = node->AddComponent<HealthSystem>();
        health->maxHp = maxHp;
        HPBar* bar = node->AddComponent<HPBar>();
        ConfigureBar(*bar);
        node->SetActive(true);
        // One frame runs before the test goes on, so a bot's bar is already one step into its fade
        // when MakeHealth returns.
        RunFrames(1);
        return health;
    }
    // Only declared here because the body uses the reflection helpers that follow the class.
    void ConfigureBar(HPBar& bar);

    CanvasGroup* group = nullptr;
    Image* red = nullptr;
    Image* white = nullptr;
};

}  // namespace

// The bar's configured fields are private; tests set them the way a template does, by reflection.
namespace {
// The field is looked up by name and receives the target's id, not a pointer. It must be a
// reference field, as the cast is not checked. A failed assertion leaves only this helper, and the
// calling test runs on.
void SetRef(Component& c, const char* field, Object* target) {
    const FieldInfo* info = c.GetType().FindField(field);
    ASSERT_NE(info, nullptr) << field;
    static_cast<RefBase*>(info->access(static_cast<void*>(&c)))->SetId(target->Id());
}
// The access function gives an untyped address, so the named field has to be a float.
void SetFloat(Component& c, const char* field, float value) {
    const FieldInfo* info = c.GetType().FindField(field);
    ASSERT_NE(info, nullptr) << field;
    *static_cast<float*>(info->access(static_cast<void*>(&c))) = value;
}
}  // namespace

void HealthTest::ConfigureBar(HPBar& bar) {
    SetRef(bar, "_canvasGroup", group);
    SetRef(bar, "_redImage", red);
    SetRef(bar, "_whiteImage", white);
    // The white fill takes half a second to follow, and the waits of 0.1, 0.5 and 0.6 seconds in
    // the trail test are chosen around this value.
    SetFloat(bar, "_hpChangeTime", 0.5f);
}

namespace {

struct DamageCase {
    const char* what;
    float maxHp, before, damage;
    float hpAfter, redAfter;
    bool lethal;
};

TEST_F(HealthTest, DamageLowersTheHitPointsAndTheRedFillAndCallsOneCallback) {
    // A hit for 3 with 1 left ends at 0, not -2, and a heal of 2 on 3 ends at 4, not 5. A hit on a
    // store that is already empty counts as lethal again.
    const DamageCase cases[] = {
        {"one of four", 4, 4, 1, 3, 0.75f, false},
        {"more than is left", 4, 1, 3, 0, 0.0f, true},
        {"on an empty store", 4, 0, 1, 0, 0.0f, true},
        {"a heal stops at the maximum", 4, 3, -2, 4, 1.0f, false},
    };
    for (const DamageCase& c : cases) {
        // Each case gets a new character, so no damage or callback carries over from the case
        // before.
        HealthSystem* health = MakeHealth(c.maxHp);
        // Bring the store and the bar to the starting point.
        health->SetDamage(c.maxHp - c.before);
        // The callbacks are attached only after the damage that sets the starting point. Otherwise
        // the empty store case, whose preparation is itself lethal, would count two deaths.
        int deaths = 0, hits = 0;
        health->deathAction = [&deaths] { ++deaths; };
        health->getDamageAction = [&hits] { ++hits; };
        float redBefore = red->FillAmount();
        EXPECT_EQ(health->SetDamage(c.damage), c.lethal) << c.what;
        EXPECT_FLOAT_EQ(health->currentHp, c.hpAfter) << c.what;
        // The red fill moves at once by the damage's share of the maximum and is clamped: from
        // 0.25, a hit for 3 of 4 gives -0.5 and so 0, and from 0.75 a heal of 2 gives 1.25 and so
        // 1.
        EXPECT_NEAR(red->FillAmount(), Math::Clamp01(redBefore - c.damage / c.maxHp), 1e-5f) << c.what;
        EXPECT_NEAR(red->FillAmount(), c.redAfter, 1e-5f) << c.what;
        EXPECT_EQ(deaths, c.lethal ? 1 : 0) << c.what;
        // The two callbacks exclude each other: a lethal hit calls only the death one. A heal goes
        // through the same path and calls the damage callback.
        EXPECT_EQ(hits, c.lethal ? 0 : 1) << c.what;
    }
}

TEST_F(HealthTest, TheWhiteFillTrailsTheRedOneAndAResetFillsBoth) {
    HealthSystem* health = MakeHealth(4);
    health->SetDamage(1);
    EXPECT_FLOAT_EQ(red->FillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(white->FillAmount(), 1.0f) << "the trail starts where the bar was";
    // A fifth of the trail's time has passed, so the white fill must be strictly between its start
    // of 1 and its goal of 0.75.
    RunSeconds(0.1);
    float early = white->FillAmount();
    EXPECT_LT(early, 1.0f);
    EXPECT_GT(early, 0.75f);
    RunSeconds(0.5);
    EXPECT_FLOAT_EQ(white->FillAmount(), 0.75f);
    // This sends the white fill from 0.75 towards 0.25, and the reset comes while it is moving.
    // The 0.6 seconds after it outlast the trail, so a trail left running would have pulled the
    // white fill down by then.
    health->SetDamage(2);
    RunSeconds(0.1);
    health->ResetHealthSystem();
    RunSeconds(0.6);
    EXPECT_FLOAT_EQ(health->currentHp, 4);
    EXPECT_FLOAT_EQ(red->FillAmount(), 1);
    EXPECT_FLOAT_EQ(white->FillAmount(), 1) << "a trail still running does not drain the full bar";
}

TEST_F(HealthTest, TheBarFadesInAndOutAndAShowCutShortHidesFromWhereItIs) {
    HealthSystem* health = MakeHealth(2);
    group->SetAlpha(0);
    health->ShowBar();
    RunSeconds(0.1);
    float partway = group->Alpha();
    EXPECT_GT(partway, 0.2f);
    EXPECT_LT(partway, 1.0f);
    // The bar is hidden in the middle of its show. If the hide began at full opacity, the value
    // one frame later would be above `partway`.
    health->GetComponent<HPBar>()->HideHPBar();
    RunFrames(1);
    EXPECT_LE(group->Alpha(), partway) << "the hide starts from the shown opacity";
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    health->ShowBar();
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    health->ForceHideBar();
    // No frame has run since the call, so this opacity was set directly and not by a fade.
    EXPECT_FLOAT_EQ(group->Alpha(), 0) << "at once";
}

TEST_F(HealthTest, TheCharactersBarStartsHiddenABotsFadesOut) {
    MakeHealth(1, Constants::Layers::PLAYER);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    MakeHealth(1, Constants::Layers::BOT);
    EXPECT_GT(group->Alpha(), 0.0f) << "one frame into its fade";
    RunSeconds(0.3);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
}

TEST_F(HealthTest, TheBarKeepsTurningToTheCameraWhateverMoves) {
    GameObject* camera = NewObject("Camera");
    // The tag goes on before the bar exists, so the main camera can be found from the bar's first
    // frame on.
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    camera->GetTransform().SetPosition({5, 3, -4});
    HealthSystem* health = MakeHealth(1);
    Transform& owner = *health->GetGameObject().GetTransform().Parent();
    owner.SetPosition({0, 0, 0});
    Transform& bar = group->GetTransform();
    // After one frame the bar's forward axis must point at the camera within half a degree. Every
    // step gets just that one frame, so the turn may not lag behind a change.
    auto facesCamera = [&](const char* step) {
        RunFrames(1);
        Vector3 toCamera = camera->GetTransform().Position() - bar.Position();
        EXPECT_LT(Math::Angle(bar.Forward(), toCamera), 0.5f) << step;
    };
    facesCamera("first frame");
    facesCamera("nothing moved");
    camera->GetTransform().SetPosition({-6, 2, 3});
    facesCamera("the camera moved");
    owner.SetPosition({2, 0, 7});
    facesCamera("the owner moved");
    // Nothing changes place here: the bar is only carried round by its parent. Watching the
    // positions of camera and owner would miss this turn, and the next one, where only the bar's
    // own rotation changes.
    owner.SetEulerAngles({0, 120, 0});
    facesCamera("the owner turned where it stands");
    bar.SetRotation(Math::Euler({0, 45, 0}));
    facesCamera("the bar was turned away");
    facesCamera("nothing moved again");
}

TEST_F(EngineFixture, EveryHitLightsTheOwnersBodyUpAndTheLightFadesBack) {
    GameObject* owner = NewObject("Bot");
    MeshRenderer* body = NewObject("Body", &owner->GetTransform())->AddComponent<MeshRenderer>();
    // The head hangs under the body and not directly under the owner, so the flash has to reach
    // deeper than the owner's own children.
    MeshRenderer* head = NewObject("Head", &body->GetTransform())->AddComponent<MeshRenderer>();
    HitFlash* flash = owner->AddComponent<HitFlash>();
    GameObject* node = NewObject("Health", &owner->GetTransform());
    node->SetActive(false);
    // There is no bar on this node: the health system has to take damage without one.
    HealthSystem* health = node->AddComponent<HealthSystem>();
    health->maxHp = 2;
    node->SetActive(true);
    RunFrames(1);
    // The three colour channels are added up, so the check holds for a flash of any colour, and 0
    // means unlit.
    auto lit = [](const MeshRenderer* r) { return r->Flash().r + r->Flash().g + r->Flash().b; };
    EXPECT_EQ(lit(body), 0.0f);

    health->SetDamage(1);
    EXPECT_TRUE(flash->IsFlashing());
    float full = lit(body);
    EXPECT_GT(full, 1.0f);
    EXPECT_EQ(lit(head), full) << "the whole body, child parts too";
    RunSeconds(0.1);
    float fading = lit(body);
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, full);
    RunSeconds(0.2);
    EXPECT_FALSE(flash->IsFlashing());
    EXPECT_EQ(lit(body), 0.0f);

    // The first hit left 1 of 2 hit points, so this one brings them to 0.
    health->SetDamage(1);  // lethal: it lights up as well
    EXPECT_GT(lit(body), 1.0f);
    // No frame runs between switching off and on, so the light is cleared by the switching and not
    // by its fade.
    owner->SetActive(false);  // back to the pool mid-flash
    owner->SetActive(true);
    EXPECT_EQ(lit(body), 0.0f) << "a pooled body comes back unlit";
}

}  // namespace
