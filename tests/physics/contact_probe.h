#pragma once
/// A component that records the contact hooks its object receives, and can react to them the way
/// game code does (deactivating or destroying objects in the middle of a dispatch).

#include <string>
#include <vector>

#include "platform/physics.h"

class ContactProbe : public Component {
    LK_COMPONENT(ContactProbe)
public:
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    /// "CollisionEnter:Floor", "TriggerEnter:Zone", ... in order of arrival.
    std::vector<std::string> log;
    std::vector<Collision> collisions;
    int Count(const std::string& entry) const;
    /// The log without stays, to compare sequences.
    std::vector<std::string> WithoutStays() const;

    // Reactions on the first trigger enter.
    Ref<GameObject> deactivateOnEnter;
    Ref<GameObject> destroyOnEnter;
    Ref<Collider> disableOnEnter;

private:
    void Record(const char* hook, const Collider& other);
};

/// Sets its body's velocity in every physics step, as a character controller does.
class VelocityDriver : public Component {
    LK_COMPONENT(VelocityDriver)
public:
    void FixedUpdate() override;
    Vector3 velocity{0, 0, 0};
    int steps = 0;
};
