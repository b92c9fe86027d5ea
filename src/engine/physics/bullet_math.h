/*
 * Copies component by component, with no change of unit or axis; the transform overload is built
 * from the vector and quaternion ones.
 */
#pragma once
/// Conversions between the engine's GLM math types and Bullet's.

#include <btBulletDynamicsCommon.h>

#include "platform/math.h"

namespace physics_detail {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    // The engine's quaternion constructor takes w first, whereas Bullet's takes it last.
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace physics_detail
