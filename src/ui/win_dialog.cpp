/*
 * Takes a won run from its end to the next scene load. ShowWin closes the run once, credits the
 * reward and picks the buttons: continue at once, or watch-ad with a decline button that
 * ShowDecline brings in later. WatchAd only announces the tap through ShowAdAction; GiveAdBonus is
 * the separate step that swaps in the continue button. Declining and continuing both end in the
 * same scene reload.
 */
#include "ui/win_dialog.h"

#include "flow/game_manager.h"
#include "platform/audio.h"
#include "ui/dialog_buttons.h"
#include "ui/dialog_data_handler.h"
#include "ui/end_of_run.h"
#include "ui/info_dialog.h"

using DialogButtons::Show;

Ref<WinDialog> WinDialog::INSTANCE;

LK_REGISTER_COMPONENT(WinDialog, "WinDialog")
void WinDialog::Reflect(Reflector<WinDialog>& r) {
    r.Field("_levelText", &WinDialog::_levelText);
    r.Field("_watchAd", &WinDialog::_watchAd);
    r.Field("_continueBtn", &WinDialog::_continueBtn);
    r.Field("_declineBtn", &WinDialog::_declineBtn);
    r.Field("_winDialog", &WinDialog::_winDialog);
    r.Field("_animTime", &WinDialog::_animTime);
    r.Field("_levelNameText", &WinDialog::_levelNameText);
    r.Field("_coinsText", &WinDialog::_coinsText);
    r.Method("GiveAdBonus", &WinDialog::GiveAdBonus);
}

void WinDialog::Awake() {
    INSTANCE = this;
    if (_watchAd)
        _watchAd->onClick = [this] { WatchAd(); };
    if (_declineBtn)
        _declineBtn->onClick = [this] { Continue(); };
    if (_continueBtn)
        _continueBtn->onClick = [this] { Continue(); };
}

void WinDialog::Start() {
    // Remembered here because GiveAdBonus sets the button's scale to zero and needs a size to grow
    // back to.
    if (_continueBtn)
        _defaultContinueBtnScale = _continueBtn->GetTransform().LocalScale();
    _isGameFinished = false;
    if (_winDialog)
        _winDialog->SetActive(false);
    _distanceBtwDeclineBtn = DialogButtons::DistanceOnScreen(_watchAd, _declineBtn);
}

void WinDialog::ShowWin(int earnedMoney) {
    if (_isGameFinished || !GameManager::INSTANCE)
        return;  // without a game manager there is no run to finish
    GameManager& game = *GameManager::INSTANCE;
    EndOfRun::ReportFinish(true);
    game.EndGame();
    Audio::Play(SoundEffect::Win);
    // Built before IncreaseLevel so that it names the level just played: a counter of 3 gives
    // "LEVEL 3 FINISHED".
    if (_levelText)
        _levelText->SetText(_levelNameText + std::to_string(game.Level_counter()) + " FINISHED");
    game.IncreaseLevel();
    CreditReward(earnedMoney);
    EndGameAction.Invoke();
    Show(_declineBtn, false);
    // Without dialog settings the dialog behaves as in a game without adverts.
    if (!DialogDataHandler::INSTANCE || DialogDataHandler::INSTANCE->GetGameType() == GameType::NoAds) {
        Show(_continueBtn, true);
        Show(_watchAd, false);
    } else {
        Show(_continueBtn, false);
        Show(_watchAd, true);
        // The handle is kept so that WatchAd can stop a decline button that is still waiting to
        // appear.
        _declineBtnCor = StartRoutine(ShowDecline());
    }
    if (_winDialog)
        _winDialog->SetActive(true);
    _isGameFinished = true;
    EndOfRun::HidePlayingPanels();
}

void WinDialog::CreditReward(int earnedMoney) {
    // Once per win (the guard above): the coins and the panel's level move with the progression, so
    // the panel and the next start screen show the same level.
    if (InfoDialog::INSTANCE) {
        InfoDialog::INSTANCE->AddCoins(earnedMoney);
        InfoDialog::INSTANCE->AddLevel();
    }
    if (_coinsText) {
        _coinsText->SetText("+" + std::to_string(earnedMoney));
        // Switches the text's parent, the whole row, so a reward of 0 leaves neither "+0" nor its
        // coin on screen.
        _coinsText->GetTransform().Parent()->GetGameObject().SetActive(earnedMoney > 0);
    }
}

Routine WinDialog::ShowDecline() {
    // The settings object is optional here as well; without it there is no delay.
    co_await Wait(DialogDataHandler::INSTANCE ? DialogDataHandler::INSTANCE->DelayTimeToShowDecline() : 0);
    EndOfRun::SlideDeclineOut(_declineBtn, _watchAd, _distanceBtwDeclineBtn, _animTime);
}

void WinDialog::WatchAd() {
    ShowAdAction.Invoke();
    if (_declineBtnCor)
        StopRoutine(_declineBtnCor);
}

void WinDialog::GiveAdBonus() {
    Show(_continueBtn, true);
    Show(_declineBtn, false);
    Show(_watchAd, false);
    if (!_continueBtn)
        return;
    _continueBtn->GetTransform().SetLocalScale(Math::ZERO);
    Tweens::Scale(_continueBtn->GetTransform(), _defaultContinueBtnScale, _animTime);
}

void WinDialog::Continue() {
    DialogButtons::ReloadScene();
}
