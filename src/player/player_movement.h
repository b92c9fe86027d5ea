#pragma once
/// Turns the on-screen stick into the character's motion relative to the camera, and carries the
/// grabbing, aiming and kicking of items: run into an item to take it, let go of the stick to kick.

#include <vector>

#include "flow/constants.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace Items {
class ItemPhysics;
}
namespace BotSystem {
class BotInteractionController;
}

class PlayerInteractionController;

namespace Managers {
class TutorialManager;
}

namespace Player {

class AnimatorController;

class PlayerMovement : public Component {
    LK_COMPONENT(PlayerMovement)
public:
    static Ref<PlayerMovement> INSTANCE;
    /// Tag of the scene's joystick, which the character takes when its template names none (a
    /// template cannot point at an object of the scene it is copied into).
    static constexpr const char* JOYSTICK_TAG = "Joystick";

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

    bool IsGrabbing() const { return _isGrabbing; }
    float GetMaxSpeed() const { return _maxSpeed; }
    float GetCurrentSpeed() const { return _currentSpeed; }
    /// Stops the push animation and lets go of the held item, if any.
    void ResetGrab();
    /// The foot strike of the kick animation: the kicked item starts to slide.
    void HitObject();
    /// Offers a bot in attack range as the one to face: taken when none is faced, or when it is
    /// nearer than the living one faced now.
    void AddBotInView(BotSystem::BotInteractionController* closestBot);
    /// The bot the character faces while it holds nothing, or nullptr.
    BotSystem::BotInteractionController* GetViewBot() const;
    void ClearViewBot() { _lastBotInView = nullptr; }

    /// Objects worn by the character; hidden while an item is held.
    std::vector<Ref<GameObject>> accessories;

    /// The item held or being kicked, until the foot strikes.
    Items::ItemPhysics* HeldItem() const;
    bool IsPushBoxAnim() const { return _isPushBoxAnim; }
    bool IsRotateAnim() const { return _isRotateAnim; }
    Constants::RotateMode GetRotateMode() const { return _rotateMode; }
    Constants::MoveSide GetObjectMoveSide() const { return _objectMoveSide; }
    bool HasRotateCharacterTween() const { return static_cast<bool>(_rotateCharacterTween); }

private:
    void Move();
    void RotateByState(const Vector3& turnedInputVector, const Vector3& dirInOneAxis);
    void FreeRotateWithObject(const Vector3& dirInOneAxis);
    void RotateInDirectionWithObject();
    void BeginTurn(const Quaternion& localTarget, const Vector3& targetEuler);
    void OnGameFinish();
    void CheckItemCollision(const Collision& collision);
    void CheckItemLeaving();
    void MoveObject();
    void InitPush();
    Routine DelayedPushReset();
    /// Another clip (the melee swing, a hit taken) can take over before the kick clip's strike
    /// event; then the strike comes here once the kick would have ended, so the kick never leaves
    /// the character standing frozen.
    Routine StrikeIfTheKickWasCutShort();
    void SetAccessoriesActive(bool active);
    /// Stops and forgets a turn with the item when the character lets go of it.
    void DropTurn();
    /// The local rotation that gives the character the world rotation `world` under its parent.
    Quaternion LocalTarget(const Quaternion& world) const;

    /// Living bots on the level (none without an enemy spawner).
    int AliveEnemies() const;
    /// The level's tutorial while it still runs, or nullptr (no tutorial, or it is over).
    static Managers::TutorialManager* RunningTutorial();
    /// A tutorial step past the grab counts like live bots for aiming at a road.
    static bool IsTutorialPastGrab();
    /// Whether a release may kick now: the tutorial holds the kick back until the character stands
    /// in its push zone and the tutorial bot is out.
    static bool IsKickAllowedByTutorial();
    /// Whether the character has died (no kick once it has).
    bool IsCharacterDead() const;

    /// The camera's yaw as a turn about the vertical (none without a camera).
    Quaternion StickTurn();

    bool _isGrabbing = false;
    Ref<Joystick> _moveStick;
    float _maxSpeed = 5;
    float _rotationSpeed = 0.2f;
    float _rotateObjectToPullTime = 1;
    Ease _easeOfRotate = Ease::Linear;
    Constants::RotateMode _rotateMode = Constants::RotateMode::WithObject;
    Ref<Camera> _mainCamera;
    Ref<AnimatorController> _animatorController;
    Ref<PlayerInteractionController> _playerInteractionController;
    Ref<Rigidbody> _rb;
    Ref<BotSystem::BotInteractionController> _lastBotInView;
    Ref<Items::ItemPhysics> _itemPhysics;
    Constants::MoveSide _objectMoveSide = Constants::MoveSide::X;
    float _currentSpeed = 0;
    bool _isRotateAnim = false;
    bool _isPushBoxAnim = false;
    bool _kickStruck = false;
    float _kickStrikeTimeout = 0.7f;
    bool _isPushBoxWithRotateAnim = false;
    bool _isFirstRotateInited = false;
    Vector3 _direction{0, 0, 0};
    // The turn about the vertical that takes the stick into the world, from the camera's yaw, and
    // the camera rotation it was worked out from.
    Quaternion _stickTurn{1, 0, 0, 0};
    Quaternion _stickTurnFrom{1, 0, 0, 0};
    bool _stickTurnKept = false;
    Vector3 _targetRotateEuler{0, 0, 0};
    Tween _rotateCharacterTween;
    Tween _rotateItemTween;
};

}  // namespace Player
