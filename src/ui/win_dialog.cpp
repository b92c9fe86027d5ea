#include "ui/win_dialog.h"

#include "flow/analytics_manager.h"
#include "flow/game_manager.h"
#include "ui/dialog_buttons.h"
#include "ui/dialog_data_handler.h"
#include "ui/info_dialog.h"
#include "ui/settings_dialog.h"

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
    if (_continueBtn)
        _defaultContinueBtnScale = _continueBtn->GetTransform().LocalScale();
    _isGameFinished = false;
    if (_winDialog)
        _winDialog->SetActive(false);
    _distanceBtwDeclineBtn = DialogButtons::DistanceOnScreen(_watchAd, _declineBtn);
}

void WinDialog::ShowWin(int) {
    if (_isGameFinished || !GameManager::INSTANCE)
        return;  // without a game manager there is no run to finish
    GameManager& game = *GameManager::INSTANCE;
    if (AnalyticsManager::Instance) {
        AnalyticsManager::Instance->OnLevelFinish(
            game.Level_counter(), "level_" + std::to_string(game.Level_id()), game.Total_play_attempts(),
            game.IsLevelRandomed(), true, static_cast<int>(game.GetlevelTotalSeconds()));
    }
    game.EndGame();
    if (_levelText)
        _levelText->SetText(_levelNameText + std::to_string(game.Level_counter()) + " FINISHED");
    game.IncreaseLevel();
    EndGameAction.Invoke();
    Show(_declineBtn, false);
    if (!DialogDataHandler::INSTANCE || DialogDataHandler::INSTANCE->GetGameType() == GameType::NoAds) {
        Show(_continueBtn, true);
        Show(_watchAd, false);
    } else {
        Show(_continueBtn, false);
        Show(_watchAd, true);
        _declineBtnCor = StartRoutine(ShowDecline());
    }
    if (_winDialog)
        _winDialog->SetActive(true);
    _isGameFinished = true;
    if (SettingsDialog::INSTANCE) {
        SettingsDialog::INSTANCE->CloseSettings();
        SettingsDialog::INSTANCE->ActivePanelToggle(false);
    }
    if (InfoDialog::INSTANCE)
        InfoDialog::INSTANCE->ActivePanelToggle(false);
}

Routine WinDialog::ShowDecline() {
    co_await Wait(DialogDataHandler::INSTANCE ? DialogDataHandler::INSTANCE->DelayTimeToShowDecline() : 0);
    if (!_declineBtn || !_watchAd)
        co_return;
    Show(_declineBtn, true);
    Vector3 watchAd = _watchAd->GetTransform().Position();
    _declineBtn->GetTransform().SetPosition(watchAd);
    Tweens::Move(_declineBtn->GetTransform(), {watchAd.x, watchAd.y - _distanceBtwDeclineBtn, watchAd.z},
                 _animTime);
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
