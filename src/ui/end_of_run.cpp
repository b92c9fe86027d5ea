/*
 * Gathers stateless steps for the end of a run, which find the dialogs and managers through their
 * singletons at the moment of the call and pass over a missing dialog.
 */
#include "ui/end_of_run.h"

#include <string>

#include "flow/analytics_manager.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "platform/tween.h"
#include "ui/dialog_buttons.h"
#include "ui/info_dialog.h"
#include "ui/settings_dialog.h"

namespace EndOfRun {

void ReportFinish(bool won) {
    // Asked for first, so that the finish isn't reported ahead of its start.
    if (StartDialog::INSTANCE)
        StartDialog::INSTANCE->ReportStartNow();
    if (!AnalyticsManager::Instance)
        return;
    // A game manager must exist here; LoseDialog::ShowLose returns early without one.
    GameManager& game = *GameManager::INSTANCE;
    AnalyticsManager::Instance->OnLevelFinish(
        game.Level_counter(), "level_" + std::to_string(game.Level_id()), game.Total_play_attempts(),
        game.IsLevelRandomed(), won, static_cast<int>(game.GetlevelTotalSeconds()));
}

void HidePlayingPanels() {
    if (SettingsDialog::INSTANCE) {
        SettingsDialog::INSTANCE->CloseSettings();
        SettingsDialog::INSTANCE->ActivePanelToggle(false);
    }
    if (InfoDialog::INSTANCE)
        InfoDialog::INSTANCE->ActivePanelToggle(false);
}

void SlideDeclineOut(const Ref<Button>& decline, const Ref<Button>& watchAd, float distance, float time) {
    if (!decline || !watchAd)
        return;
    DialogButtons::Show(decline, true);
    // The slide starts exactly on the watch-ad button: from y 500 with distance 120 it ends at
    // 380.
    Vector3 from = watchAd->GetTransform().Position();
    decline->GetTransform().SetPosition(from);
    Tweens::Move(decline->GetTransform(), {from.x, from.y - distance, from.z}, time);
}

}  // namespace EndOfRun
