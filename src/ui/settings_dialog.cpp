/*
 * Drives a fold-out column of settings buttons. Awake wires the clicks, loads the vibration and
 * sound switches and applies them; Start then decides which buttons the fan offers and hides them
 * all. SettingsToggle opens or folds the column with tweens, and while they run
 * _isSettingsAnimPlaying makes it and the vibration, sound, restart and quit handlers ignore
 * clicks. The two switches live in _isVibro and _isSound, from which both the icons and the stored
 * values are derived.
 */
#include "ui/settings_dialog.h"

#include "flow/developer_manager.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/vibration.h"
#include "ui/dialog_buttons.h"
#include "ui/dialog_data_handler.h"

Ref<SettingsDialog> SettingsDialog::INSTANCE;

LK_REGISTER_COMPONENT(SettingsDialog, "SettingsDialog")
void SettingsDialog::Reflect(Reflector<SettingsDialog>& r) {
    r.Field("_settingsBtn", &SettingsDialog::_settingsBtn);
    r.Field("_vibroBtn", &SettingsDialog::_vibroBtn);
    r.Field("_soundBtn", &SettingsDialog::_soundBtn);
    r.Field("_restartBtn", &SettingsDialog::_restartBtn);
    r.Field("_quitBtn", &SettingsDialog::_quitBtn);
    r.Field("_developerBtn", &SettingsDialog::_developerBtn);
    r.Field("_vibroOn", &SettingsDialog::_vibroOn);
    r.Field("_vibroOff", &SettingsDialog::_vibroOff);
    r.Field("_soundOn", &SettingsDialog::_soundOn);
    r.Field("_soundOff", &SettingsDialog::_soundOff);
    r.Field("_spaceBtwButtonsOnY", &SettingsDialog::_spaceBtwButtonsOnY);
    r.Field("_animationTime", &SettingsDialog::_animationTime);
    r.Field("_settingsDialog", &SettingsDialog::_settingsDialog);
    r.Field("_quitConfirm", &SettingsDialog::_quitConfirm);
    r.Field("_quitYesBtn", &SettingsDialog::_quitYesBtn);
    r.Field("_quitNoBtn", &SettingsDialog::_quitNoBtn);
}

void SettingsDialog::Awake() {
    INSTANCE = this;
    if (_settingsBtn)
        _settingsBtn->onClick = [this] { SettingsToggle(); };
    if (_vibroBtn)
        _vibroBtn->onClick = [this] { VibroToggle(); };
    if (_soundBtn)
        _soundBtn->onClick = [this] { SoundToggle(); };
    if (_restartBtn)
        _restartBtn->onClick = [this] { Restart(); };
    if (_quitBtn)
        _quitBtn->onClick = [this] { Quit(); };
    if (_quitYesBtn)
        _quitYesBtn->onClick = [] { Application::Quit(); };
    if (_quitNoBtn)
        _quitNoBtn->onClick = [this] { ShowQuitConfirm(false); };
    // A missing key counts as on, so a first run starts with vibration and sound enabled; a stored
    // 0 is the one value that turns a switch off.
    _isVibro = Prefs::HasKey(VIBRO_PREFS) ? Prefs::GetInt(VIBRO_PREFS) != 0 : true;
    _isSound = Prefs::HasKey(SOUND_PREFS) ? Prefs::GetInt(SOUND_PREFS) != 0 : true;
    // Saving right after loading is not redundant: SavePrefs also hands the switches to Audio and
    // Vibration, so a stored "off" applies before the player touches anything.
    SavePrefs();
    SetIcons();
}

void SettingsDialog::Start() {
    InitButtonsList();
}

void SettingsDialog::InitButtonsList() {
    // A missing button becomes an empty entry instead of being dropped, which keeps the positions
    // in _allButtons fixed.
    auto transformOf = [](const Ref<Button>& b) { return Ref<Transform>(b ? &b->GetTransform() : nullptr); };
    _allButtons = {transformOf(_vibroBtn), transformOf(_soundBtn), transformOf(_restartBtn),
                   transformOf(_quitBtn), transformOf(_developerBtn)};
    _activeButtons.clear();
    // Without the dialog settings (a settings fan placed on its own) every button is offered.
    const DialogDataHandler* config = DialogDataHandler::INSTANCE.Get();
    // Must list the buttons in the same order as _allButtons, since the loop below pairs the two
    // by index.
    const bool offered[] = {!config || config->VibroToggle(), !config || config->SoundToggle(),
                            !config || config->RestartToggle(), !config || config->QuitToggle(),
                            DeveloperManager::IsShown()};
    for (size_t i = 0; i < _allButtons.size(); ++i) {
        if (offered[i] && _allButtons[i])
            _activeButtons.push_back(_allButtons[i]);
    }
    // Runs over all buttons, not just the active ones, so a button that is not offered is hidden
    // too and stays so: SettingsToggle only touches _activeButtons.
    for (const Ref<Transform>& button : _allButtons) {
        if (button)
            button->GetGameObject().SetActive(false);
    }
    _isSettingsShown = false;
}

