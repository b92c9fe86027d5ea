#pragma once
/// The shipped game scene with its first level, which carries the tutorial, on the real engine: the
/// start screen, the character under a scripted stick, the tutorial's crate, bot and hints.

#include <algorithm>
#include <string>

#include "bear/battery.h"
#include "bear/battery_spawner.h"
#include "bear/bear_health_controller.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "enemies/road.h"
#include "engine_fixture.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/item_spawner.h"
#include "platform/rendering.h"
#include "platform/time.h"
#include "player/player_movement.h"
#include "tutorial/tutorial_item.h"
#include "tutorial/tutorial_manager.h"
#include "ui/lose_dialog.h"

class TutorialTest : public EngineFixture {
protected:
    using Tutorial = Managers::TutorialManager;

    TutorialTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    void SetUp() override {
        EngineFixture::SetUp();
        LoadScene("Game");
        RunFrames(2);
        level = GameManager::INSTANCE->SpawnedLevel();
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(Tutorial::INSTANCE) << "the first level carries the tutorial";
    }

    void TearDown() override {
        ReleaseStick();
        EngineFixture::TearDown();
    }

    /// A configured field of a component, as a scene file sets it.
    template <class T>
    static T& FieldOf(Component& component, const char* name) {
        const FieldInfo* field = component.GetType().FindField(name);
        EXPECT_NE(field, nullptr) << name;
        return *static_cast<T*>(field->access(&component));
    }

    /// The start screen's tap: the run starts and the tutorial crate lands on the platform.
    void StartRun() {
        StartDialog::INSTANCE->StartGame();
        ASSERT_TRUE(RunUntil([&] { return GameManager::INSTANCE->IsGameRunning(); }, 3));
        ASSERT_TRUE(
            RunUntil([&] { return Crate().GetComponent<Items::ItemPhysics>()->IsFirstFloorColided(); }, 3));
    }

    void Stick(float x, float y) {
        Engine::Input().stickOverride = true;
        Engine::Input().stickValue = {x, y};
    }
    void ReleaseStick() {
        Engine::Input().stickOverride = false;
        Engine::Input().stickValue = {0, 0};
    }

    Tutorial& Manager() { return *Tutorial::INSTANCE; }
    Player::PlayerMovement& Movement() { return *Player::PlayerMovement::INSTANCE; }
    Items::Item& Crate() { return *Manager().GetTutorialItem()->GetComponent<Items::Item>(); }
    TutorialItem& Marker() { return *Manager().GetTutorialItem(); }
    BotSystem::BotInteractionController& Bot() { return *Managers::EnemySpawner::INSTANCE->TutorialBot(); }
    GameObject& Part(const std::string& path) {
        Transform* found = level->GetTransform().Find("LevelTutorial/" + path);
        EXPECT_NE(found, nullptr) << path;
        return found->GetGameObject();
    }
    bool Shown(const std::string& path) { return Part(path).ActiveInHierarchy(); }
    MeshRenderer& Line() { return *Part("Line").GetComponent<MeshRenderer>(); }
    bool LineAimed() {
        return Line().SharedMaterial() == FieldOf<std::shared_ptr<Material>>(Manager(), "_aimedMaterial");
    }
    bool LineNonAimed() {
        return Line().SharedMaterial() == FieldOf<std::shared_ptr<Material>>(Manager(), "_nonAimedMaterial");
    }

    /// A point on the platform, `x` and `z` from the level's centre, at the character's height.
    Vector3 OnPlatform(float x, float z) { return level->GetTransform().TransformPoint({x, 0.5f, z}); }
    void PlaceCharacter(float x, float z) {
        Movement().GetTransform().SetPosition(OnPlatform(x, z));
        RunFrames(2);
    }

    /// Walks the character up to the crate from the south and takes hold of it.
    void GrabCrate() {
        Vector3 crate = level->GetTransform().InverseTransformPoint(Crate().GetTransform().Position());
        PlaceCharacter(crate.x, crate.z - 1.4f);
        Stick(0, 1);
        ASSERT_TRUE(RunUntil([&] { return Movement().IsGrabbing(); }, 2))
            << "the character runs into the crate";
        ReleaseStick();
    }

    /// Carries the held crate south until the character stands in the push zone (or north until it
    /// has left it, with `into` false). The stick stays held: letting go is the kick.
    void Carry(bool into) {
        Stick(0, into ? -1.0f : 1.0f);
        ASSERT_TRUE(RunUntil([&] { return Manager().IsInPushZone() == into; }, 4));
        RunFrames(1);
    }

    /// Grabs the crate and waits for the tutorial bot to be out on its road.
    void GrabAndWaitForTheBot() {
        GrabCrate();
        ASSERT_TRUE(RunUntil([&] { return Manager().IsPushAllowed; }, 2));
    }

    int ActiveBatteries() {
        int n = 0;
        for (const Ref<Battery>& battery : Managers::BatterySpawner::INSTANCE->BatteriesPool())
            n += battery && battery->IsActive;
        return n;
    }
    int ActiveTableItems() {
        int n = 0;
        for (const Ref<Items::Item>& item : Managers::ItemSpawner::INSTANCE->ItemsPool())
            n += item && item->IsActive;
        return n;
    }

    GameObject* level = nullptr;
};
