/*
 * Turns delivered batteries into the bear's wake-up. Start works out how many batteries the level
 * needs and tells the battery spawner; FillPercent then adds each delivery, animates the bar and
 * the bear's pulse, and passes on to ActivateBear. At full charge, or when forced, that stops the
 * spawners and starts DelayWakeUp, which waits for the bar before changing the bear's look, body
 * and layer. _isBearActive is set at the start of this sequence and _isAwake at its end, so
 * between them the bear is committed to waking but still asleep.
 */
#include "bear/bear_health_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bear/battery_spawner.h"
#include "bear/bear_animation_controller.h"
#include "bear/level_manager.h"
#include "enemies/enemy_spawner.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "items/item_spawner.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/player_movement.h"
#include "tutorial/tutorial_manager.h"

namespace BotSystem {

Ref<BearHealthController> BearHealthController::INSTANCE;

LK_REGISTER_COMPONENT(BotSystem::BearHealthController, "BearHealthController")
void BearHealthController::Reflect(Reflector<BearHealthController>& r) {
    r.Field("_powerIndicator", &BearHealthController::_powerIndicator);
    r.Field("_receiveBatteryPoint", &BearHealthController::_receiveBatteryPoint);
    r.Field("_fillImg", &BearHealthController::_fillImg);
    r.Field("_poofParticle", &BearHealthController::_poofParticle);
    r.Field("_fillTime", &BearHealthController::_fillTime);
    r.Field("_scaleBearTime", &BearHealthController::_scaleBearTime);
    r.Field("_scaleMultiplier", &BearHealthController::_scaleMultiplier);
    r.Field("_scaleEase", &BearHealthController::_scaleEase);
    r.Field("_aliveMaterial", &BearHealthController::_aliveMaterial);
    r.Field("_maxPercent", &BearHealthController::_maxPercent);
}

void BearHealthController::Awake() {
    INSTANCE = this;
    // Taken before any pulse has touched the scale; DelayWakeUp returns the bear to exactly this
    // size.
    _restScale = GetTransform().LocalScale();
    _meshRenderer = GetComponentInChildren<MeshRenderer>(true);
    _sleepingRenderers.clear();
    if (MeshRenderer* first = _meshRenderer.Get()) {
        std::vector<MeshRenderer*> renderers;
        GetGameObject().GetComponentsInChildren<MeshRenderer>(renderers, true);
        for (MeshRenderer* renderer : renderers) {
            // Matching is by shared material, so parts that wear a different one keep it when the
            // bear wakes.
            if (renderer->SharedMaterial() == first->SharedMaterial())
                _sleepingRenderers.emplace_back(renderer);
        }
    }
    _bearAnimationController = GetComponent<BearAnimationController>();
    _animator = GetComponent<Animator>();
    // Asleep: the figure holds its resting pose until the wake-up.
    if (Animator* animator = _animator.Get())
        animator->SetEnabled(false);
}

void BearHealthController::Start() {
    _mainCamera = Camera::Main();
    _currentPercent = 0;
    // Done in Start because LevelManager fills its INSTANCE in Awake, and the lookup needs it.
    SetNeededBatteries();
}

// Any fraction costs one more battery, as the cast drops what is left of it: 30 gives 3.33, raised
// to 4.33, so 4, while 20 gives exactly 5 and is left alone. The argument must be positive.
int BearHealthController::NeededBatteriesFor(int batteryPercent) {
    float x = 100.0f / static_cast<float>(batteryPercent);
    if (std::fmod(x, 1.0f) > 0)
        x += 1;
    return static_cast<int>(x);
}

void BearHealthController::SetNeededBatteries() {
    const std::string where = "BearHealthController on \"" + GetGameObject().Name() + "\"";
    if (!LevelManager::INSTANCE || !GameManager::INSTANCE || !Managers::BatterySpawner::INSTANCE) {
        Log::Warn(where +
                  ": expected a LevelManager, a GameManager and a BatterySpawner in the level; no batteries "
                  "are ordered for the bear");
        return;
    }
    int percent = LevelManager::INSTANCE->GetBatteryPercentByLvl(GameManager::INSTANCE->Level_id());
    // Zero would divide by zero below and a negative share would order a negative count. On this
    // return _neededBatteries stays 0.
    if (percent <= 0) {
        Log::Warn(where + ": the level's battery percentage is " + std::to_string(percent) +
                  ", expected a positive share of a full charge; no batteries are ordered for the bear");
        return;
    }
    _neededBatteries = NeededBatteriesFor(percent);
    Managers::BatterySpawner::INSTANCE->SetBatteryCount(_neededBatteries);
}

void BearHealthController::Update() {
    LookAtCamera();
}

void BearHealthController::LookAtCamera() {
    Camera* camera = _mainCamera.Get();
    GameObject* indicator = _powerIndicator.Get();
    if (!camera || !indicator)
        return;
    _indicatorFacing.Turn(indicator->GetTransform(), camera->GetTransform());
}

Vector3 BearHealthController::ReceivebatteryPoint() const {
    const Transform* point = _receiveBatteryPoint.Get();
    // Without a configured point, batteries are sent to the bear's own position.
    return point ? point->Position() : GetTransform().Position();
}

void BearHealthController::FillPercent(int amount) {
    // Clamping makes the charge land exactly on the maximum, which IsFilledPercent tests by
    // equality: 90 plus 20 with a maximum of 100 becomes 100, not 110.
    _currentPercent = std::clamp(_currentPercent + amount, 0, _maxPercent);
    // Two fill tweens at once would pull the bar towards different heights; the new one carries on
    // from the present scale.
    if (_fillTween.IsActive())
        _fillTween.Kill();
    _fillTween.Clear();
    if (Transform* fill = _fillImg.Get()) {
        // A charge of 40 out of 100 gives a bar height of 0.4. A maximum of 0 shows a full bar
        // instead of dividing by zero, in line with ActivateBear, which also takes it as full.
        float r =
            _maxPercent > 0 ? static_cast<float>(_currentPercent) / static_cast<float>(_maxPercent) : 1.0f;
        Vector3 scale = fill->LocalScale();
        _fillTween = Tweens::Scale(*fill, {scale.x, std::clamp(r, 0.0f, 1.0f), scale.z}, _fillTime);
    }
    // A pulse starts only from rest. Begun in the middle of another, it would multiply an already
    // enlarged scale, and at its peak 1.3 would become 1.69.
    if (!_scaleTween || !_scaleTween.IsPlaying()) {
        Transform& self = GetTransform();
        // Two yoyo loops make one swell and one return to the starting size.
        _scaleTween = Tweens::Scale(self, self.LocalScale() * _scaleMultiplier, _scaleBearTime)
                          .SetEase(_scaleEase)
                          .SetLoops(2, LoopType::Yoyo);
    }
    ActivateBear(false);
}

void BearHealthController::ActivateBear(bool forceActivate) {
    // A bear wakes once: a second activation (the developer's button, then a full charge) would
    // wake it again with a second body and a second jump.
    if ((_currentPercent >= _maxPercent || forceActivate) && !_isBearActive) {
        if (Managers::EnemySpawner::INSTANCE)
            Managers::EnemySpawner::INSTANCE->StopSpawning();
        if (Managers::ItemSpawner::INSTANCE)
            Managers::ItemSpawner::INSTANCE->StopSpawning();
        if (Managers::BatterySpawner::INSTANCE)
            Managers::BatterySpawner::INSTANCE->StopSpawning();
        // Set before the wait, not after it, so a call made while the bar is still filling cannot
        // start a second wake-up.
        _isBearActive = true;
        // The wait equals the bar's fill time, so the bar is seen to fill up before the bear
        // stirs.
        StartRoutine(DelayWakeUp(_fillTime));
    }
    FinishTutorialOnDelivery();
}

void BearHealthController::FinishTutorialOnDelivery() {
    Managers::TutorialManager* tutorial = Managers::TutorialManager::INSTANCE.Get();
    // The finished check keeps later deliveries from ending the tutorial again.
    if (tutorial && tutorial->GetStep() == 4 && !tutorial->IsTutorialFinished())
        tutorial->FinishTutorial();
}

Routine BearHealthController::DelayWakeUp(float time) {
    co_await Wait(time);
    // The pulse must stop before the scale is reset; still running, it would overwrite the resting
    // size on its next update.
    if (_scaleTween) {
        _scaleTween.Kill();
        _scaleTween.Clear();
    }
    GetTransform().SetLocalScale(_restScale);
    // Awake switched the animator off; it comes back on before the jump animation is asked for
    // below.
    if (Animator* animator = _animator.Get())
        animator->SetEnabled(true);
    // With no waking material configured, the bear keeps its sleeping look and the rest of the
    // wake-up goes on.
    if (_aliveMaterial) {
        for (const Ref<MeshRenderer>& ref : _sleepingRenderers) {
            if (MeshRenderer* renderer = ref.Get())
                renderer->SetMaterial(_aliveMaterial);
        }
    }
    Audio::Play(SoundEffect::BearWakes);
    if (BearAnimationController* animation = _bearAnimationController.Get())
        animation->Jump();
    if (Player::PlayerMovement::INSTANCE)
        Player::PlayerMovement::INSTANCE->ResetGrab();
    // A body makes the bear's contacts count (its landing); frozen, it moves only where it is put.
    Rigidbody* body = GetComponent<Rigidbody>();
    // A body already on the object is reused and only has its constraints replaced.
    if (!body)
        body = GetGameObject().AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeAll);
    // Moved by its jump and its chase, the frozen body would shove a character in its way across
    // the platform; awake, the bear passes the character by and it stays where it stands.
    GetGameObject().SetLayer(Constants::Layers::BEAR);
    if (GameObject* indicator = _powerIndicator.Get())
        indicator->SetActive(false);
    if (ParticleEffect* poof = _poofParticle.Get())
        poof->Play();
    _isAwake = true;
}

}  // namespace BotSystem
