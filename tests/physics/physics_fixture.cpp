#include "physics_fixture.h"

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

ContactProbe* PhysicsTest::Probe(GameObject* object) {
    if (auto* probe = object->GetComponent<ContactProbe>())
        return probe;
    return object->AddComponent<ContactProbe>();
}
