#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene.h"

namespace {
uint64_t g_transformVersion = 0;

// Four floats worked on at once (SSE on x86, NEON on ARM). Every lane is the same IEEE operation,
// in the same order, as glm's scalar code, so a world matrix comes out bit for bit as glm's
// products make it.
typedef float Lanes __attribute__((vector_size(16)));

struct Columns {
    Lanes c[4];
};

const Lanes E0{1, 0, 0, 0};
const Lanes E1{0, 1, 0, 0};
const Lanes E2{0, 0, 1, 0};
const Lanes E3{0, 0, 0, 1};

// Column `b` of a product a * b, added up as glm's operator* does: ((a0 b0 + a1 b1) + a2 b2) + a3 b3.
[[gnu::always_inline]] inline Lanes Product(const Columns& a, const Lanes& b) {
    return ((a.c[0] * b[0] + a.c[1] * b[1]) + a.c[2] * b[2]) + a.c[3] * b[3];
}

[[gnu::always_inline]] inline Columns Product(const Columns& a, const Columns& b) {
    return {{Product(a, b.c[0]), Product(a, b.c[1]), Product(a, b.c[2]), Product(a, b.c[3])}};
}

Columns Load(const Matrix4& m) {
    Columns out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

/// glm::translate(Matrix4(1), p) * glm::mat4_cast(q) * glm::scale(Matrix4(1), s).
[[gnu::always_inline]] inline Columns LocalMatrix(const Vector3& p, const Quaternion& q, const Vector3& s) {
    Columns translation{{E0, E1, E2, ((E0 * p.x + E1 * p.y) + E2 * p.z) + E3}};
    glm::mat3 r = glm::mat3_cast(q);
    Columns rotation{{Lanes{r[0][0], r[0][1], r[0][2], 0}, Lanes{r[1][0], r[1][1], r[1][2], 0},
                      Lanes{r[2][0], r[2][1], r[2][2], 0}, E3}};
    Columns scale{{E0 * s.x, E1 * s.y, E2 * s.z, E3}};
    return Product(Product(translation, rotation), scale);
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

LK_REGISTER_COMPONENT(Transform, "Transform")
void Transform::Reflect(Reflector<Transform>&) {}

uint64_t Transform::LatestWorldVersion() {
    return g_transformVersion;
}

void Transform::Invalidate(uint8_t changes) {
    // The version moves with every write, changed or not: physics pushes what was written to, and
    // how often it pushes decides the order Bullet meets its pairs in. The cached world pose is
    // only worked out again where a write changed what it is made of: a move leaves the world
    // rotations of the transform and its subtree as they were.
    auto mark = [changes](Transform& t) {
        if (changes & WORLD_CHANGED)
            t._worldDirty = true;
        if (changes & ROTATION_CHANGED)
            t._rotationDirty = true;
        t._worldVersion = ++g_transformVersion;
    };
    mark(*this);
    // Children in order, the same marks as a call for each would make: most are leaves (a
    // bone's hit volume, a bar's images), which need no call of their own.
    for (Transform* child : _children) {
        if (child->_children.empty())
            mark(*child);
        else
            child->Invalidate(changes);
    }
}

void Transform::UpdateWorld() const {
    if (_parent && _parent->_worldDirty)
        _parent->UpdateWorld();
    Columns local;
    if (_localStale) {
        local = LocalMatrix(_localPosition, _localRotation, _localScale);
        std::memcpy(static_cast<void*>(&_localMatrix), &local, sizeof local);
        _localStale = false;
    } else {
        local = Load(_localMatrix);
    }
    Columns world = _parent ? Product(Load(_parent->_localToWorld), local) : local;
    std::memcpy(static_cast<void*>(&_localToWorld), &world, sizeof world);
    _inverseStale = true;
    if (_rotationDirty) {
        _worldRotation = _parent ? glm::normalize(_parent->_worldRotation * _localRotation) : _localRotation;
        _rotationDirty = false;
    }
    _worldPosition = Vector3(_localToWorld[3]);
    _worldDirty = false;
}

void Transform::SetPosition(const Vector3& position) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternion& rotation) {
    SetLocalRotation(_parent ? glm::normalize(Math::Inverse(_parent->Rotation()) * rotation) : rotation);
}

void Transform::SetLocalPosition(const Vector3& position) {
    bool changed = !SameBits(position, _localPosition);
    _localPosition = position;
    _localStale = _localStale || changed;
    Invalidate(changed ? WORLD_CHANGED : 0);
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    Quaternion normalized = glm::normalize(rotation);
    bool changed = !SameBits(normalized, _localRotation);
    _localRotation = normalized;
    _localStale = _localStale || changed;
    Invalidate(changed ? ALL_CHANGED : 0);
}

void Transform::SetLocalScale(const Vector3& scale) {
    bool changed = !SameBits(scale, _localScale);
    _localScale = scale;
    _localStale = _localStale || changed;
    Invalidate(changed ? WORLD_CHANGED : 0);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    Vector3 localPosition = position;
    Quaternion localRotation;
    if (_parent) {
        localPosition = _parent->InverseTransformPoint(position);
        localRotation = glm::normalize(Math::Inverse(_parent->Rotation()) * rotation);
    } else {
        localRotation = glm::normalize(rotation);
    }
    uint8_t changes = 0;
    if (!SameBits(localPosition, _localPosition))
        changes |= WORLD_CHANGED;
    if (!SameBits(localRotation, _localRotation))
        changes |= ALL_CHANGED;
    _localPosition = localPosition;
    _localRotation = localRotation;
    _localStale = _localStale || changes != 0;
    Invalidate(changes);
}

Vector3 Transform::LossyScale() const {
    Vector3 scale = _localScale;
    for (const Transform* t = _parent; t; t = t->_parent)
        scale *= t->_localScale;
    return scale;
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
    Vector3 direction = target - Position();
    if (Math::IsZero(direction))
        return;
    SetRotation(Math::LookRotation(direction, up));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    if (_worldDirty)
        UpdateWorld();
    return Vector3(_localToWorld * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    if (_worldDirty)
        UpdateWorld();
    if (_inverseStale) {
        _worldToLocal = glm::inverse(_localToWorld);
        _inverseStale = false;
    }
    return Vector3(_worldToLocal * Vector4(world, 1.0f));
}

const Matrix4& Transform::LocalToWorldMatrix() const {
    if (_worldDirty)
        UpdateWorld();
    return _localToWorld;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            current = current->_parent;
            continue;
        }
        const Transform* next = nullptr;
        for (Transform* child : current->_children) {
            if (child->GetGameObject().Name() == name) {
                next = child;
                break;
            }
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor)
            return true;
    }
    return false;
}
