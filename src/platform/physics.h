#pragma once
/// 3D physics: rigid bodies, colliders, joints, contact hooks and scene queries (Bullet inside).
///
///     rb->SetVelocity({0, 0, 3});                          // kept; gravity adds to it in the step
///     rb->AddForce(dir * 10.0f * rb->Mass());              // velocity changes by 10 × step along dir
///     rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
///     collider->SetIsTrigger(true);                        // takes effect at the next step
///     if (Physics::Raycast(origin, Math::UP * -1.0f, hit, 2, LayerMask::Layer(7))) hit.point;
///     Physics::RaycastAll(origin, dir, hits, 15, floorMask);       // nearest first
///     Physics::BoxCastAll(center, halfExtents, dir, hits, rotation, 100, botMask);
///     Physics::OverlapSphere(center, 10, colliders, mask);
///     Physics::OverlapBox(center, halfExtents, colliders, rotation, mask);
///
/// Each physics step (after every FixedUpdate): transforms moved by code teleport their bodies and
/// colliders; Bullet steps once; dynamic bodies write their pose back to their transforms; then the
/// contact hooks run: OnCollisionEnter, then OnTriggerEnter, OnTriggerStay, OnTriggerExit.
///
/// Who collides: a collider belongs to the Rigidbody on its own object or, failing that, to the
/// nearest one up its parents (it moves with that body and its hooks also go to the body's
/// object); with none it is static. Solid pairs touch when at least one side is a non-kinematic
/// body; trigger pairs report when one side is a trigger and at least one side has a body (a
/// kinematic one counts). A trigger pair is only looked at while a component of one of the objects
/// its hooks go to has a trigger hook; a touch under way when the first such component arrives
/// enters at the next step. Colliders of the same body never meet. Layers meet as the project's
/// collision matrix (assets/project.json) says. Queries see triggers unless asked not to, and see
/// objects where their transforms are now (moves by code since the last step included).
///
/// Raw pointers handed out by queries and hooks (colliders, objects) are valid until the end of the
/// frame; keep a Ref<T> to hold one longer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/reflection.h"
#include "platform/scene.h"

class Collider;
class Rigidbody;

namespace physics_detail {
struct BodyState;
struct ColliderState;
struct JointState;
struct Access;
}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Layers

/// A set of layers (bit i = layer i), stored in scene files as a plain integer (-1 = every layer).
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int bits) : value(bits) {}
    static constexpr LayerMask Layer(int layer) { return LayerMask(static_cast<int>(1u << layer)); }
    static constexpr LayerMask All() { return LayerMask(-1); }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (static_cast<unsigned>(value) >> layer & 1u) != 0;
    }
    constexpr LayerMask operator|(LayerMask other) const { return LayerMask(value | other.value); }
    constexpr bool operator==(const LayerMask&) const = default;
};

namespace reflection {
/// Masks are stored as the whole number of their bits.
template <>
struct TypeOf<LayerMask> {
    static const ValueType& Get() {
        static const ValueType type{
            .kind = ValueKind::Number,
            .getNumber = [](const void* v) { return static_cast<const LayerMask*>(v)->value; },
            .setNumber = [](void* v, int number) { static_cast<LayerMask*>(v)->value = number; }};
        return type;
    }
};
}  // namespace reflection

// ---------------------------------------------------------------------------------------------
// Rigid bodies

/// Axis locks of a body, as world axes. Stored in scene files as the integer of the flags.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

