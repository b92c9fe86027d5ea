/*
 * Turns a lost run into a dialog with a way to play again. Awake wires the buttons, Start measures
 * their layout, and ShowLose stops the run, fires the actions and picks the buttons by game type.
 * With adverts, the end of the pop starts ShowDecline, which waits and then slides the decline
 * button out. Both retries reload the scene, while ResetAfterBonus puts the screen back without a
 * reload.
 */
#include "ui/lose_dialog.h"

#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "platform/audio.h"
#include "ui/dialog_buttons.h"
#include "ui/dialog_data_handler.h"
#include "ui/end_of_run.h"
#include "ui/info_dialog.h"
#include "ui/settings_dialog.h"

using DialogButtons::Show;

Ref<LoseDialog> LoseDialog::INSTANCE;

LK_REGISTER_COMPONENT(LoseDialog, "LoseDialog")
void LoseDialog::Reflect(Reflector<LoseDialog>& r) {
    r.Field("_declineBtn", &LoseDialog::_declineBtn);
    r.Field("_watchAdbtn", &LoseDialog::_watchAdbtn);
    r.Field("_continueBtn", &LoseDialog::_continueBtn);
    r.Field("_loseDialog", &LoseDialog::_loseDialog);
    r.Field("_loseText", &LoseDialog::_loseText);
    r.Field("_animTime", &LoseDialog::_animTime);
    r.Field("_buttonYOffset", &LoseDialog::_buttonYOffset);
    r.Method("ResetAfterBonus", &LoseDialog::ResetAfterBonus);
}

void LoseDialog::Awake() {
    INSTANCE = this;
    // Both play the same level again: "retry" at once, "no, thanks" from the start screen.
    if (_declineBtn)
        _declineBtn->onClick = [this] { RestartGame(); };
    if (_continueBtn)
        _continueBtn->onClick = [this] { RetryAtOnce(); };
    if (_watchAdbtn)
        _watchAdbtn->onClick = [this] { WatchAd(); };
}

void LoseDialog::Start() {
    if (_loseText)
        _loseText->GetGameObject().SetActive(false);
    // Measured before this dialog moves any button: the raised place, the decline slide and the
    // way back all build on these two values.
    if (_watchAdbtn)
        _watchAdBtnStartPos = _watchAdbtn->GetTransform().Position();
    _distanceBtwDeclineBtn = DialogButtons::DistanceOnScreen(_watchAdbtn, _declineBtn);
    if (_loseDialog)
        _loseDialog->SetActive(false);
}

void LoseDialog::ShowLose() {
    if (!GameManager::INSTANCE)
        return;  // without a game manager there is no run to lose
    GameManager& game = *GameManager::INSTANCE;
    EndOfRun::ReportFinish(false);
    // Set before the actions run, so a handler that asks IsGameLosted gets true; the tutorial's
    // hand also hides by it.
    _isGameLosted = true;
    game.EndGame();
    Audio::Play(SoundEffect::Lose);
    EndGameAction.Invoke();
    DisableTutorial.Invoke();
    // Without a configuration the dialog takes the variant without adverts, which offers both
    // retry buttons.
    if (!DialogDataHandler::INSTANCE || DialogDataHandler::INSTANCE->GetGameType() == GameType::NoAds) {
        Show(_declineBtn, true);
        Show(_continueBtn, true);
        Show(_watchAdbtn, false);
        PopInRaised(_continueBtn);
    } else {
        Show(_declineBtn, false);
        Show(_continueBtn, false);
        Show(_watchAdbtn, true);
        // Waiting for the pop to end makes the decline delay count from then. The handle is kept
        // so that ResetAfterBonus can stop the routine.
        if (Tween pop = PopInRaised(_watchAdbtn))
            pop.OnComplete([this] { _showDeclineBtnCor = StartRoutine(ShowDecline()); });
    }
    if (_loseDialog)
        _loseDialog->SetActive(true);
    EndOfRun::HidePlayingPanels();
    if (_loseText)
        _loseText->GetGameObject().SetActive(true);
}

Tween LoseDialog::PopInRaised(const Ref<Button>& button) {
    if (!button)
        return {};
    // The button stands in its raised place from the first frame and only swells into view there:
    // a button that slid up would move away from a finger that taps it where it first appeared.
    Transform& t = button->GetTransform();
    // Counted from the stored start, not the current position, so a second call doesn't raise the
    // button further: start y 300 with offset 200 gives 500 each time.
    t.SetPosition(_watchAdBtnStartPos + Vector3(0, _buttonYOffset, 0));
    // The full size is read before shrinking, as it is the tween's target: a scale of 1 drops to
    // 0.9 and grows back to 1.
    Vector3 scale = t.LocalScale();
    t.SetLocalScale(scale * POP_START_SCALE);
    return Tweens::Scale(t, scale, _animTime);
}

Routine LoseDialog::ShowDecline() {
    co_await Wait(DialogDataHandler::INSTANCE ? DialogDataHandler::INSTANCE->DelayTimeToShowDecline() : 0);
    EndOfRun::SlideDeclineOut(_declineBtn, _watchAdbtn, _distanceBtwDeclineBtn, _animTime);
}

void LoseDialog::RestartGame() {
    DialogButtons::ReloadScene();
}

void LoseDialog::RetryAtOnce() {
    // Requested before the reload, so that the new load already finds it.
    StartDialog::StartNextLoadAtOnce();
    DialogButtons::ReloadScene();
}

void LoseDialog::WatchAd() {
    ShowAdAction.Invoke();
}

void LoseDialog::ResetAfterBonus() {
    if (SettingsDialog::INSTANCE)
        SettingsDialog::INSTANCE->ActivePanelToggle(true);
    if (InfoDialog::INSTANCE)
        InfoDialog::INSTANCE->ActivePanelToggle(true);
    // A decline routine still waiting would otherwise bring its button out after the screen has
    // been put back.
    if (_showDeclineBtnCor)
        StopRoutine(_showDeclineBtnCor);
    if (_watchAdbtn) {
        Tweens::Move(_watchAdbtn->GetTransform(), _watchAdBtnStartPos, _animTime).OnComplete([this] {
            // The run counts as lost until the button has slid home, so IsGameLosted stays true
            // for _animTime after the call.
            _isGameLosted = false;
            Show(_watchAdbtn, false);
        });
    }
    if (_declineBtn) {
        // With start y 300 and a distance of 120 the decline button goes to 180, and is hidden
        // only on arrival.
        Vector3 below = _watchAdBtnStartPos - Vector3(0, _distanceBtwDeclineBtn, 0);
        Tweens::Move(_declineBtn->GetTransform(), below, _animTime).OnComplete([this] {
            Show(_declineBtn, false);
        });
    }
}
