/*
 * Runs the tutorial as a step number moved along by outside calls and by the zone's trigger. The
 * trigger flips it between 2 and 3, FinishBoxTutorialStep sets 4, and UpdateTipsPanelsByStep
 * derives the aim and release panels and the line's look from it. The hand is worked out anew each
 * frame in HandMove from the step, the zone flag and the item's position. FinishTutorial latches
 * the finished flag, after which the trigger is ignored, and a routine starts the regular spawners
 * after a delay.
 */
#include "tutorial/tutorial_manager.h"

#include <algorithm>

#include "bear/battery_spawner.h"
#include "bear/bear_health_controller.h"
#include "enemies/enemy_spawner.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "items/item.h"
#include "items/item_spawner.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "tutorial/tutorial_item.h"
#include "ui/lose_dialog.h"

namespace Managers {

Ref<TutorialManager> TutorialManager::INSTANCE;

LK_REGISTER_COMPONENT(Managers::TutorialManager, "TutorialManager")
void TutorialManager::Reflect(Reflector<TutorialManager>& r) {
    r.Field("_delayAfterTutorial", &TutorialManager::_delayAfterTutorial);
    r.Field("_tutorialStep", &TutorialManager::_tutorialStep);
    r.Field("_aimPanel", &TutorialManager::_aimPanel);
    r.Field("_releasePanel", &TutorialManager::_releasePanel);
    r.Field("_chargePanel", &TutorialManager::_chargePanel);
    r.Field("_tutorialLine", &TutorialManager::_tutorialLine);
    r.Field("_handAim", &TutorialManager::_handAim);
    r.Field("_aimPoint", &TutorialManager::_aimPoint);
    r.Field("_handMoveSpeed", &TutorialManager::_handMoveSpeed);
    r.Field("_fingerBear", &TutorialManager::_fingerBear);
    r.Field("_aimedMaterial", &TutorialManager::_aimedMaterial);
    r.Field("_nonAimedMaterial", &TutorialManager::_nonAimedMaterial);
}

namespace {

// Touches the object only when its state really changes, so HandMove can call this every frame; an
// unset reference is ignored.
void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.Get(); o && o->ActiveSelf() != active)
        o->SetActive(active);
}

void SetActive(GameObject* object, bool active) {
    if (object && object->ActiveSelf() != active)
        object->SetActive(active);
}

}  // namespace

void TutorialManager::Awake() {
    INSTANCE = this;
    _roadCollider = GetComponent<Collider>();
}

void TutorialManager::Start() {
    if (LoseDialog::INSTANCE) {
        // The dialog keeps this callback, so it holds a Ref and looks the tutorial up when invoked
        // instead of relying on a raw pointer.
        Ref<TutorialManager> self = this;
        LoseDialog::INSTANCE->DisableTutorial = [self] {
            if (TutorialManager* tutorial = self.Get()) {
                SetActive(tutorial->_releasePanel, false);
                SetActive(tutorial->_aimPanel, false);
            }
        };
    }
    if (Transform* hand = _handAim.Get())
        SetActive(&hand->GetGameObject(), false);
    SetActive(_fingerBear, false);
    SetActive(_chargePanel, false);
    _camera = Camera::Main();
    if (ItemSpawner::INSTANCE) {
        // Without an item from the spawner _tutorialItem stays empty, and DiactivateBoxHand then
        // does nothing.
        if (Items::Item* item = ItemSpawner::INSTANCE->InitTutorialItem())
            _tutorialItem = item->GetComponent<TutorialItem>();
    }
    if (EnemySpawner::INSTANCE)
        EnemySpawner::INSTANCE->InitTutorialBot();
    if (MeshRenderer* line = _tutorialLine.Get())
        SetActive(&line->GetGameObject(), false);
}

TutorialItem* TutorialManager::GetTutorialItem() const {
    return _tutorialItem.Get();
}

void TutorialManager::Update() {
    HandMove();
}

// A scene without a lose dialog counts as not lost.
bool TutorialManager::IsGameLost() const {
    return LoseDialog::INSTANCE && LoseDialog::INSTANCE->IsGameLosted();
}

void TutorialManager::SetLineLook(bool aimed) {
    if (MeshRenderer* line = _tutorialLine.Get())
        line->SetMaterial(aimed ? _aimedMaterial : _nonAimedMaterial);
}

void TutorialManager::OnTriggerEnter(Collider& other) {
    if (_isTutorialFinished || !other.GetGameObject().CompareTag(Constants::Tags::PLAYER))
        return;
    // The flag follows the character in every step until the tutorial is finished, but only step 2
    // advances. Entering in step 1 therefore changes just the flag, which ActivateAimLine and
    // HandMove read later.
    _isInPushZone = true;
    if (_tutorialStep == 2) {
        _tutorialStep = 3;
        UpdateTipsPanelsByStep();
    }
}

void TutorialManager::OnTriggerExit(Collider& other) {
    if (_isTutorialFinished || !other.GetGameObject().CompareTag(Constants::Tags::PLAYER))
        return;
    _isInPushZone = false;
    if (_tutorialStep == 3) {
        _tutorialStep = 2;
        UpdateTipsPanelsByStep();
    }
    // In steps other than 3 the panel update above is skipped, so the line gets its non-aimed look
    // here.
    SetLineLook(false);
}

