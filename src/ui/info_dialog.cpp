/*
 * Keeps the coins and the level in two members that Awake loads from the settings store. Each
 * later change goes through UpdateUI, which redraws the texts and writes both values back.
 */
#include "ui/info_dialog.h"

#include "flow/counters.h"
#include "platform/prefs.h"

Ref<InfoDialog> InfoDialog::INSTANCE;

LK_REGISTER_COMPONENT(InfoDialog, "InfoDialog")
void InfoDialog::Reflect(Reflector<InfoDialog>& r) {
    r.Field("_coinsAmountText", &InfoDialog::_coinsAmountText);
    r.Field("_currentLevelText", &InfoDialog::_currentLevelText);
    r.Field("_infoPanel", &InfoDialog::_infoPanel);
    r.Field("_startMoney", &InfoDialog::_startMoney);
    r.Field("_startLevel", &InfoDialog::_startLevel);
}

void InfoDialog::Awake() {
    INSTANCE = this;
    // The key's presence decides, not its value: a stored balance of 0 stays 0, and only a missing
    // key gives _startMoney.
    _coinsAmount = Prefs::HasKey(COINS_PREFS) ? Prefs::GetInt(COINS_PREFS) : _startMoney;
    _currentLevel = Prefs::HasKey(CURRENT_LEVEL_PREFS) ? Prefs::GetInt(CURRENT_LEVEL_PREFS) : _startLevel;
    // Writes the starting values too, so both keys exist after the first load.
    SavePrefs();
    UpdateUI();
}

void InfoDialog::Start() {
    UpdateUI();
}

void InfoDialog::ActivePanelToggle(bool isShown) {
    if (_infoPanel)
        _infoPanel->SetActive(isShown);
}

void InfoDialog::UpdateUI() {
    if (_coinsAmountText)
        _coinsAmountText->SetText(std::to_string(_coinsAmount));
    if (_currentLevelText)
        _currentLevelText->SetText(LEVEL_BLOCK_BASE_TXT + std::to_string(_currentLevel));
    // Saving doesn't depend on the text elements, so the values are kept even when neither is set.
    SavePrefs();
}

void InfoDialog::SavePrefs() {
    Prefs::SetInt(COINS_PREFS, _coinsAmount);
    Prefs::SetInt(CURRENT_LEVEL_PREFS, _currentLevel);
}

void InfoDialog::AddLevel() {
    _currentLevel = Counters::Add(_currentLevel, 1);
    UpdateUI();
}

void InfoDialog::AddCoins(int amount) {
    _coinsAmount = Counters::Add(_coinsAmount, amount);
    UpdateUI();
}
