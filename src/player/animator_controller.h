#pragma once
/// Drives the character's animation controller from its state: the run blend from the current
/// speed, the push poses while an item is held, and the kick.

#include <memory>

#include "platform/animation.h"
#include "platform/scene.h"

namespace Player {

class PlayerMovement;

class AnimatorController : public Component {
    LK_COMPONENT(AnimatorController)
public:
    void Awake() override;
    void Update() override;

    /// Plays the push forward or backward at `pushSpeed` (0 holds the pose).
    void PlayPushing(bool isFrontPush, float pushSpeed);
    void StopPushing();
    void PlayHit();
    /// How many clips are playing on the base layer (1, or 2 during a cross-fade), not a length.
    float GetCurrentClipLenght() const;

private:
    Ref<Animator> _animator;
    Ref<PlayerMovement> _playerMovement;
    float _maxMoveSpeed = 0;
    float _speedAnimModifier = 1.5f;
};

}  // namespace Player
