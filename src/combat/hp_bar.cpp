/*
 * Shows lost hit points with two fills and fades the whole bar through its canvas group.
 * ChangeBarFill sets the red fill and sends the white one after it, while showing and hiding both
 * go through Fade. Each of the two animated values has one tween slot, and the old tween is killed
 * before a new value is set.
 */
#include "combat/hp_bar.h"

#include "flow/constants.h"
#include "platform/math.h"

LK_REGISTER_COMPONENT(HPBar, "HPBar")
void HPBar::Reflect(Reflector<HPBar>& r) {
    r.Field("_canvasGroup", &HPBar::_canvasGroup);
    r.Field("_redImage", &HPBar::_redImage);
    r.Field("_whiteImage", &HPBar::_whiteImage);
    r.Field("_hpChangeTime", &HPBar::_hpChangeTime);
}

void HPBar::Awake() {
    if (Image* red = _redImage.Get())
        red->SetFillAmount(1);
    if (Image* white = _whiteImage.Get())
        white->SetFillAmount(1);
    // The character's bar is hidden from the start; a bot's fades out when it is first shown.
    Transform* parent = GetTransform().Parent();
    if (parent && parent->GetGameObject().Layer() == Constants::Layers::PLAYER) {
        ForceHideHPBar();
    } else {
        HideHPBar();
    }
}

void HPBar::Start() {
    _mainCamera = Camera::Main();
}

void HPBar::Update() {
    Camera* camera = _mainCamera.Get();
    CanvasGroup* group = _canvasGroup.Get();
    if (camera && group)
        _facing.Turn(group->GetTransform(), camera->GetTransform());
}

void HPBar::Fade(float alpha, float duration) {
    // Two tweens on one alpha would pull against each other, for instance when the bar is shown
    // while it is still fading out.
    _canvasGroupTween.Kill();
    CanvasGroup* group = _canvasGroup.Get();
    if (!group)
        return;
    // No time to fade over: the alpha is set directly and no tween is left behind.
    if (duration <= 0) {
        group->SetAlpha(alpha);
        _canvasGroupTween.Clear();
        return;
    }
    _canvasGroupTween = Tweens::Fade(*group, alpha, duration);
}

void HPBar::ShowHPBar() {
    Fade(1, FADE_TIME);
}

void HPBar::HideHPBar() {
    Fade(0, FADE_TIME);
}

void HPBar::ForceHideHPBar() {
    Fade(0, 0);
}

void HPBar::ResetHp() {
    // A trail still running would drag the white fill down again after it has been set to full.
    _whiteImageTween.Kill();
    if (Image* red = _redImage.Get())
        red->SetFillAmount(1);
    if (Image* white = _whiteImage.Get())
        white->SetFillAmount(1);
    HideHPBar();
}

void HPBar::ChangeBarFill(float change) {
    Image* red = _redImage.Get();
    if (!red)
        return;
    // Counted from the red fill, since the white one may still be on its way down: red at 0.75
    // with a change of 0.5 goes to 0.25, and the same change again stops at 0.
    float fill = Math::Clamp01(red->FillAmount() - change);
    red->SetFillAmount(fill);
    _whiteImageTween.Kill();
    if (Image* white = _whiteImage.Get())
        _whiteImageTween = Tweens::FillAmount(*white, fill, _hpChangeTime).SetEase(Ease::OutCubic);
}
