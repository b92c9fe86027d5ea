#pragma once
/// The bear's charge at a glance: the count of batteries handed over against the batteries a full
/// charge takes ("2/5") beside the fill bar, and a glow round the bar while the character stands
/// close enough to hand one over.

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace BotSystem {
class BearHealthController;
}

class ChargeReadout : public Component {
    LK_COMPONENT(ChargeReadout)
public:
    void Awake() override;
    void Update() override;

    /// Batteries handed over so far (a full charge counts as all of them).
    int Delivered() const { return _delivered; }
    bool IsHighlighted() const { return _highlighted; }

private:
    bool CharacterInReach() const;

    Ref<Text> _countText;
    Ref<GameObject> _highlight;
    Ref<BotSystem::BearHealthController> _bear;
    Ref<SphereCollider> _handOverVolume;  // the bear's trigger the character hands over in
    float _characterRadius = 0.35f;
    int _delivered = -1;
    int _needed = -1;
    bool _highlighted = false;
};
