#pragma once
/// The always-visible panel with the coin balance and a level number, both kept in the settings
/// store. The win and lose dialogs hide it.

#include "platform/scene.h"
#include "platform/ui.h"

class InfoDialog : public Component {
    LK_COMPONENT(InfoDialog)
public:
    static Ref<InfoDialog> INSTANCE;
    static constexpr const char* COINS_PREFS = "CoinsAmount";
    static constexpr const char* CURRENT_LEVEL_PREFS = "CurrentLevel";
    static constexpr const char* LEVEL_BLOCK_BASE_TXT = "Level ";

    void Awake() override;
    void Start() override;

    void ActivePanelToggle(bool isShown);
    void AddLevel();
    void AddCoins(int amount);

private:
    void UpdateUI();
    void SavePrefs();

    Ref<Text> _coinsAmountText;
    Ref<Text> _currentLevelText;
    Ref<GameObject> _infoPanel;
    int _coinsAmount = 0;
    int _currentLevel = 0;
    int _startMoney = 100;
    int _startLevel = 1;
};
