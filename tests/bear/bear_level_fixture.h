#pragma once
/// The shipped game scene with the shipped bear placed in its level: the first level, the character,
/// the battery spawner, the dialogs and the camera, all on the real engine.

#include <string>

#include "battery_pauses.h"
#include "bear/battery_spawner.h"
#include "bear/bear_finisher.h"
#include "bear/bear_health_controller.h"
#include "bear/bear_movement.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "player/player_movement.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

class BearLevelTest : public EngineFixture {
protected:
    using Bear = BotSystem::BearHealthController;

    BearLevelTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    void SetUp() override {
        EngineFixture::SetUp();
        LoadScene("Game");
        RunFrames(1);
        level = GameManager::INSTANCE->SpawnedLevel();
        ASSERT_NE(level, nullptr);
        // The first level may already carry its bear; otherwise it is placed as the level would.
        if (!Bear::INSTANCE)
            Copy("LevelBear", &level->GetTransform());
        ASSERT_TRUE(Bear::INSTANCE);
        bear = &Bear::INSTANCE->GetGameObject();
        RunFrames(1);
    }

    /// A configured field of a component, written as a scene file would set it.
    template <class T>
    static T& FieldOf(Component& component, const char* name) {
        const FieldInfo* field = component.GetType().FindField(name);
        EXPECT_NE(field, nullptr) << name;
        return *static_cast<T*>(field->access(&component));
    }

    Bear& Charge() { return *bear->GetComponent<Bear>(); }
    Transform& Fill() { return *bear->GetTransform().Find("Indicator/Fill"); }
    GameObject& Indicator() { return bear->GetTransform().Find("Indicator")->GetGameObject(); }
    Animator& BearAnimator() { return *bear->GetComponent<Animator>(); }
    Player::PlayerMovement& Movement() { return *Player::PlayerMovement::INSTANCE; }
    Managers::BatterySpawner& Batteries() { return *Managers::BatterySpawner::INSTANCE; }
    /// Seconds by which a running drop has let `count` batteries fall, however its pauses are drawn.
    float DropTimeFor(int count) {
        return static_cast<float>(FieldOf<int>(Batteries(), "_delayBeforeSpawn")) +
               static_cast<float>(count) * LongestBatteryPause(Batteries().Ranges()) + 0.5f;
    }
    /// The level's platform top at `x`, `z` from the level's centre.
    Vector3 OnPlatform(float x, float z) { return level->GetTransform().TransformPoint({x, 0, z}); }

    GameObject* level = nullptr;
    GameObject* bear = nullptr;
};
