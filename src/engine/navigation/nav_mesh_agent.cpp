/*
 * Connects agent components and the NavMesh functions to the active NavigationModule, which does
 * the path and movement work. Enabling an agent adds it to the module and disabling removes it.
 * The setters only store a value and raise _paramsChanged. Without a module, commands do nothing
 * and queries return false or zero.
 */
#include "engine/navigation/navigation_module.h"
#include "platform/navigation.h"

LK_REGISTER_COMPONENT(NavMeshAgent, "NavMeshAgent")

void NavMeshAgent::Reflect(Reflector<NavMeshAgent>& r) {
    r.Field("_speed", &NavMeshAgent::_speed);
    r.Field("_angularSpeed", &NavMeshAgent::_angularSpeed);
    r.Field("_acceleration", &NavMeshAgent::_acceleration);
    r.Field("_stoppingDistance", &NavMeshAgent::_stoppingDistance);
    r.Field("_radius", &NavMeshAgent::_radius);
    r.Field("_height", &NavMeshAgent::_height);
    r.Field("_baseOffset", &NavMeshAgent::_baseOffset);
}

NavMeshAgent::NavMeshAgent() = default;
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::SetSpeed(float speed) {
    _speed = speed;
    _paramsChanged = true;
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    _acceleration = acceleration;
    _paramsChanged = true;
}

void NavMeshAgent::SetRadius(float radius) {
    _radius = radius;
    _paramsChanged = true;
}

void NavMeshAgent::SetHeight(float height) {
    _height = height;
    _paramsChanged = true;
}

// A disabled agent is refused before the module is asked, because OnDisable has removed it there.
bool NavMeshAgent::SetDestination(const Vector3& target) {
    NavigationModule* module = NavigationModule::Active();
    return module && IsActiveAndEnabled() && module->RequestDestination(*this, target);
}

// Without a path this is the agent's own position, so the distance to it is zero.
Vector3 NavMeshAgent::Destination() const {
    return _hasPath ? _destination : GetTransform().Position();
}

void NavMeshAgent::ResetPath() {
    if (NavigationModule* module = NavigationModule::Active())
        module->Stop(*this);
}

// Zero is also the answer without a module, so it does not prove arrival by itself.
float NavMeshAgent::RemainingDistance() const {
    NavigationModule* module = NavigationModule::Active();
    return module ? module->RemainingDistance(*this) : 0;
}

Vector3 NavMeshAgent::Velocity() const {
    NavigationModule* module = NavigationModule::Active();
    return module ? module->Velocity(*this) : Math::ZERO;
}

bool NavMeshAgent::Warp(const Vector3& position) {
    NavigationModule* module = NavigationModule::Active();
    return module && module->Warp(*this, position);
}

void NavMeshAgent::OnEnable() {
    if (NavigationModule* module = NavigationModule::Active())
        module->Add(*this);
}

void NavMeshAgent::OnDisable() {
    if (NavigationModule* module = NavigationModule::Active())
        module->Remove(*this);
}

namespace NavMesh {

bool IsBuilt() {
    NavigationModule* module = NavigationModule::Active();
    return module && module->IsBuilt();
}

void MarkDirty() {
    if (NavigationModule* module = NavigationModule::Active())
        module->MarkDirty();
}

// On false, onMesh may already have been overwritten; use it only on true.
bool SamplePosition(const Vector3& position, Vector3& onMesh, float maxDistance) {
    NavigationModule* module = NavigationModule::Active();
    if (!module ||
        !module->SamplePosition(position, onMesh, Vector3{maxDistance, maxDistance, maxDistance})) {
        return false;
    }
    // The module takes a reach per axis, which lets corners through: with maxDistance 1, a point
    // off by (0.9, 0.9, 0) is about 1.27 away and is refused here.
    return Math::Distance(position, onMesh) <= maxDistance;
}

}  // namespace NavMesh
