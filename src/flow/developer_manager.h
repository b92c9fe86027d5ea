#pragma once
/// A developer's shortcut: a button that wakes the bear at once, whatever its charge.

#include "platform/scene.h"
#include "platform/ui.h"

class DeveloperManager : public Component {
    LK_COMPONENT(DeveloperManager)
public:
    static Ref<DeveloperManager> INSTANCE;

    void Awake() override;

    /// Whether the game runs for a tester (`--dev`): only then does the settings fan offer the button.
    static bool IsShown() { return SHOWN; }
    static void SetShown(bool shown) { SHOWN = shown; }

private:
    static inline bool SHOWN = false;
    Ref<Button> _finishBtn;
};
