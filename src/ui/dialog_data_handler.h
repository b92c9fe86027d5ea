#pragma once
/// The dialogs' configuration: copies every dialog of the screen from its template on load, and
/// holds which variant of the win and lose dialogs to show and which settings buttons to offer.

#include <vector>

#include "platform/scene.h"

/// With adverts: watch-ad first, decline later. Without: continue or retry at once.
enum class GameType : int { WithAds = 0, NoAds = 1 };

class DialogDataHandler : public Component {
    LK_COMPONENT(DialogDataHandler)
public:
    static Ref<DialogDataHandler> INSTANCE;

    void Awake() override;

    GameType GetGameType() const { return _gameType; }
    bool SoundToggle() const { return _soundToggle; }
    bool VibroToggle() const { return _vibroToggle; }
    bool RestartToggle() const { return _restartToggle; }
    bool QuitToggle() const { return _quitToggle; }
    float DelayTimeToShowDecline() const { return _delayTimeToShowDecline; }

private:
    GameType _gameType = GameType::WithAds;
    bool _soundToggle = false;
    bool _vibroToggle = false;
    bool _restartToggle = false;
    bool _quitToggle = false;
    float _delayTimeToShowDecline = 0;
    std::vector<Ref<GameObject>> _dialogTemplates;
};
