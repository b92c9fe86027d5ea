/*
 * Shows the start menu, fades it out when the game is started, and then sets the level going.
 * StartGame runs the fade beside DelayStart, which waits for it, hides the menu, starts the
 * GameManager's run and then the spawners. The start report follows a second later through
 * DelaySendEvents or sooner through ReportStartNow; _startReportPending lets only one of them send
 * it.
 */
#include "flow/start_dialog.h"

#include "bear/battery_spawner.h"
#include "enemies/enemy_spawner.h"
#include "flow/analytics_manager.h"
#include "flow/game_manager.h"
#include "items/item_spawner.h"
#include "tutorial/tutorial_manager.h"

Ref<StartDialog> StartDialog::INSTANCE;

LK_REGISTER_COMPONENT(StartDialog, "StartDialog")
void StartDialog::Reflect(Reflector<StartDialog>& r) {
    r.Field("_startBtn", &StartDialog::_startBtn);
    r.Field("_startDialogMenu", &StartDialog::_startDialogMenu);
    r.Field("_startText", &StartDialog::_startText);
    r.Field("_backgroundImg", &StartDialog::_backgroundImg);
    r.Field("_startAnimTime", &StartDialog::_startAnimTime);
    r.Field("_tapBtnPulseSpeed", &StartDialog::_tapBtnPulseSpeed);
    r.Field("_levelText", &StartDialog::_levelText);
    r.Field("_startBtnSizeMultiplier", &StartDialog::_startBtnSizeMultiplier);
    r.Field("_levelBaseName", &StartDialog::_levelBaseName);
    r.Method("StartGame", &StartDialog::StartGame);
}

void StartDialog::Awake() {
    INSTANCE = this;
    if (_startBtn)
        _startBtn->onClick = [this] { StartGame(); };
}

void StartDialog::Start() {
    if (_levelText && GameManager::INSTANCE)
        _levelText->SetText(_levelBaseName + std::to_string(GameManager::INSTANCE->Level_counter()));
    _isGameStarted = false;
    if (_startDialogMenu)
        _startDialogMenu->SetActive(true);
    if (_startText) {
        Transform& prompt = _startText->GetTransform();
        // Grows the prompt to its scale times the multiplier and back, without end.
        // _tapBtnPulseSpeed is passed as the duration of one way, so a larger value pulses more
        // slowly.
        Tweens::Scale(prompt, prompt.LocalScale() * _startBtnSizeMultiplier, _tapBtnPulseSpeed)
            .SetEase(Ease::Linear)
            .SetLoops(-1, LoopType::Yoyo);
    }
    if (_startNextLoadAtOnce) {
        // Cleared before use, so one request skips the prompt for one load only.
        _startNextLoadAtOnce = false;
        StartGame();
    }
}

void StartDialog::StartGame() {
    // A second tap during the fade stops here; otherwise two DelayStart routines would count two
    // tries and start the spawners twice.
    if (_startCor)
        return;
    _startCor = StartRoutine(DelayStart());
    for (Graphic* graphic :
         {static_cast<Graphic*>(_backgroundImg.Get()), static_cast<Graphic*>(_startText.Get())}) {
        if (!graphic)
            continue;
        // Keeping the present red, green and blue means that only alpha moves during the
        // animation.
        Color faded = graphic->GetColor();
        faded.a = 0;
        Tweens::GraphicColor(*graphic, faded, _startAnimTime);
    }
}

Routine StartDialog::DelayStart() {
    co_await Wait(_startAnimTime);
    _startReportPending = true;
    // The one-second wait lets GameManager::StartGame below count this try first, so the reported
    // number of attempts includes it.
    _sendEventsCor = StartRoutine(DelaySendEvents());
    _isGameStarted = true;
    if (_startDialogMenu)
        _startDialogMenu->SetActive(false);
    if (GameManager::INSTANCE)
        GameManager::INSTANCE->StartGame();
    StartSpawners();
}

void StartDialog::StartSpawners() {
    // On the tutorial level only the tutorial item comes out; the tutorial starts the rest when it ends.
    if (Managers::TutorialManager::INSTANCE) {
        if (Managers::ItemSpawner::INSTANCE)
            Managers::ItemSpawner::INSTANCE->SpawnTutorialItem();
        return;
    }
    // Each spawner is optional: a level without one plays without it.
    if (Managers::ItemSpawner::INSTANCE)
        Managers::ItemSpawner::INSTANCE->StartSpawnItems();
    if (Managers::BatterySpawner::INSTANCE)
        Managers::BatterySpawner::INSTANCE->StartSpawnBattery();
    if (Managers::EnemySpawner::INSTANCE)
        Managers::EnemySpawner::INSTANCE->SpawnWave();
}

Routine StartDialog::DelaySendEvents() {
    co_await Wait(1.0f);
    ReportStart();
}

void StartDialog::ReportStartNow() {
    if (!_startReportPending)
        return;
    StopRoutine(_sendEventsCor);
    ReportStart();
}

void StartDialog::ReportStart() {
    if (!_startReportPending)
        return;
    // Cleared before the managers are checked, so a report that finds one of them absent is
    // dropped and not tried again.
    _startReportPending = false;
    if (!AnalyticsManager::Instance || !GameManager::INSTANCE)
        return;
    // The values are read when the report is sent, not when the game starts, so it has to go out
    // before IncreaseLevel moves them on.
    GameManager& game = *GameManager::INSTANCE;
    AnalyticsManager::Instance->OnLevelStart(game.Level_counter(), "level_" + std::to_string(game.Level_id()),
                                             game.Total_play_attempts(), game.IsLevelRandomed());
}
