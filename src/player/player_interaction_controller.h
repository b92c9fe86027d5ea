#pragma once
/// Connects the character with the rest of the game: shows its hit-point bar when hurt, runs its
/// death once, hands batteries to the sleeping bear one per interval, and forwards its strike.

#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

class HealthSystem;

namespace Characters::Player {
class Inventory;
}

class PlayerInteractionController : public Component {
    LK_COMPONENT(PlayerInteractionController)
public:
    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerStay(Collider& other) override;

    /// The character has died; set once by the death and never cleared in the scene.
    bool IsDead() const { return _isDead; }
    /// The character's hit points, which the bots damage.
    ::HealthSystem* HealthSystem() const;
    /// The strike of the attack animation (an animation event).
    void Attack();
    /// A battery may be handed over now (false during the pause after one).
    bool IsCanInteract() const { return _isCanInteract; }

    /// Whether the run has found the fences that bound the play area (a level may have none).
    bool HasPlayArea() const { return _hasPlayArea; }

private:
    void OnGetDamage();
    void OnDeath();
    Routine InteractionDelay();
    /// The play area: the box around every fence that holds the character, in world space.
    void FindPlayArea();
    /// Beyond the fences' box sideways (a fence gap leads there too), or sunk below their foot, a
    /// metre under the floor: fallen off the level.
    bool IsOutsidePlayArea(const Vector3& position) const;

    bool _isDead = false;
    Ref<::HealthSystem> _healthSystem;
    float _secondsBtwInteractions = 1;
    Ref<Characters::Player::Inventory> _inventory;
    Ref<Animator> _animator;
    bool _isCanInteract = true;
    bool _isPlayAreaSearched = false;
    bool _hasPlayArea = false;
    Vector3 _playAreaMin{0, 0, 0};
    Vector3 _playAreaMax{0, 0, 0};
    std::vector<Collider*> _fences;
};
