#pragma once
/// Breakable objects: a body that is cut into fragment pieces ahead of time and flies apart into
/// them when it shatters.
///
///     _fractureBody->Prepare();                   // on creation: pieces made, kept inactive
///     _fractureBody->Shatter();                   // the pieces take over, pushed outward
///     for (const Ref<GameObject>& piece : _fractureBody->Fragments()) piece->SetActive(false);

#include <cstdint>
#include <vector>

#include "platform/scene.h"

class Collider;
class Rigidbody;

/// Cuts its object's mesh (the MeshRenderer on the same object) into convex pieces, each a scene
/// object of its own with the same material, a box collider and a body sharing the mass. The
/// pieces wait inactive until Shatter; then the object's own renderer and colliders switch off and
/// each piece appears where its part of the object is, with the object's velocity plus a push
/// away from its centre. The object keeps a Rigidbody and a collider of its own (added on creation
/// when missing: a box around the mesh) for the game to hold it still until it breaks.
/// Configured: _fragmentCount (8, from 1 to MAX_FRAGMENTS; a count outside is logged and brought
/// inside), _pushSpeed (1.5 units/s), _seed (1: the same seed cuts the same pieces).
class BreakableBody final : public Component {
    LK_COMPONENT(BreakableBody)
public:
    static constexpr int MAX_FRAGMENTS = 64;
    /// Makes the fragments now if they are not made yet (Shatter does it too, if needed).
    void Prepare();
    bool IsPrepared() const { return _prepared; }
    /// Breaks the body into its fragments; a second call does nothing.
    void Shatter();
    bool IsShattered() const { return _shattered; }
    /// The fragments (inactive until the body shatters).
    const std::vector<Ref<GameObject>>& Fragments() const { return _fragments; }

    /// The object's own body and collider.
    Rigidbody* Body() const;
    Collider* GetCollider() const;

    int FragmentCount() const { return _fragmentCount; }
    void SetFragmentCount(int count) { _fragmentCount = count; }
    float PushSpeed() const { return _pushSpeed; }
    void SetPushSpeed(float speed) { _pushSpeed = speed; }

    void Awake() override;
    void OnDestroy() override;

private:
    int _fragmentCount = 8;
    float _pushSpeed = 1.5f;
    int _seed = 1;

    bool _prepared = false;
    bool _shattered = false;
    std::vector<Ref<GameObject>> _fragments;
    std::vector<Vector3> _fragmentCentres;  // in the object's local space
};
