#pragma once
/// The bear's landing splash: every item and living bot of the level is thrown away from the bear,
/// and the level is won a few seconds later unless it was lost or won meanwhile.

#include <vector>

#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace Items {
class ItemPhysics;
}

namespace BotSystem {

class BotInteractionController;

class SplashGenerator : public Component {
    LK_COMPONENT(SplashGenerator)
public:
    /// Radius of the sphere that finds the targets: the whole level.
    static constexpr float SPLASH_RADIUS = 1000;
    /// Room kept for the splash's lists of colliders, items and bots.
    static constexpr size_t RESERVED_TARGETS = 256;

    void Awake() override;

    /// Throws the items and living bots away and starts the delayed win.
    void MakeSplash();

private:
    Routine DelayFinish();

    LayerMask _interactionMasks;
    Ref<ParticleEffect> _splashParticleSystem;
    float _splashItemsForce = 500;
    float _splashBotsForce = 300;
    float _splashOffsetY = 5;
    float _delayFinishTime = 3;
    std::vector<Collider*> _colliders;
    std::vector<Items::ItemPhysics*> _items;
    std::vector<BotInteractionController*> _bots;
};

}  // namespace BotSystem
