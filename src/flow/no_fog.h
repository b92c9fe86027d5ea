#pragma once
/// Switches the scene's fog off while the camera on this object renders (a UI or overlay camera).

#include "platform/scene.h"

class NoFog : public Component {
    LK_COMPONENT(NoFog)
public:
    void Start() override;
    void OnPreRender(Camera& camera) override;
    void OnPostRender(Camera& camera) override;

    bool doWeHaveFogInScene = false;
};
