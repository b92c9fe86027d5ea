#include "ui/lose_dialog.h"

#include "flow/analytics_manager.h"
#include "flow/game_manager.h"
#include "ui/dialog_buttons.h"
#include "ui/dialog_data_handler.h"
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
    if (_declineBtn)
        _declineBtn->onClick = [this] { RestartGame(); };
    if (_continueBtn)
        _continueBtn->onClick = [this] { RestartGame(); };
    if (_watchAdbtn)
        _watchAdbtn->onClick = [this] { WatchAd(); };
}

void LoseDialog::Start() {
    if (_loseText)
        _loseText->GetGameObject().SetActive(false);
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
    if (AnalyticsManager::Instance) {
        AnalyticsManager::Instance->OnLevelFinish(
            game.Level_counter(), "level_" + std::to_string(game.Level_id()), game.Total_play_attempts(),
            game.IsLevelRandomed(), false, static_cast<int>(game.GetlevelTotalSeconds()));
    }
    _isGameLosted = true;
    game.EndGame();
    EndGameAction.Invoke();
    DisableTutorial.Invoke();
    Vector3 raised = _watchAdBtnStartPos + Vector3(0, _buttonYOffset, 0);
    if (!DialogDataHandler::INSTANCE || DialogDataHandler::INSTANCE->GetGameType() == GameType::NoAds) {
        Show(_declineBtn, true);
        Show(_continueBtn, true);
        Show(_watchAdbtn, false);
        if (_continueBtn) {
            _continueBtn->GetTransform().SetPosition(_watchAdBtnStartPos);
            Tweens::Move(_continueBtn->GetTransform(), raised, _animTime);
        }
    } else {
        Show(_declineBtn, false);
        Show(_continueBtn, false);
        Show(_watchAdbtn, true);
        if (_watchAdbtn) {
            _watchAdbtn->GetTransform().SetPosition(_watchAdBtnStartPos);
            Tweens::Move(_watchAdbtn->GetTransform(), raised, _animTime).OnComplete([this] {
                _showDeclineBtnCor = StartRoutine(ShowDecline());
            });
        }
    }
    if (_loseDialog)
        _loseDialog->SetActive(true);
    if (SettingsDialog::INSTANCE) {
        SettingsDialog::INSTANCE->CloseSettings();
        SettingsDialog::INSTANCE->ActivePanelToggle(false);
    }
    if (InfoDialog::INSTANCE)
        InfoDialog::INSTANCE->ActivePanelToggle(false);
    if (_loseText)
        _loseText->GetGameObject().SetActive(true);
}

Routine LoseDialog::ShowDecline() {
    co_await Wait(DialogDataHandler::INSTANCE ? DialogDataHandler::INSTANCE->DelayTimeToShowDecline() : 0);
    if (!_declineBtn || !_watchAdbtn)
        co_return;
    Show(_declineBtn, true);
    Vector3 watchAd = _watchAdbtn->GetTransform().Position();
    _declineBtn->GetTransform().SetPosition(watchAd);
    Tweens::Move(_declineBtn->GetTransform(), {watchAd.x, watchAd.y - _distanceBtwDeclineBtn, watchAd.z},
                 _animTime);
}

void LoseDialog::RestartGame() {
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
    if (_showDeclineBtnCor)
        StopRoutine(_showDeclineBtnCor);
    if (_watchAdbtn) {
        Tweens::Move(_watchAdbtn->GetTransform(), _watchAdBtnStartPos, _animTime).OnComplete([this] {
            _isGameLosted = false;
            Show(_watchAdbtn, false);
        });
    }
    if (_declineBtn) {
        Vector3 below = _watchAdBtnStartPos - Vector3(0, _distanceBtwDeclineBtn, 0);
        Tweens::Move(_declineBtn->GetTransform(), below, _animTime).OnComplete([this] {
            Show(_declineBtn, false);
        });
    }
}
