#pragma once
/// The sleeping bear's charge: batteries delivered by the character fill its indicator, and a full
/// charge (or the developer's button) stops the spawners and wakes the bear half a second later.

#include <memory>
#include <vector>

#include "bear/battery_receiver.h"
#include "flow/camera_facing.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/rendering.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace BotSystem {

class BearAnimationController;

class BearHealthController : public Component, public IBatteryReceiver {
    LK_COMPONENT(BearHealthController)
public:
    static Ref<BearHealthController> INSTANCE;

    void Awake() override;
    void Start() override;
    void Update() override;

    bool IsFilledPercent() const override { return _currentPercent == _maxPercent; }
    void FillPercent(int amount) override;
    Vector3 ReceivebatteryPoint() const override;
    /// Stops the spawners and wakes the bear when the charge is full, or at once when forced.
    void ActivateBear(bool forceActivate);
    /// Set when the bear is activated; the enemy spawner then leaves the win to the bear.
    bool IsBearActive() const { return _isBearActive; }

    int CurrentPercent() const { return _currentPercent; }
    int MaxPercent() const { return _maxPercent; }
    /// The batteries that make a full charge on this level, as told to the battery spawner.
    int NeededBatteries() const { return _neededBatteries; }
    bool IsAwake() const { return _isAwake; }

    /// Rounded-up quotient of a full charge by one battery's share, worked in single precision.
    static int NeededBatteriesFor(int batteryPercent);

private:
    void SetNeededBatteries();
    void LookAtCamera();
    Routine DelayWakeUp(float time);
    /// The tutorial ends on the first battery delivered in its bear step.
    static void FinishTutorialOnDelivery();

    bool _isBearActive = false;
    Ref<GameObject> _powerIndicator;
    Ref<Transform> _receiveBatteryPoint;
    Ref<Transform> _fillImg;
    Ref<ParticleEffect> _poofParticle;
    float _fillTime = 0.5f;
    float _scaleBearTime = 0.5f;
    float _scaleMultiplier = 1.3f;
    Ease _scaleEase = Ease::Unset;
    std::shared_ptr<Material> _aliveMaterial;
    Ref<Camera> _mainCamera;
    CameraFacing _indicatorFacing;
    Ref<MeshRenderer> _meshRenderer;
    // Every segment of the figure that wears the first renderer's sleeping look; all of them wake.
    std::vector<Ref<MeshRenderer>> _sleepingRenderers;
    Ref<BearAnimationController> _bearAnimationController;
    Ref<Animator> _animator;
    Tween _fillTween;
    Tween _scaleTween;
    int _maxPercent = 100;
    int _currentPercent = 0;
    int _neededBatteries = 0;
    bool _isAwake = false;
    Vector3 _restScale{1, 1, 1};
};

}  // namespace BotSystem
