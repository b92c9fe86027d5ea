/*
 * Builds the small scenes of the physics tests from real components. A box without a Rigidbody is
 * static; the floor and the trigger box start as such a box, and a body box gets a Rigidbody as
 * well. No builder runs a step, so a test can still change layers, gravity or triggers before the
 * first one. The crowd is computed from the index alone, without random numbers, so a failing
 * member can be built again.
 */
#include "physics_fixture.h"

#include <cmath>

GameObject* PhysicsTest::StaticBox(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject* object = NewObject(name);
    object->GetTransform().SetPosition(position);
    object->AddComponent<BoxCollider>()->SetSize(size);
    return object;
}

GameObject* PhysicsTest::Floor(float top) {
    return StaticBox("Floor", {0, top - 0.5f, 0}, {40, 1, 40});
}

GameObject* PhysicsTest::BodyBox(const std::string& name, const Vector3& position, const Vector3& size,
                                 float mass) {
    GameObject* object = NewObject(name);
    object->GetTransform().SetPosition(position);
    object->AddComponent<BoxCollider>()->SetSize(size);
    object->AddComponent<Rigidbody>()->SetMass(mass);
    return object;
}

GameObject* PhysicsTest::TriggerBox(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject* object = StaticBox(name, position, size);
    object->GetComponent<BoxCollider>()->SetIsTrigger(true);
    return object;
}

GameObject* PhysicsTest::CrowdMember(int i, float spread) {
    // The remainder scatters members over the square, centred on the origin. With `spread` 40,
    // member 10 gets x = 73 mod 40 - 20 = 13 and z = 119 mod 40 - 20 = 19.
    float x = std::fmod(static_cast<float>(i) * 7.3f, spread) - spread / 2;
    float z = std::fmod(static_cast<float>(i) * 11.9f, spread) - spread / 2;
    Vector3 at{x, 0.5f + static_cast<float>(i % 5), z};
    GameObject* object = nullptr;
    switch (i % 6) {
        case 0:
            object = StaticBox("Wall", at, {0.6f + 0.1f * static_cast<float>(i % 7), 0.8f, 1});
            object->GetTransform().SetRotation(Math::Euler(0, 17.0f * static_cast<float>(i), 0));
            break;
        case 1:
            object = TriggerBox("Zone", at, {1.5f, 1, 1.5f});
            break;
        case 2:
            object = NewObject("Ball");
            object->GetTransform().SetPosition(at);
            object->AddComponent<SphereCollider>()->SetRadius(0.4f + 0.1f * static_cast<float>(i % 4));
            break;
        case 3:
            object = NewObject("Pill");
            object->GetTransform().SetPosition(at);
            object->AddComponent<CapsuleCollider>()->SetDirection(i % 3);
            break;
        default: {
            object = BodyBox("Crate", at, {0.8f, 0.8f, 0.8f});
            Body(object)->SetUseGravity(false);
            // Bodies are the members with i mod 12 of 4, 5, 10 or 11, and only the first of these
            // is kinematic.
            Body(object)->SetIsKinematic(i % 12 == 4);
            GameObject* ball = NewObject("CrateBall", &object->GetTransform());
            ball->GetTransform().SetLocalPosition({0.6f, 0, 0});
            ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
            ball->SetLayer(4);
            GameObject* pill = NewObject("CratePill", &object->GetTransform());
            pill->GetTransform().SetLocalPosition({0, 0, 0.7f});
            pill->AddComponent<CapsuleCollider>()->SetIsTrigger(i % 4 == 0);
            pill->SetLayer(5);
        }
    }
    // Since 6 is a multiple of 3, each kind keeps its layer: walls and pills 3, zones 4, balls 5,
    // bodies 4 or 5.
    object->SetLayer(3 + i % 3);
    return object;
}

ContactProbe* PhysicsTest::Probe(GameObject* object) {
    // Asking twice returns the same probe, so an object keeps one log.
    if (auto* probe = object->GetComponent<ContactProbe>())
        return probe;
    return object->AddComponent<ContactProbe>();
}
