#pragma once
/// Exploding end of an item: when its hits are used up it plays its explosion where it is and
/// throws the bots near it that climb on the same side of the platform as the bot nearest to it.

#include <vector>

#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}

namespace Items {

class ExplodeItem : public Component {
    LK_COMPONENT(ExplodeItem)
public:
    void Awake() override;

    void MakeExplode();

    float ExplosionForce() const { return _explosionForce; }

private:
    static constexpr size_t RESERVED_TARGETS = 64;

    Ref<ParticleEffect> _explode;
    LayerMask _interactionMasks;
    float _explosionForce = 300;
    float _radius = 10;
    std::vector<Ref<GameObject>> _childs;
    std::vector<Collider*> _found;
    std::vector<BotSystem::BotInteractionController*> _bots;
};

}  // namespace Items
