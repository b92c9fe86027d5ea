#pragma once
/// Ends a won level run: reports it, stops the run, shows the finished level, advances the
/// progression, credits the coins earned and offers the way on (continue, or watch-ad with a
/// decline button that slides in).

#include <string>

#include "platform/action.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

class WinDialog : public Component {
    LK_COMPONENT(WinDialog)
public:
    static Ref<WinDialog> INSTANCE;

    /// Invoked when the player taps the watch-ad button; empty unless an advert integration sets it.
    Action ShowAdAction;
    /// Invoked when the level is won (the character hides the joystick with it).
    Action EndGameAction;

    void Awake() override;
    void Start() override;

    bool IsGameFinished() const { return _isGameFinished; }
    /// Declares the level won; a second call in the same scene does nothing.
    void ShowWin(int earnedMoney);
    /// Reveals the continue button after a watched advert (for an advert integration).
    void GiveAdBonus();

private:
    Routine ShowDecline();
    /// Credits the coins and advances the panel's level; shows the coins earned.
    void CreditReward(int earnedMoney);
    void WatchAd();
    void Continue();

    bool _isGameFinished = false;
    Ref<Text> _levelText;
    Ref<Button> _watchAd;
    Ref<Button> _continueBtn;
    Ref<Button> _declineBtn;
    Ref<GameObject> _winDialog;
    float _animTime = 0.4f;
    RoutineHandle _declineBtnCor;
    Vector3 _defaultContinueBtnScale{1, 1, 1};
    std::string _levelNameText = "LEVEL ";
    float _distanceBtwDeclineBtn = 0;
    Ref<Text> _coinsText;  // "+10" on a row with a coin, hidden when nothing was earned
};
