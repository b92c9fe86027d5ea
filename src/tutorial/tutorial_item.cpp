#include "tutorial/tutorial_item.h"

LK_REGISTER_COMPONENT(TutorialItem, "TutorialItem")
void TutorialItem::Reflect(Reflector<TutorialItem>& r) {
    r.Field("_grabCanvas", &TutorialItem::_grabCanvas);
}

void TutorialItem::Start() {
    _cameraMain = Camera::Main();
}

void TutorialItem::Update() {
    GameObject* hint = _grabCanvas.Get();
    if (!hint || !hint->ActiveSelf())
        return;
    if (!_cameraMain)
        _cameraMain = Camera::Main();
    // A world canvas shows its front along its forward axis, so the hint looks at the camera.
    if (Camera* camera = _cameraMain.Get())
        hint->GetTransform().LookAt(camera->GetTransform().Position());
}

void TutorialItem::SetGrabCanvasActiveness(bool mode) {
    if (GameObject* hint = _grabCanvas.Get())
        hint->SetActive(mode);
}

bool TutorialItem::IsGrabCanvasShown() const {
    const GameObject* hint = _grabCanvas.Get();
    return hint && hint->ActiveSelf();
}
