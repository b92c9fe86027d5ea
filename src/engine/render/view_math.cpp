/*
 * Builds view and projection matrices with GLM for a view space whose depth grows ahead of the
 * viewer.
 */
#include "engine/render/view_math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace ViewMath {
Matrix4 View(const Vector3& position, const Quaternion& rotation) {
    glm::mat3 basis = glm::mat3_cast(glm::normalize(rotation));
    // A rotation's transpose is its inverse; this holds only because the quaternion is normalized
    // first.
    glm::mat3 toView = glm::transpose(basis);
    Matrix4 view(toView);
    // An unturned viewer at z = -10 gets a translation of +10, so the world's origin lies 10
    // ahead.
    view[3] = Vector4(-(toView * position), 1.0f);
    return view;
}

Matrix4 Perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
    return glm::perspectiveLH_NO(glm::radians(fovDegrees), aspect, nearClip, farClip);
}

Matrix4 Orthographic(float halfWidth, float halfHeight, float nearClip, float farClip) {
    return glm::orthoLH_NO(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClip, farClip);
}
}  // namespace ViewMath