/// How AddForce changes the velocity: Force and Acceleration act for one physics step (Δv = F/m ×
/// step, a × step); Impulse and VelocityChange act at once (Δv = J/m, Δv).
enum class ForceMode : int { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

/// A simulated body: the colliders of its object (and of children without a body of their own)
/// move with it. Dynamic bodies are moved by the physics and write their pose to the transform;
/// kinematic ones follow their transform and push dynamic ones. The body leaves the world when its
/// object is deactivated or the component is destroyed, and comes back with its state.
/// Configured fields: _mass (1), _useGravity (true), _isKinematic (false), _drag (0, per second),
/// _angularDrag (0.05), _constraints (0, the RigidbodyConstraints flags). The body's origin is its
/// object's origin, which is also its centre of mass.
class Rigidbody final : public Component {
    LK_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return _mass; }
    void SetMass(float mass);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    RigidbodyConstraints Constraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints constraints);

    /// Units per second, world space. A kinematic body reports the speed of its last move.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    /// Radians per second about world axes.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& angularVelocity);
    /// Applied at the body's origin in the next physics step; ignored by kinematic bodies.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// The body's pose in the physics world (the transform's, once the step wrote it back).
    Vector3 Position() const;
    Quaternion Rotation() const;
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Access;
    float _mass = 1;
    bool _useGravity = true;
    bool _isKinematic = false;
    float _drag = 0;
    float _angularDrag = 0.05f;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    // Mirror of the simulated velocities while the body is out of the world.
    Vector3 _velocity{0, 0, 0};
    Vector3 _angularVelocity{0, 0, 0};
    physics_detail::BodyState* _state = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Colliders

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

/// A collision shape on a scene object. Enabled = the component's enabled flag; disabling it, or
/// deactivating or destroying its object, ends its contacts (with trigger exits, delivered at the
/// next step, or at once when the collider is destroyed). Trigger flag, centre and size may change
/// at any time without rebuilding anything else. Sizes are in the object's local units (the world
/// scale of the transform applies).
///
/// Walkable surfaces: a collider with `_walkable` set (configured in the scene or SetWalkable) is
/// part of the floor that navigation builds its mesh from; Physics::CollectWalkableTriangles
/// returns the triangles of every enabled, solid, walkable collider. Boxes and meshes give
/// triangles; spheres and capsules give none.
/// Configured fields of every collider: _isTrigger (false), _center (0,0,0), _walkable (false),
/// _friction (0.6), _bounciness (0).
class Collider : public Component {
public:
    ~Collider() override;

    virtual ColliderShape Shape() const = 0;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    /// Centre of the shape in the object's local space.
    const Vector3& Center() const { return _center; }
    void SetCenter(const Vector3& center);
    bool IsWalkable() const { return _walkable; }
    void SetWalkable(bool walkable) { _walkable = walkable; }
    /// Surface values; a contact uses the product of both sides' values (Bullet's rule).
    float Friction() const { return _friction; }
    void SetFriction(float friction);
    float Bounciness() const { return _bounciness; }
    void SetBounciness(float bounciness);

    /// The body this collider moves with (own object first, then the nearest parent), or nullptr.
    Rigidbody* AttachedRigidbody() const;
    /// The point of the collider nearest to `position` (world space); `position` itself when inside.
    Vector3 ClosestPoint(const Vector3& position) const;
    /// World-space axis-aligned bounds.
    void WorldBounds(Vector3& min, Vector3& max) const;
    /// Appends this collider's surface in world space, three points per triangle, each wound so
    /// that (b − a) × (c − a) points out of the shape (floors face up). Boxes and meshes only.
    virtual void AppendWorldTriangles(std::vector<Vector3>& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// The fields every collider shares; each collider type's registration inherits them.
    static void Reflect(Reflector<Collider>& r);

protected:
    Collider() = default;
    /// Call after a shape field changed: the shape is resized, or made anew for a mesh.
    void ShapeChanged();

private:
    friend struct physics_detail::Access;
    bool _isTrigger = false;
    Vector3 _center{0, 0, 0};
    bool _walkable = false;
    float _friction = 0.6f;
    float _bounciness = 0;
    physics_detail::ColliderState* _state = nullptr;
};

/// A box. Configured: _size (1,1,1), full edge lengths.
class BoxCollider final : public Collider {
    LK_COMPONENT(BoxCollider)
public:
    ColliderShape Shape() const override { return ColliderShape::Box; }
    const Vector3& Size() const { return _size; }
    void SetSize(const Vector3& size);
    void AppendWorldTriangles(std::vector<Vector3>& out) const override;

private:
    Vector3 _size{1, 1, 1};
};

/// A sphere. Configured: _radius (0.5). Under a non-uniform scale the largest axis counts.
class SphereCollider final : public Collider {
    LK_COMPONENT(SphereCollider)
public:
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    float Radius() const { return _radius; }
    void SetRadius(float radius);

private:
    float _radius = 0.5f;
};

/// A capsule along one local axis. Configured: _radius (0.5), _height (2, end to end, caps
/// included), _direction (0 = x, 1 = y, 2 = z; default 1).
class CapsuleCollider final : public Collider {
    LK_COMPONENT(CapsuleCollider)
public:
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    int Direction() const { return _direction; }
    void SetDirection(int axis);

private:
    float _radius = 0.5f;
    float _height = 2;
    int _direction = 1;
};

/// Triangle-mesh geometry for the level (floors, walls, ramps). Configured: _vertices (local
/// points) and _indices (three per triangle); or built in code with SetTriangles, SetBox or
/// SetPlane. A mesh collider never joins a body's compound shape: without a body it is static, with
/// one it follows its transform like a kinematic shape (it does not add to the body's mass).
class MeshCollider final : public Collider {
    LK_COMPONENT(MeshCollider)
public:
    ColliderShape Shape() const override { return ColliderShape::Mesh; }
    const std::vector<Vector3>& Vertices() const { return _vertices; }
    const std::vector<int>& Indices() const { return _indices; }
    void SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices);
    /// The twelve triangles of a box of this size around the local origin, facing out.
    void SetBox(const Vector3& size);
    /// A flat floor in the local xz-plane, `size` long along x and z, facing +y.
    void SetPlane(const Vector2& size);
    void AppendWorldTriangles(std::vector<Vector3>& out) const override;

private:
    std::vector<Vector3> _vertices;
    std::vector<int> _indices;
};

