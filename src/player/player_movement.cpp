#include "player/player_movement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "enemies/road.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/audio.h"
#include "player/animator_controller.h"
#include "player/player_interaction_controller.h"
#include "tutorial/tutorial_manager.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

using Items::ItemPhysics;
using Items::LineCaster;

namespace Player {

Ref<PlayerMovement> PlayerMovement::INSTANCE;

LK_REGISTER_COMPONENT(Player::PlayerMovement, "PlayerMovement")
void PlayerMovement::Reflect(Reflector<PlayerMovement>& r) {
    r.Field("_moveStick", &PlayerMovement::_moveStick);
    r.Field("_maxSpeed", &PlayerMovement::_maxSpeed);
    r.Field("_rotationSpeed", &PlayerMovement::_rotationSpeed);
    r.Field("accessories", &PlayerMovement::accessories);
    r.Field("_rotateObjectToPullTime", &PlayerMovement::_rotateObjectToPullTime);
    r.Field("_easeOfRotate", &PlayerMovement::_easeOfRotate);
    r.Field("_kickStrikeTimeout", &PlayerMovement::_kickStrikeTimeout);
    r.Method("HitObject", &PlayerMovement::HitObject);
}

namespace {

/// Euler angles as the platform reports them come out of a rotation with rounding noise, so two
/// headings count as the same when they agree to a thousandth of a degree.
bool SameHeading(float a, float b) {
    return std::fabs(std::fmod(a, 360.0f) - std::fmod(b, 360.0f)) < 1e-3f;
}

/// The nearest whole number of quarter turns in a heading, halves to the even one (45 gives 0, 135
/// gives 2). Headings read back from a rotation carry rounding noise, so the quotient is first
/// snapped to four decimals: a contact at 45 degrees must not fall on either side by chance.
float RoundQuarters(float headingDegrees) {
    float quarters = std::round(headingDegrees / 90.0f * 1e4f) / 1e4f;
    return std::nearbyint(quarters);
}

Vector3 LockToOneAxis(Vector3 d) {
    if (std::fabs(d.x) > std::fabs(d.z)) {
        d.z = 0;
    } else {
        d.x = 0;
    }
    return d;
}

bool IsRunning() {
    return GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
}

}  // namespace

void PlayerMovement::Awake() {
    INSTANCE = this;
    _mainCamera = Camera::Main();
    if (!_moveStick) {
        if (GameObject* stick = GameObject::FindWithTag(JOYSTICK_TAG))
            _moveStick = stick->GetComponentInChildren<Joystick>(true);
    }
    _rb = GetComponent<Rigidbody>();
    _animatorController = GetComponent<AnimatorController>();
    _playerInteractionController = GetComponent<PlayerInteractionController>();
}

bool PlayerMovement::IsCharacterDead() const {
    const PlayerInteractionController* interaction = _playerInteractionController.Get();
    return interaction && interaction->IsDead();
}

Items::ItemPhysics* PlayerMovement::HeldItem() const {
    return _itemPhysics.Get();
}

void PlayerMovement::Start() {
    if (LoseDialog::INSTANCE)
        LoseDialog::INSTANCE->EndGameAction = [this] { OnGameFinish(); };
    if (WinDialog::INSTANCE)
        WinDialog::INSTANCE->EndGameAction = [this] { OnGameFinish(); };
}

void PlayerMovement::FixedUpdate() {
    if (IsRunning() && !_isPushBoxAnim && !_isPushBoxWithRotateAnim) {
        CheckItemLeaving();
        Move();
        MoveObject();
        return;
    }
    if (Rigidbody* rb = _rb.Get())
        rb->SetVelocity(Math::ZERO);
    // The first touch of the stick starts the run through the start screen (which ignores repeats).
    if (!IsRunning() && _moveStick && _moveStick->IsPressed() && StartDialog::INSTANCE)
        StartDialog::INSTANCE->StartGame();
}

Quaternion PlayerMovement::LocalTarget(const Quaternion& world) const {
    Transform* parent = GetTransform().Parent();
    return parent ? Math::Inverse(parent->Rotation()) * world : world;
}

Quaternion PlayerMovement::StickTurn() {
    if (!_mainCamera)
        return Math::AngleAxis(0, Math::UP);
    // The camera turns seldom (once, as the run starts): its yaw and the turn about the vertical
    // it gives are worked out again only when its rotation changed a bit.
    Quaternion camera = _mainCamera->GetTransform().Rotation();
    if (!_stickTurnKept || std::memcmp(&camera, &_stickTurnFrom, sizeof camera) != 0) {
        _stickTurnFrom = camera;
        _stickTurn = Math::AngleAxis(Math::EulerAngles(camera).y, Math::UP);
        _stickTurnKept = true;
    }
    return _stickTurn;
}

void PlayerMovement::Move() {
    if (!_mainCamera)
        _mainCamera = Camera::Main();
    if (!_moveStick) {
        if (GameObject* stick = GameObject::FindWithTag(JOYSTICK_TAG))
            _moveStick = stick->GetComponentInChildren<Joystick>(true);
    }
    Vector3 input{0, 0, 0};
    if (Joystick* stick = _moveStick.Get())
        input = {stick->Horizontal(), 0, stick->Vertical()};
    Vector3 turned = StickTurn() * input;
    turned.y = 0;
    _currentSpeed = Math::Length(turned) * _maxSpeed;
    _direction = turned * _maxSpeed;
    float divisor = 1;
    if (ItemPhysics* item = _itemPhysics.Get())
        divisor = item->GetWeightSpeedDecreaser();
    Vector3 d = _direction;
    if (_isGrabbing)
        d = LockToOneAxis(d);
    if (Rigidbody* rb = _rb.Get()) {
        // The stick gives no vertical speed, but a fall keeps its own: a character that has left
        // the floor (through an opening in the fences) drops instead of walking on the air.
        Vector3 velocity = d / divisor;
        velocity.y = std::min(rb->Velocity().y, 0.0f);
        rb->SetVelocity(velocity);
    }
    RotateByState(turned, d);
}

void PlayerMovement::RotateByState(const Vector3& turned, const Vector3& d) {
    Transform& self = GetTransform();
    if (!_isGrabbing) {
        if (BotSystem::BotInteractionController* bot = _lastBotInView.Get()) {
            // The bot in view is faced whatever the stick says; only the heading turns.
            // The yaw part of the look rotation toward it is the look along its level direction.
            Vector3 toBot = bot->GetTransform().Position() - self.Position();
            toBot.y = 0;
            if (!Math::IsZero(toBot))
                self.SetRotation(Math::Slerp(self.Rotation(), Math::LookRotation(toBot), _rotationSpeed));
            return;
        }
        if (!Math::IsZero(turned))
            self.SetRotation(Math::Slerp(self.Rotation(), Math::LookRotation(turned), _rotationSpeed));
        return;
    }
    if (!Math::IsZero(d)) {
        if (AliveEnemies() >= 1 || IsTutorialPastGrab()) {
            _rotateMode = Constants::RotateMode::WithObject;
            RotateInDirectionWithObject();
        } else {
            _rotateMode = Constants::RotateMode::FreeRotate;
            FreeRotateWithObject(d);
        }
        return;
    }
    // The stick is let go while an item is held: the kick, unless a tutorial step holds it back.
    if (!IsKickAllowedByTutorial())
        return;
    InitPush();
    // The tutorial moves on to the battery step once the kick has really started; a kick put off
    // (a turn still running) leaves the step as it is, so the hints stay right for the next try.
    if (Managers::TutorialManager* tutorial = RunningTutorial(); tutorial && _isPushBoxAnim) {
        tutorial->SetTutorialStep(4);
        tutorial->UpdateTipsPanelsByStep();
    }
}

Managers::TutorialManager* PlayerMovement::RunningTutorial() {
    Managers::TutorialManager* tutorial = Managers::TutorialManager::INSTANCE.Get();
    return tutorial && !tutorial->IsTutorialFinished() ? tutorial : nullptr;
}

bool PlayerMovement::IsTutorialPastGrab() {
    return Managers::TutorialManager::INSTANCE && Managers::TutorialManager::INSTANCE->GetStep() >= 2;
}

bool PlayerMovement::IsKickAllowedByTutorial() {
    const Managers::TutorialManager* tutorial = RunningTutorial();
    return !tutorial || tutorial->GetStep() < 2 || (tutorial->IsInPushZone() && tutorial->IsPushAllowed);
}

void PlayerMovement::BeginTurn(const Quaternion& localTarget, const Vector3& targetEuler) {
    _isRotateAnim = true;
    _targetRotateEuler = targetEuler;
    _rotateCharacterTween = Tweens::LocalRotate(GetTransform(), localTarget, _rotateObjectToPullTime)
                                .SetEase(_easeOfRotate)
                                .OnComplete([this] { _isRotateAnim = false; });
}

void PlayerMovement::FreeRotateWithObject(const Vector3& d) {
    Quaternion local = LocalTarget(Math::LookRotation(d));
    Vector3 e = Math::EulerAngles(local);
    if (_rotateCharacterTween && !SameHeading(e.y, _targetRotateEuler.y)) {
        _isRotateAnim = false;
        _rotateCharacterTween.Kill();
        _rotateItemTween.Kill();
    }
    if (!_itemPhysics || _isRotateAnim)
        return;
    if (Math::IsZero(d))
        return;
    if (SameHeading(e.y, GetTransform().LocalEulerAngles().y) || !_isFirstRotateInited)
        return;
    BeginTurn(local, e);
}

void PlayerMovement::RotateInDirectionWithObject() {
    ItemPhysics* item = _itemPhysics.Get();
    if (!item || item->LineCasters().empty() || !item->LineCasters().front())
        return;
    Vector3 a = item->LineCasters().front()->GetDrawDirection();
    if (Math::IsZero(a))
        return;
    Quaternion local = LocalTarget(Math::LookRotation(a));
    Vector3 e = Math::EulerAngles(local);
    if (SameHeading(_targetRotateEuler.y, e.y) || _isPushBoxWithRotateAnim)
        return;
    BeginTurn(local, e);
}

void PlayerMovement::OnGameFinish() {
    if (Joystick* stick = _moveStick.Get()) {
        if (Transform* parent = stick->GetTransform().Parent())
            parent->GetGameObject().SetActive(false);
    }
}

void PlayerMovement::OnCollisionEnter(const Collision& collision) {
    CheckItemCollision(collision);
}

void PlayerMovement::CheckItemCollision(const Collision& collision) {
    if (_itemPhysics)
        return;
    if (!collision.gameObject || collision.gameObject->Layer() != Constants::Layers::DYNAMIC_OBJECT ||
        _rotateCharacterTween)
        return;
    _isFirstRotateInited = false;
    ItemPhysics* item = collision.gameObject->GetComponent<ItemPhysics>();
    if (!item)
        return;
    _itemPhysics = item;
    _isGrabbing = true;

    // Square up to the item on the nearest of the four world axes (halves round to the even one).
    Transform& self = GetTransform();
    Vector3 contact =
        collision.contactCount > 0 ? collision.GetContact(0).point : item->GetTransform().Position();
    Vector3 toContact = contact - self.Position();
    // Only the heading turns: a contact above or below the character's origin must not tip it over
    // (the physics reports contact points anywhere on the touching faces).
    Vector3 flat{toContact.x, 0, toContact.z};
    Vector3 e = Math::IsZero(flat) ? self.EulerAngles() : Math::EulerAngles(Math::LookRotation(flat));
    self.SetEulerAngles({e.x, 90.0f * RoundQuarters(e.y), e.z});

    if (!item->IsFirstFloorColided() || item->IsFalling() || !item->IsMovable()) {
        _itemPhysics = nullptr;
        _isGrabbing = false;
        return;
    }
    item->Grab(self);
    // The aim turn compares its target with the last one; the heading taken now is the last one, so
    // a hold that aims where an earlier hold had turned still turns the character toward its aim
    // (else the kick would drive the item back through the character).
    _targetRotateEuler = self.LocalEulerAngles();
    Managers::TutorialManager* tutorial = RunningTutorial();
    if (tutorial && tutorial->GetStep() == 1) {
        // The first grab of the tutorial brings its bot onto the wall.
        tutorial->SetHandPoint(&item->GetTransform());
        if (Managers::EnemySpawner::INSTANCE)
            StartRoutine(Managers::EnemySpawner::INSTANCE->SpawnTutorialBot());
    }
    _isFirstRotateInited = true;
    SetAccessoriesActive(false);
    Vector3 n = Math::Normalized(toContact);
    _objectMoveSide = std::fabs(n.x) > std::fabs(n.z) ? Constants::MoveSide::X : Constants::MoveSide::Z;
    if (tutorial) {
        tutorial->SetTutorialStep(2);
        tutorial->DiactivateBoxHand();
    }
}

void PlayerMovement::CheckItemLeaving() {
    ItemPhysics* item = _itemPhysics.Get();
    if (!item || !item->IsFalling())
        return;
    SetAccessoriesActive(true);
    item->ResetGrab();
    _itemPhysics = nullptr;
    _isGrabbing = false;
    DropTurn();
}

void PlayerMovement::DropTurn() {
    // A turn with the item belongs to holding it; a handle left stored would refuse every later grab.
    _rotateCharacterTween.Kill();
    _rotateItemTween.Kill();
    _rotateCharacterTween.Clear();
    _rotateItemTween.Clear();
    _isRotateAnim = false;
}

int PlayerMovement::AliveEnemies() const {
    return Managers::EnemySpawner::INSTANCE ? Managers::EnemySpawner::INSTANCE->GetAliveEnemies() : 0;
}

void PlayerMovement::MoveObject() {
    ItemPhysics* item = _itemPhysics.Get();
    AnimatorController* animator = _animatorController.Get();
    if (!item || _isPushBoxAnim) {
        if (animator)
            animator->StopPushing();
        SetAccessoriesActive(true);
        return;
    }
    Vector3 d = LockToOneAxis(_direction);
    float pushSpeed = 0;
    if (!Math::IsZero(d)) {
        // With bots alive (or the tutorial past its grab) the aim points straight at the wall of
        // the first live bot's road, or the tutorial's road: the perpendicular onto the road's wall
        // plane (its local x and z axes). Otherwise it follows the stick. The perpendicular is
        // taken from the character, which the fences keep on the platform's side of every wall:
        // from an item held out past the wall's plane it would point back across the platform,
        // and the kick would drive the item through the character and carry it off the edge.
        if (AliveEnemies() > 0 || IsTutorialPastGrab()) {
            Managers::EnemySpawner* spawner = Managers::EnemySpawner::INSTANCE.Get();
            if (LevelParts::Road* road = spawner ? spawner->GetFirstActiveRoad() : nullptr) {
                Transform& frame = road->GetTransform();
                Vector3 from = GetTransform().Position();
                Vector3 p = frame.InverseTransformPoint(from);
                p.y = 0;
                d = frame.TransformPoint(p) - from;
            }
        }
        item->DrawLine(d);
        pushSpeed = 1;
    }
    Vector3 velocity = _rb ? _rb->Velocity() : Math::ZERO;
    bool isFrontPush = Math::Angle(GetTransform().Forward(), velocity) < 90.0f;
    if (animator)
        animator->PlayPushing(isFrontPush, pushSpeed);
}

void PlayerMovement::InitPush() {
    ItemPhysics* item = _itemPhysics.Get();
    if (_isRotateAnim || IsCharacterDead() || !item)
        return;
    Vector3 dir = GetTransform().Forward();
    if (_rotateMode != Constants::RotateMode::FreeRotate) {
        dir = Math::ZERO;
        if (!item->LineCasters().empty() && item->LineCasters().front())
            dir = item->LineCasters().front()->GetDrawDirection();
        // A stick let go right after the grab leaves the aim drawn before the turn with the item
        // began. With the character between the item and the wall, the kick would drive the item
        // back into the character and shove it through the fence: the turn comes first, and the
        // kick follows once it is over.
        Vector3 toItem = item->GetTransform().Position() - GetTransform().Position();
        if (Math::Dot(Vector3{dir.x, 0, dir.z}, Vector3{toItem.x, 0, toItem.z}) < 0) {
            RotateInDirectionWithObject();
            if (_isRotateAnim)
                return;
        }
    }
    item->SetHit(GetTransform().Position(), dir);
    _isPushBoxAnim = true;
    _kickStruck = false;
    StartRoutine(StrikeIfTheKickWasCutShort());
    if (AnimatorController* animator = _animatorController.Get()) {
        animator->StopPushing();
        animator->PlayHit();
    }
    _isGrabbing = false;
    _rotateCharacterTween.Clear();
    _rotateItemTween.Clear();
}

void PlayerMovement::HitObject() {
    if (!_isPushBoxAnim || _kickStruck)
        return;  // one strike per kick: the clip's event or the fallback, whichever comes first
    _kickStruck = true;
    if (ItemPhysics* item = _itemPhysics.Get()) {
        Audio::Play(SoundEffect::Kick);
        item->StartHit();
        _itemPhysics = nullptr;
    }
    StartRoutine(DelayedPushReset());
}

Routine PlayerMovement::StrikeIfTheKickWasCutShort() {
    co_await Wait(_kickStrikeTimeout);
    if (!_kickStruck)
        HitObject();
}

Routine PlayerMovement::DelayedPushReset() {
    float wait = _animatorController ? _animatorController->GetCurrentClipLenght() : 0.0f;
    co_await Wait(wait);
    _isPushBoxAnim = false;
}

void PlayerMovement::AddBotInView(BotSystem::BotInteractionController* closestBot) {
    if (!closestBot)
        return;
    BotSystem::BotInteractionController* current = _lastBotInView.Get();
    if (!current) {
        _lastBotInView = closestBot;
        return;
    }
    if (current->IsDead())
        return;
    Vector3 self = GetTransform().Position();
    if (Math::Distance(closestBot->GetTransform().Position(), self) <
        Math::Distance(current->GetTransform().Position(), self))
        _lastBotInView = closestBot;
}

BotSystem::BotInteractionController* PlayerMovement::GetViewBot() const {
    return _lastBotInView.Get();
}

void PlayerMovement::ResetGrab() {
    if (AnimatorController* animator = _animatorController.Get())
        animator->StopPushing();
    if (ItemPhysics* item = _itemPhysics.Get()) {
        item->ResetGrab();
        _itemPhysics = nullptr;
        _isGrabbing = false;
    }
    DropTurn();
}

void PlayerMovement::SetAccessoriesActive(bool active) {
    for (const Ref<GameObject>& accessory : accessories) {
        if (GameObject* object = accessory.Get()) {
            if (object->ActiveSelf() != active)
                object->SetActive(active);
        }
    }
}

}  // namespace Player