void SettingsDialog::SetIcons() {
    auto show = [](const Ref<Button>& button, const std::shared_ptr<Sprite>& sprite) {
        if (!button)
            return;
        if (Image* icon = button->GetComponent<Image>())
            icon->SetSprite(sprite);
    };
    show(_vibroBtn, _isVibro ? _vibroOn : _vibroOff);
    show(_soundBtn, _isSound ? _soundOn : _soundOff);
}

void SettingsDialog::SavePrefs() {
    Prefs::SetInt(VIBRO_PREFS, _isVibro ? 1 : 0);
    Prefs::SetInt(SOUND_PREFS, _isSound ? 1 : 0);
    // A stored switch takes effect at once, for every sound and every rumble.
    Audio::SetMuted(!_isSound);
    Vibration::SetEnabled(_isVibro);
}

void SettingsDialog::SettingsToggle() {
    if (_isSettingsAnimPlaying)
        return;
    // Taken before any tween starts and released by the tweens' OnComplete, so a second click
    // cannot reverse the fan halfway.
    _isSettingsAnimPlaying = true;
    _isSettingsShown = !_isSettingsShown;
    for (size_t i = 0; i < _activeButtons.size(); ++i) {
        Transform* button = _activeButtons[i].Get();
        if (!button)
            continue;
        Transform* first = _activeButtons[0].Get();
        if (_isSettingsShown) {
            // Each button starts from the local origin, and is placed there before it becomes
            // visible.
            button->SetLocalPosition(Math::ZERO);
            button->GetGameObject().SetActive(true);
            Vector3 origin = first ? first->LocalPosition() : Math::ZERO;
            // The column grows downwards by one step per index. With the default spacing of 170
            // and an origin at zero, the first three buttons end at y = -170, -340 and -510.
            Vector3 to{origin.x, origin.y - _spaceBtwButtonsOnY * static_cast<float>(i + 1), 0};
            Tweens::LocalMove(*button, to, _animationTime).OnComplete([this] {
                _isSettingsAnimPlaying = false;
            });
            if (_settingsBtn)
                Tweens::LocalRotate(_settingsBtn->GetTransform(), Math::Euler(0, 0, 180), _animationTime);
        } else {
            float x0 = first ? first->LocalPosition().x : 0;
            // Folding takes half the opening time, and the buttons vanish before the slide ends:
            // with the default 0.3 s they are hidden after 0.1 s of a 0.15 s slide.
            StartRoutine(TurnOffObject(&button->GetGameObject(), _animationTime / 3));
            Tweens::LocalMove(*button, {x0, 0, 0}, _animationTime * 0.5f).OnComplete([this] {
                _isSettingsAnimPlaying = false;
            });
            if (_settingsBtn) {
                Tweens::LocalRotate(_settingsBtn->GetTransform(), Math::IDENTITY, _animationTime * 0.5f);
            }
        }
    }
}

Routine SettingsDialog::TurnOffObject(Ref<GameObject> object, float time) {
    co_await Wait(time);
    // Tested after the wait, because what matters is whether the object is there when the time is
    // up.
    if (object)
        object->SetActive(false);
}

void SettingsDialog::VibroToggle() {
    if (_isSettingsAnimPlaying)
        return;
    // The flip comes first because SetIcons and SavePrefs both read the new value.
    _isVibro = !_isVibro;
    SetIcons();
    SavePrefs();
}

void SettingsDialog::SoundToggle() {
    if (_isSettingsAnimPlaying)
        return;
    _isSound = !_isSound;
    SetIcons();
    SavePrefs();
}

void SettingsDialog::Restart() {
    if (_isSettingsAnimPlaying)
        return;
    DialogButtons::ReloadScene();
}

void SettingsDialog::Quit() {
    // On a phone the quit button does nothing; on the desktop it closes the window, once the player
    // says so: a tap meant to close the fan must not end the game.
    if (_isSettingsAnimPlaying)
        return;
    if (!_quitConfirm) {
        Application::Quit();
        return;
    }
    ShowQuitConfirm(true);
}

void SettingsDialog::ShowQuitConfirm(bool shown) {
    if (_quitConfirm)
        _quitConfirm->SetActive(shown);
}

void SettingsDialog::CloseSettings() {
    // The question is hidden even when the fan is already folded, as the two are shown
    // independently.
    ShowQuitConfirm(false);
    if (_isSettingsShown)
        SettingsToggle();
}

void SettingsDialog::ActivePanelToggle(bool isShown) {
    if (_settingsDialog)
        _settingsDialog->SetActive(isShown);
}