// ---------------------------------------------------------------------------------------------
// Contacts

struct ContactPoint {
    Vector3 point{0, 0, 0};   // world space, midway between the two surfaces
    Vector3 normal{0, 0, 0};  // from the other collider toward this one
    float separation = 0;     // negative when the shapes overlap
};

/// What OnCollisionEnter receives: the other side of the contact, seen from the receiver.
struct Collision {
    static constexpr int MAX_CONTACTS = 4;

    Collider* thisCollider = nullptr;   // the receiver's collider in this contact
    Collider* collider = nullptr;       // the other collider
    GameObject* gameObject = nullptr;   // the other collider's object (its layer and tag)
    Rigidbody* rigidbody = nullptr;     // the body the other collider belongs to, if any
    Vector3 relativeVelocity{0, 0, 0};  // other's velocity minus the receiver's, as they met
    int contactCount = 0;
    std::array<ContactPoint, MAX_CONTACTS> contacts{};

    const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
    Transform* GetTransform() const { return gameObject ? &gameObject->GetTransform() : nullptr; }
};

/// One query hit. A query that hits nothing leaves point, normal and distance at zero.
struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;

    GameObject* GetGameObject() const { return collider ? &collider->GetGameObject() : nullptr; }
    Transform* GetTransform() const { return collider ? &collider->GetTransform() : nullptr; }
    Rigidbody* GetRigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Joints

/// Holds its object's body fixed to another body (or to the world when none is connected), in the
/// relative pose they have when the joint is created or connected. A joint whose force exceeds
/// the break force breaks after the step (a break force of 0 breaks at the next step) and the
/// component is destroyed at the end of the frame. Needs a Rigidbody on its object.
/// Configured: _connectedBody (Ref, none = the world), _breakForce (≥ 1e30 = unbreakable; default
/// unbreakable), _breakTorque (same), _enableCollision (false: the two bodies do not collide).
class Joint : public Component {
public:
    ~Joint() override;

    Rigidbody* ConnectedBody() const { return _connectedBody.Get(); }
    void SetConnectedBody(Rigidbody* body);
    float BreakForce() const { return _breakForce; }
    void SetBreakForce(float force);
    float BreakTorque() const { return _breakTorque; }
    void SetBreakTorque(float torque);
    bool IsBroken() const { return _broken; }

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(Reflector<Joint>& r);

    static constexpr float UNBREAKABLE = 1e30f;

protected:
    Joint() = default;
    /// Call after a joint field changed; the constraint is rebuilt before the next step.
    void Changed();

private:
    friend struct physics_detail::Access;
    Ref<Rigidbody> _connectedBody;
    float _breakForce = UNBREAKABLE;
    float _breakTorque = UNBREAKABLE;
    bool _enableCollision = false;
    bool _broken = false;
    physics_detail::JointState* _state = nullptr;
};

