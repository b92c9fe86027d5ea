#pragma once
/// Part bodies of a composite item (a stack of crates): inert while the item lies, is carried and
/// slides, and separately simulated pieces once the kicked item falls.

#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace Items {

class ItemWithChilds : public Component {
    LK_COMPONENT(ItemWithChilds)
public:
    void Awake() override;
    void Start() override;

    /// Parts back at their recorded places, inert.
    void ResetChilds();
    /// Parts come apart; once per reset.
    void ActivateChilds();
    /// Every part's scene object is deactivated.
    void DisableChilds();

    bool IsChildsActivated() const { return _isChildsActivated; }
    const std::vector<Ref<Rigidbody>>& ChildsRbs() const { return _childsRbs; }
    const std::vector<Ref<Collider>>& ChildsColliders() const { return _childsColliders; }
    const std::vector<Vector3>& ChildsPositions() const { return _childsPositions; }

private:
    void DeactivateChilds();

    std::vector<Ref<Rigidbody>> _childsRbs;
    std::vector<Vector3> _childsPositions;
    /// The parts' local rotations, recorded with the positions: a fall tumbles the parts.
    std::vector<Quaternion> _childsRotations;
    std::vector<Ref<Collider>> _childsColliders;
    bool _isChildsActivated = false;
};

}  // namespace Items
