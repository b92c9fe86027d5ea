#pragma once
/// Small helpers the dialogs share for their buttons.

#include "platform/scene.h"
#include "platform/ui.h"

namespace DialogButtons {
inline void Show(const Ref<Button>& button, bool shown) {
    if (button)
        button->GetGameObject().SetActive(shown);
}
/// Distance between two elements' positions on x and y only (screen pixels).
inline float DistanceOnScreen(const Ref<Button>& a, const Ref<Button>& b) {
    if (!a || !b)
        return 0;
    Vector3 pa = a->GetTransform().Position(), pb = b->GetTransform().Position();
    return glm::length(Vector2(pa.x - pb.x, pa.y - pb.y));
}
/// Reloads the scene that is playing.
inline void ReloadScene() {
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}
}  // namespace DialogButtons
