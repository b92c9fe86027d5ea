#pragma once
/// The shipped first level and character on the real engine: a camera, the scene's joystick held by
/// a scripted stick, and the run started.

#include <string>

#include "engine_fixture.h"
#include "flow/game_manager.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/animation.h"
#include "platform/joystick.h"
#include "platform/rendering.h"
#include "player/animator_controller.h"
#include "player/player_movement.h"
#include "tutorial/tutorial_manager.h"

class PlayerFixture : public EngineFixture {
protected:
    PlayerFixture() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    void SetUp() override {
        EngineFixture::SetUp();
        NewObject("GameManager")->AddComponent<GameManager>();
        GameObject* cameraObject = NewObject("Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<Camera>();
        _camera = &cameraObject->GetTransform();
        GameObject* stick = NewObject("Stick");
        stick->SetTag(Player::PlayerMovement::JOYSTICK_TAG);
        stick->AddComponent<Joystick>();
        _level = Copy("Level1", nullptr);
        // The shipped first level is the tutorial level; these tests play it as any other level.
        if (Transform* tutorial = _level->GetTransform().Find("LevelTutorial")) {
            tutorial->GetGameObject().SetActive(false);
            Destroy(&tutorial->GetGameObject());
        }
        Managers::TutorialManager::INSTANCE = nullptr;
        _player = Copy("Player", &_level->GetTransform());
        _player->GetTransform().SetLocalPosition({0, 0.5f, 0});
        RunFrames(2);
    }

    /// An item of a shipped kind, already lying on the platform.
    Items::Item* PlaceItem(const std::string& templateName, const Vector3& position) {
        GameObject* object = Copy(templateName, &_level->GetTransform());
        object->GetTransform().SetPosition(position);
        Items::Item* item = object->GetComponent<Items::Item>();
        item->ResetItem();
        return item;
    }

    void StartRun() { GameManager::INSTANCE->StartGame(); }
    /// Starts the run and walks the character north into a crate placed ahead of it until it holds
    /// it; the crate, or nullptr if the grab never came.
    Items::Item* GrabCrateAhead() {
        StartRun();
        Items::Item* crate = PlaceItem("ItemCrate", {0, 0.5f, 1.5f});
        RunSeconds(0.5);
        Stick(0, 1);
        for (int i = 0; i < 120 && !Movement().IsGrabbing(); ++i)
            RunFrames(1);
        return Movement().IsGrabbing() ? crate : nullptr;
    }
    void Stick(float x, float y) {
        Engine::Input().stickOverride = true;
        Engine::Input().stickValue = {x, y};
    }
    void ReleaseStick() {
        Engine::Input().stickOverride = false;
        Engine::Input().stickValue = {0, 0};
    }
    void SetCameraYaw(float degrees) { _camera->SetEulerAngles({30, degrees, 0}); }

    Player::PlayerMovement& Movement() { return *_player->GetComponent<Player::PlayerMovement>(); }
    Rigidbody& Body() { return *_player->GetComponent<Rigidbody>(); }
    Animator& Anim() { return *_player->GetComponent<Animator>(); }
    Transform& PlayerTransform() { return _player->GetTransform(); }

    /// A contact with `item` at `offset` from the character, as the physics reports one.
    Collision ContactWith(Items::Item* item, const Vector3& offset) {
        Collision collision;
        collision.gameObject = &item->GetGameObject();
        collision.collider = item->GetGameObject().GetComponent<Collider>();
        collision.contactCount = 1;
        collision.contacts[0].point = PlayerTransform().Position() + offset;
        return collision;
    }

    Transform* _camera = nullptr;
    GameObject* _level = nullptr;
    GameObject* _player = nullptr;
};
