#pragma once
/// A developer's shortcut: a button that wakes the bear at once, whatever its charge.

#include "platform/scene.h"
#include "platform/ui.h"

class DeveloperManager : public Component {
    LK_COMPONENT(DeveloperManager)
public:
    static Ref<DeveloperManager> INSTANCE;

    void Awake() override;

private:
    Ref<Button> _finishBtn;
};
