#pragma once
/// The floating hit-point bar: a red fill that drops at once, a white fill that trails it, fades in
/// and out, and a face that turns to the camera every frame.

#include "flow/camera_facing.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"

class HPBar : public Component {
    LK_COMPONENT(HPBar)
public:
    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowHPBar();
    void HideHPBar();
    void ForceHideHPBar();
    /// Both fills full, then fades out.
    void ResetHp();
    /// Lowers the red fill by `change` at once (raises it for a negative change); the white fill follows.
    void ChangeBarFill(float change);

    static constexpr float FADE_TIME = 0.2f;

private:
    void Fade(float alpha, float duration);

    Ref<CanvasGroup> _canvasGroup;
    Ref<Image> _redImage;
    Ref<Image> _whiteImage;
    float _hpChangeTime = 0.3f;
    Ref<Camera> _mainCamera;
    CameraFacing _facing;
    Tween _canvasGroupTween;
    Tween _whiteImageTween;
};
