/*
 * Turns the physics hooks an object receives into text entries, kept in order of arrival, which
 * can then be counted or filtered. The first trigger enter can also change other objects while the
 * hook is still running. A second component overwrites its body's velocity on every fixed update.
 */
#include "contact_probe.h"

#include <algorithm>

LK_REGISTER_COMPONENT(ContactProbe, "ContactProbe")
void ContactProbe::Reflect(Reflector<ContactProbe>&) {}

void ContactProbe::Record(const char* hook, const Collider& other) {
    log.push_back(std::string(hook) + ":" + other.GetGameObject().Name());
}

void ContactProbe::OnCollisionEnter(const Collision& collision) {
    Record("CollisionEnter", *collision.collider);
    collisions.push_back(collision);
}

void ContactProbe::OnTriggerEnter(Collider& other) {
    Record("TriggerEnter", other);
    // Each reference is cleared before it is acted on, so the reaction happens once, even if the
    // call leads back into this hook.
    if (GameObject* target = deactivateOnEnter.Get()) {
        deactivateOnEnter = nullptr;
        target->SetActive(false);
    }
    if (GameObject* target = destroyOnEnter.Get()) {
        destroyOnEnter = nullptr;
        Destroy(target);
    }
    if (Collider* target = disableOnEnter.Get()) {
        disableOnEnter = nullptr;
        target->SetEnabled(false);
    }
}

void ContactProbe::OnTriggerStay(Collider& other) {
    Record("TriggerStay", other);
}
void ContactProbe::OnTriggerExit(Collider& other) {
    Record("TriggerExit", other);
}

// Matches whole entries: "TriggerEnter" alone does not count "TriggerEnter:Zone".
int ContactProbe::Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

std::vector<std::string> ContactProbe::WithoutStays() const {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
        // Searching back from position 0 tests the prefix only, so "TriggerEnter:TriggerStay" is
        // kept.
        if (entry.rfind("TriggerStay", 0) != 0)
            out.push_back(entry);
    }
    return out;
}

LK_REGISTER_COMPONENT(VelocityDriver, "VelocityDriver")
void VelocityDriver::Reflect(Reflector<VelocityDriver>&) {}

void VelocityDriver::FixedUpdate() {
    // Counts the step even when there is no Rigidbody to drive.
    ++steps;
    if (Rigidbody* rb = GetComponent<Rigidbody>())
        rb->SetVelocity(velocity);
}
