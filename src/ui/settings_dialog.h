#pragma once
/// The settings button of the playing screen: fans out a column of buttons (vibration and sound
/// switches stored in the settings store, restart, quit) and folds them back. Quit asks first.

#include <memory>
#include <vector>

#include "platform/rendering.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

class SettingsDialog : public Component {
    LK_COMPONENT(SettingsDialog)
public:
    static Ref<SettingsDialog> INSTANCE;
    static constexpr const char* VIBRO_PREFS = "Vibro";
    static constexpr const char* SOUND_PREFS = "Sound";

    void Awake() override;
    void Start() override;

    /// Closes the fan if it is open.
    void CloseSettings();
    void ActivePanelToggle(bool isShown);
    bool IsVibro() const { return _isVibro; }
    bool IsSound() const { return _isSound; }
    bool IsSettingsShown() const { return _isSettingsShown; }
    bool IsQuitAsked() const { return _quitConfirm && _quitConfirm->ActiveSelf(); }

private:
    void InitButtonsList();
    void SetIcons();
    void SavePrefs();
    void SettingsToggle();
    void VibroToggle();
    void SoundToggle();
    void Restart();
    void Quit();
    void ShowQuitConfirm(bool shown);
    Routine TurnOffObject(Ref<GameObject> object, float time);

    Ref<Button> _settingsBtn;
    Ref<Button> _vibroBtn;
    Ref<Button> _soundBtn;
    Ref<Button> _restartBtn;
    Ref<Button> _quitBtn;
    /// The developer's wake-the-bear button; in the fan only when the game runs with `--dev`.
    Ref<Button> _developerBtn;
    std::shared_ptr<Sprite> _vibroOn;
    std::shared_ptr<Sprite> _vibroOff;
    std::shared_ptr<Sprite> _soundOn;
    std::shared_ptr<Sprite> _soundOff;
    float _spaceBtwButtonsOnY = 170;
    float _animationTime = 0.3f;
    Ref<GameObject> _settingsDialog;
    Ref<GameObject> _quitConfirm;  // "leave the game?"; without it quit leaves at once
    Ref<Button> _quitYesBtn;
    Ref<Button> _quitNoBtn;
    bool _isSettingsShown = false;
    bool _isSettingsAnimPlaying = false;
    bool _isVibro = true;
    bool _isSound = true;
    std::vector<Ref<Transform>> _allButtons;
    std::vector<Ref<Transform>> _activeButtons;
};