void TutorialManager::HandMove() {
    Transform* hand = _handAim.Get();
    if (!hand)
        return;
    Transform* item = _handAimPoint.Get();
    Collider* zone = _roadCollider.Get();
    // Hiding the hand leaves _step and _handMoveSide alone, so the sweep resumes from where it
    // stopped once the conditions hold again.
    if (!_isHandDraw || _isInPushZone || !item || !zone || IsGameLost() || _tutorialStep != 2) {
        SetActive(&hand->GetGameObject(), false);
        return;
    }
    // The sweep's far end is the zone's closest point to the item, taken anew each frame so that
    // it follows a moving item or zone.
    Vector3 zonePoint = zone->ClosestPoint(item->Position());
    if (Transform* aimPoint = _aimPoint.Get())
        aimPoint->SetPosition(zonePoint);
    SetActive(&hand->GetGameObject(), true);
    if (!_camera)
        _camera = Camera::Main();
    Camera* camera = _camera.Get();
    if (!camera)
        return;
    // Both ends are projected first, so the distance and _handMoveSpeed are in pixels and the
    // hand's pace doesn't depend on how far away the camera is.
    Vector3 a = camera->WorldToScreenPoint(item->Position());
    Vector3 b = camera->WorldToScreenPoint(zonePoint);
    Vector3 from = _handMoveSide ? a : b;
    Vector3 to = _handMoveSide ? b : a;
    float distance = Math::Distance(a, b);
    // When both ends fall on the same pixel there is no direction to divide out, and the hand
    // simply stays there.
    Vector3 along = distance > 0 ? (to - from) / distance : Math::ZERO;
    // The cap keeps the hand from overshooting. At speed 400 and 0.05 s frames _step grows by 20:
    // over a distance of 90 the hand stands at 0, 20, 40, 60, 80 and then 90, where _step is
    // already 100.
    Vector3 at = from + along * std::min(_step, distance);
    // The hand lives on a screen canvas: its x and y are pixels; the depth says nothing there.
    hand->SetPosition({at.x, at.y, hand->Position().z});
    if (_step < distance) {
        _step += Time::DeltaTime() * _handMoveSpeed;
    } else {
        // The ends swap together with the reset, so the next frame starts at the end just reached
        // and the hand sweeps back without a jump.
        _step = 0;
        _handMoveSide = !_handMoveSide;
    }
}

void TutorialManager::DiactivateBoxHand() {
    if (TutorialItem* item = _tutorialItem.Get())
        item->SetGrabCanvasActiveness(false);
}

void TutorialManager::ActivateAimLine() {
    if (MeshRenderer* line = _tutorialLine.Get()) {
        SetActive(&line->GetGameObject(), true);
        // The character may already stand in the zone when the line appears, so the look comes
        // from the zone flag and not from the step.
        SetLineLook(_isInPushZone);
    }
}

void TutorialManager::UpdateTipsPanelsByStep() {
    SetActive(_aimPanel, _tutorialStep == 2);
    SetActive(_releasePanel, _tutorialStep == 3);
    // A hidden line is left as it is, because ActivateAimLine sets its look when it is shown.
    MeshRenderer* line = _tutorialLine.Get();
    if (line && line->GetGameObject().ActiveSelf())
        SetLineLook(_tutorialStep == 3);
}

void TutorialManager::FinishBoxTutorialStep() {
    // Step 4 takes the tutorial out of the trigger's 2 and 3 flip, and keeps HandMove from showing
    // the hand again.
    _tutorialStep = 4;
    SetActive(_chargePanel, true);
    if (MeshRenderer* line = _tutorialLine.Get())
        SetActive(&line->GetGameObject(), false);
    if (Transform* hand = _handAim.Get())
        SetActive(&hand->GetGameObject(), false);
    if (BatterySpawner::INSTANCE)
        BatterySpawner::INSTANCE->StartSpawnTutorialBatteries();
}

void TutorialManager::ActivateFingerBear() {
    SetActive(_fingerBear, true);
}

void TutorialManager::FinishTutorial() {
    // The flag is set at once: a second delivery during the wait must not end the tutorial twice.
    if (_isTutorialFinished)
        return;
    _isTutorialFinished = true;
    SetActive(_fingerBear, false);
    SetActive(_chargePanel, false);
    if (MeshRenderer* line = _tutorialLine.Get())
        SetActive(&line->GetGameObject(), false);
    StartRoutine(FinishTutorialCor());
}

Routine TutorialManager::FinishTutorialCor() {
    // The checks below run after the wait, so they see the state of that moment; if they fail,
    // none of the three spawners is started from here.
    co_await Wait(_delayAfterTutorial);
    _isTutorialFinished = true;
    // A bear woken meanwhile has stopped the spawners for good (the developer's button, or a first
    // battery that fills it), and a run that has ended takes no more waves.
    bool bearAwake = BotSystem::BearHealthController::INSTANCE &&
                     BotSystem::BearHealthController::INSTANCE->IsBearActive();
    bool running = GameManager::INSTANCE && GameManager::INSTANCE->IsGameRunning();
    if (bearAwake || !running)
        co_return;
    if (EnemySpawner::INSTANCE)
        EnemySpawner::INSTANCE->SpawnWave();
    if (ItemSpawner::INSTANCE)
        ItemSpawner::INSTANCE->StartSpawnItems();
    if (BatterySpawner::INSTANCE)
        BatterySpawner::INSTANCE->StartSpawnBattery();
}

}  // namespace Managers
