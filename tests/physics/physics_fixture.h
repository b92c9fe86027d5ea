#pragma once
/// The real engine with its Bullet world, one physics step per frame, and builders for the small
/// scenes the physics tests use.

#include "contact_probe.h"
#include "engine_fixture.h"
#include "platform/physics.h"

class PhysicsTest : public EngineFixture {
protected:
    PhysicsTest() { config.virtualFrameTime = 0.02f; }  // one fixed step per frame

    /// A static box; with `top` the box's upper face is at that height (its centre 0.5 below).
    GameObject* StaticBox(const std::string& name, const Vector3& position, const Vector3& size = {1, 1, 1});
    /// A wide static floor whose top face is at y = `top`.
    GameObject* Floor(float top = 0);
    /// A dynamic body with a box collider.
    GameObject* BodyBox(const std::string& name, const Vector3& position, const Vector3& size = {1, 1, 1},
                        float mass = 1);
    /// A static trigger box.
    GameObject* TriggerBox(const std::string& name, const Vector3& position, const Vector3& size = {1, 1, 1});
    /// Member `i` of a mixed crowd for the query tests, spread over a square `spread` wide: in turn a
    /// static box turned about the vertical, a trigger box, a ball, a pill, and two bodies (a box with
    /// a ball and a pill below it, on layers 4 and 5, the pill of every other one a trigger); each on
    /// layer 3, 4 or 5. The bodies float; one in four is kinematic.
    GameObject* CrowdMember(int i, float spread);
    static ContactProbe* Probe(GameObject* object);
    static Rigidbody* Body(GameObject* object) { return object->GetComponent<Rigidbody>(); }
    /// Runs physics steps (frames of one step each).
    void Steps(int count) { RunFrames(count); }
};
