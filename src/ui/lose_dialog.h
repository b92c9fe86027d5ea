#pragma once
/// Ends a lost level run: reports it, stops the run, lets the character and the tutorial react,
/// hides the playing screen's panels and offers a retry of the same level: at once, or ("no,
/// thanks") from the start screen.

#include "platform/action.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

class LoseDialog : public Component {
    LK_COMPONENT(LoseDialog)
public:
    static Ref<LoseDialog> INSTANCE;

    /// Invoked when the player taps the watch-ad button; empty unless an advert integration sets it.
    Action ShowAdAction;
    /// Invoked when the level is lost (the character hides the joystick with it).
    Action EndGameAction;
    /// Invoked when the level is lost (the tutorial hides its hints with it).
    Action DisableTutorial;

    void Awake() override;
    void Start() override;

    void ShowLose();
    bool IsGameLosted() const { return _isGameLosted; }
    /// Puts the playing screen back after a rewarded advert (for an advert integration).
    void ResetAfterBonus();

private:
    Routine ShowDecline();
    /// Shows a button at the raised place and swells it in; the tween, or none without a button.
    Tween PopInRaised(const Ref<Button>& button);
    /// Plays the level again from its start screen.
    void RestartGame();
    /// Plays the level again and starts the run at once.
    void RetryAtOnce();
    void WatchAd();

    Ref<Button> _declineBtn;
    Ref<Button> _watchAdbtn;
    Ref<Button> _continueBtn;
    Ref<GameObject> _loseDialog;
    Ref<Text> _loseText;
    float _animTime = 0.4f;
    float _buttonYOffset = 200;
    RoutineHandle _showDeclineBtnCor;
    Vector3 _watchAdBtnStartPos{0, 0, 0};
    float _distanceBtwDeclineBtn = 0;
    bool _isGameLosted = false;
    static constexpr float POP_START_SCALE = 0.9f;
};