/// Welds two bodies together.
class FixedJoint final : public Joint {
    LK_COMPONENT(FixedJoint)
};

/// The ragdoll joint between two bone bodies: a ball joint whose swing is held inside a cone and
/// whose twist is limited. Configured (in this object's local space): _anchor (0,0,0), _axis
/// (1,0,0) the twist axis, _swingAxis (0,1,0), _twistLimit (20 degrees each way), _swing1Limit
/// (40, about the swing axis), _swing2Limit (40, about the third axis).
class CharacterJoint final : public Joint {
    LK_COMPONENT(CharacterJoint)
public:
    const Vector3& Anchor() const { return _anchor; }
    const Vector3& Axis() const { return _axis; }
    const Vector3& SwingAxis() const { return _swingAxis; }
    /// Anchor and axes are taken in the bones' pose at the moment the joint is (re)built.
    void SetAnchor(const Vector3& anchor);
    void SetAxes(const Vector3& twistAxis, const Vector3& swingAxis);
    float TwistLimit() const { return _twistLimit; }
    float Swing1Limit() const { return _swing1Limit; }
    float Swing2Limit() const { return _swing2Limit; }
    void SetLimits(float twist, float swing1, float swing2);

private:
    Vector3 _anchor{0, 0, 0};
    Vector3 _axis{1, 0, 0};
    Vector3 _swingAxis{0, 1, 0};
    float _twistLimit = 20;
    float _swing1Limit = 40;
    float _swing2Limit = 40;
};

// ---------------------------------------------------------------------------------------------
// The world

/// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

namespace Physics {

inline constexpr float MAX_DISTANCE = 100000.0f;

/// World gravity, (0, -9.81, 0) unless assets/project.json says otherwise.
Vector3 Gravity();
void SetGravity(const Vector3& gravity);

/// Equally near hits, and the colliders of the overlap queries, come in a fixed order (the order
/// the colliders were first registered in), whatever the state of the broadphase.

/// First hit along the ray (direction need not be normalised); false (and `hit` zeroed) if none.
/// A ray never reports a collider it starts inside (a crate's own box for a probe from its centre).
bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
             float maxDistance = MAX_DISTANCE, LayerMask mask = LayerMask::All(),
             QueryTriggers triggers = QueryTriggers::Collide);
/// Every collider along the ray, one hit each (its nearest), nearest first. Clears `hits` first.
void RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                float maxDistance = MAX_DISTANCE, LayerMask mask = LayerMask::All(),
                QueryTriggers triggers = QueryTriggers::Collide);
/// Every collider met by a box (half extents, orientation) swept from `center` along `direction`,
/// nearest first. Clears `hits` first.
void BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                std::vector<RaycastHit>& hits, const Quaternion& orientation = Math::IDENTITY,
                float maxDistance = MAX_DISTANCE, LayerMask mask = LayerMask::All(),
                QueryTriggers triggers = QueryTriggers::Collide);
/// Every collider touching or inside the sphere. Clears `results` first.
void OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                   LayerMask mask = LayerMask::All(), QueryTriggers triggers = QueryTriggers::Collide);
/// Every collider touching or inside the box (half extents, orientation). Clears `results` first.
void OverlapBox(const Vector3& center, const Vector3& halfExtents, std::vector<Collider*>& results,
                const Quaternion& orientation = Math::IDENTITY, LayerMask mask = LayerMask::All(),
                QueryTriggers triggers = QueryTriggers::Collide);

/// The project's collision matrix; changes last until the next engine start.
bool GetIgnoreLayerCollision(int layerA, int layerB);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
/// Layer names from assets/project.json ("" when unnamed); NameToLayer gives -1 for an unknown name.
const std::string& LayerName(int layer);
int NameToLayer(std::string_view name);

/// Triangles (three points each, world space, normals out) of every enabled solid walkable collider.
void CollectWalkableTriangles(std::vector<Vector3>& out);

}  // namespace Physics
