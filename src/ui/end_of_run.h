#pragma once
/// What the win and the lose dialogs do alike when a run ends: the finish report, the playing
/// screen's panels put away, and the decline button that slides out of the watch-ad button.

#include "platform/scene.h"
#include "platform/ui.h"

namespace EndOfRun {
/// Reports the level's finish (won or lost) with the run's level, tries and whole seconds.
void ReportFinish(bool won);
/// Closes the settings fan, hides the settings and the coins-and-level panel.
void HidePlayingPanels();
/// Shows the decline button at the watch-ad button and slides it down by `distance` over `time`.
void SlideDeclineOut(const Ref<Button>& decline, const Ref<Button>& watchAd, float distance, float time);
}  // namespace EndOfRun
