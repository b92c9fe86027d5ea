#pragma once
/// The first level's tutorial: grab the item, carry it to the push zone, release it there to knock
/// the tutorial bot off its wall, then bring a battery to the bear. It holds the level's waves,
/// item table and battery drop back until that first delivery, shows the hint panels, the painted
/// line and the sweeping hand, and reacts to the character entering and leaving the push zone (the
/// trigger collider on its own object).

#include <memory>

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/routine.h"
#include "platform/scene.h"

class TutorialItem;

namespace Managers {

class TutorialManager : public Component {
    LK_COMPONENT(TutorialManager)
public:
    static Ref<TutorialManager> INSTANCE;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    /// Raised when the tutorial bot is placed; nothing in the tutorial depends on it.
    bool IsAimLineAllowed = false;
    /// Whether a release in the push zone may start the kick; raised when the tutorial bot is placed.
    bool IsPushAllowed = false;
    bool IsInPushZone() const { return _isInPushZone; }
    /// Set when the first battery reaches the bear; from then on the level plays as any other.
    bool IsTutorialFinished() const { return _isTutorialFinished; }

    /// 1 grab the item, 2 carry it to the zone, 3 release it in the zone, 4 bring a battery.
    int GetStep() const { return _tutorialStep; }
    void SetTutorialStep(int step) { _tutorialStep = step; }
    /// Where the hand's sweep starts: the item the character took first.
    void SetHandPoint(Transform* point) { _handAimPoint = point; }
    /// Hides the grab hint above the tutorial item.
    void DiactivateBoxHand();
    /// Shows the painted line, in the look that tells whether the character stands in the zone.
    void ActivateAimLine();
    /// Lets the hand sweep from the item to the zone (in step 2, outside the zone).
    void ActivateHand() { _isHandDraw = true; }
    /// The aim panel in step 2, the release panel in step 3; the line's look follows the step.
    void UpdateTipsPanelsByStep();
    /// The tutorial bot is beaten: the charge panel and the tutorial batteries.
    void FinishBoxTutorialStep();
    /// Shows the pointer at the bear (with the first tutorial battery).
    void ActivateFingerBear();
    /// Ends the tutorial; the waves, the item table and the battery drop start after a short wait.
    void FinishTutorial();

    TutorialItem* GetTutorialItem() const;
    bool IsHandDraw() const { return _isHandDraw; }
    bool IsHandMovingToZone() const { return _handMoveSide; }
    float HandStep() const { return _step; }

private:
    void HandMove();
    bool IsGameLost() const;
    void SetLineLook(bool aimed);
    Routine FinishTutorialCor();

    bool _isInPushZone = false;
    bool _isTutorialFinished = false;
    float _delayAfterTutorial = 1;
    Ref<GameObject> _aimPanel;
    Ref<GameObject> _releasePanel;
    Ref<GameObject> _chargePanel;
    Ref<MeshRenderer> _tutorialLine;
    Ref<Transform> _handAim;
    Ref<Transform> _aimPoint;
    float _handMoveSpeed = 400;
    Ref<GameObject> _fingerBear;
    std::shared_ptr<Material> _aimedMaterial;
    std::shared_ptr<Material> _nonAimedMaterial;
    Ref<TutorialItem> _tutorialItem;
    Ref<Transform> _handAimPoint;
    Ref<Collider> _roadCollider;
    Ref<Camera> _camera;
    float _step = 0;
    int _tutorialStep = 1;
    bool _isHandDraw = false;
    bool _handMoveSide = true;
};

}  // namespace Managers
