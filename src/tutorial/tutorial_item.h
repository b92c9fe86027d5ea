#pragma once
/// Marks the tutorial's item: keeps its grab hint turned towards the camera, and remembers whether
/// the item has knocked a bot off (until then a miss brings the item back to its spawn point).

#include "platform/rendering.h"
#include "platform/scene.h"

class TutorialItem : public Component {
    LK_COMPONENT(TutorialItem)
public:
    void Start() override;
    void Update() override;

    /// Shows or hides the grab hint, when the item has one.
    void SetGrabCanvasActiveness(bool mode);
    bool IsGrabCanvasShown() const;

    /// Set by the item when it knocks a bot off.
    bool IsHittedBot = false;

private:
    Ref<GameObject> _grabCanvas;
    Ref<Camera> _cameraMain;
};
