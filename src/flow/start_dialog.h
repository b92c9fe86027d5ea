#pragma once
/// The screen that greets the player after every load: the level number and a pulsing prompt over
/// a background. A tap (or the first press of the stick) fades it out and starts the level run; a
/// second later the level start is reported.

#include <string>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

class StartDialog : public Component {
    LK_COMPONENT(StartDialog)
public:
    static Ref<StartDialog> INSTANCE;

    void Awake() override;
    void Start() override;

    /// Starts the run; only the first call after a load has an effect.
    void StartGame();
    /// The next load starts its run by itself, as a tap would (a retry from the lose dialog).
    static void StartNextLoadAtOnce() { _startNextLoadAtOnce = true; }
    bool IsGameStarted() const { return _isGameStarted; }
    /// A run that ends within its first second reports its start at once, so that every report of
    /// a run's end follows the report of its start.
    void ReportStartNow();

private:
    Routine DelayStart();
    Routine DelaySendEvents();
    void ReportStart();
    /// Starts whichever spawners the level holds, or only the tutorial item on a tutorial level.
    void StartSpawners();

    Ref<Button> _startBtn;
    Ref<GameObject> _startDialogMenu;
    Ref<Text> _startText;
    Ref<Image> _backgroundImg;
    float _startAnimTime = 0.5f;
    float _tapBtnPulseSpeed = 0.6f;
    Ref<Text> _levelText;
    float _startBtnSizeMultiplier = 1.2f;
    RoutineHandle _startCor;
    std::string _levelBaseName = "LEVEL ";
    bool _isGameStarted = false;
    RoutineHandle _sendEventsCor;
    bool _startReportPending = false;
    static inline bool _startNextLoadAtOnce = false;
};
