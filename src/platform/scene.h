#pragma once
/// Scene objects, their transforms and components, and the scene-wide calls: copying templates,
/// destroying, finding by tag, loading a scene, keeping objects across loads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component_cast.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/reflection.h"
#include "platform/routine.h"

class Camera;
class Collider;
class GameObject;
class Transform;
struct Collision;

/// A behaviour attached to a scene object. The engine calls the hooks at fixed points of the
/// object's life: Awake on creation, OnEnable/OnDisable with the active and enabled flags, Start
/// before the first Update or FixedUpdate, Update each frame, FixedUpdate each physics step.
class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    virtual const TypeInfo& GetType() const = 0;

    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, and its scene object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    /// Starts a timed routine owned by this component; its first step runs inside this call.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnPreRender(Camera&) {}
    virtual void OnPostRender(Camera&) {}
    virtual void OnDestroy() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend struct EngineAccess;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool _started = false;
    bool _startQueued = false;
    uint32_t _behaviourIndex = UINT32_MAX;  // place in the engine's list of awoken components
};

/// Position, rotation and scale of a scene object relative to its parent; world values are derived
/// and cached. For objects on a screen canvas the world position is in screen pixels.
class Transform final : public Component {
    LK_COMPONENT(Transform)
public:
    Vector3 Position() const;
    void SetPosition(const Vector3& position);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return Math::EulerAngles(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Math::Euler(degrees)); }

    const Vector3& LocalPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& position);
    const Quaternion& LocalRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& rotation);
    Vector3 LocalEulerAngles() const { return Math::EulerAngles(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Math::Euler(degrees)); }
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalScale(const Vector3& scale);
    /// World scale, ignoring any shear from rotated parents.
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

    Vector3 Forward() const { return Rotation() * Math::FORWARD; }
    Vector3 Up() const { return Rotation() * Math::UP; }
    Vector3 Right() const { return Rotation() * Math::RIGHT; }
    void LookAt(const Vector3& target, const Vector3& up = Math::UP);

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Math::Inverse(Rotation()) * world;
    }
    const Matrix4& LocalToWorldMatrix() const;

    Transform* Parent() const { return _parent; }
    /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return _children.size(); }
    Transform* Child(size_t index) const { return _children[index]; }
    const std::vector<Transform*>& Children() const { return _children; }
    /// A descendant by a "/"-separated path of names, or nullptr.
    Transform* Find(std::string_view path) const;
    Transform* Root();
    bool IsChildOf(const Transform& ancestor) const;
    /// Increases whenever the world pose changes (its own or through a parent); physics reads it.
    uint64_t WorldVersion() const { return _worldVersion; }
    /// The latest WorldVersion of any transform: while it stays the same, no transform moved.
    static uint64_t LatestWorldVersion();

private:
    friend class GameObject;
    friend struct EngineAccess;
    // What a write changed: the world matrices of the transform and its subtree, and (a turn or a
    // new parent) their world rotations too.
    static constexpr uint8_t WORLD_CHANGED = 1, ROTATION_CHANGED = 2, ALL_CHANGED = 3;
    /// A local pose here or above was written, or a parent changed; `changes` is 0 when the write
    /// gave the same bits, which still moves the versions.
    void Invalidate(uint8_t changes = ALL_CHANGED);
    /// Works the world pose out again (the caller checks _worldDirty).
    void UpdateWorld() const;

    Vector3 _localPosition{0, 0, 0};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1, 1, 1};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    uint64_t _worldVersion = 0;
    mutable bool _worldDirty = true;     // _localToWorld and _worldPosition are stale
    mutable bool _rotationDirty = true;  // _worldRotation is stale (_worldDirty is then set too)
    mutable Matrix4 _localToWorld{1.0f};
    // The matrix of the local pose alone, worked out again only after the local pose changed: a
    // parent's move leaves it as it was (children, hit volumes on bones, a bar over a bot).
    mutable Matrix4 _localMatrix{1.0f};
    mutable bool _localStale = true;
    // The inverse of _localToWorld, worked out at the first InverseTransformPoint after it changed:
    // children placed by world poses (bodies written back, a rig following its target) share it.
    mutable Matrix4 _worldToLocal{1.0f};
    mutable bool _inverseStale = true;
    mutable Vector3 _worldPosition{0, 0, 0};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
};

/// A scene object: a name, a tag, a layer, an active flag, a transform and components.
class GameObject final : public Object {
public:
    /// Makes an empty, active scene object (awake at once), optionally as a child.
    static GameObject* Create(std::string_view name, Transform* parent = nullptr);
    /// The first active object with this tag, in creation order.
    static GameObject* FindWithTag(std::string_view tag);
    static void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out);
    /// Increases whenever an object or a component is made or deleted, or an active flag or a
    /// parent changes: while it stays the same, a walk over the objects that are active in the
    /// hierarchy meets the same objects and components in the same order.
    static uint64_t StructureVersion();

    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string_view name) { _name = name; }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string_view tag) { _tag = tag; }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int Layer() const { return _layer; }
    void SetLayer(int layer) {
        _layer = layer;
        ++_layerWrites;
    }
    /// Moves on with every SetLayer of any object: what physics keeps by layer holds while it stays.
    static uint64_t LayerWrites() { return _layerWrites; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    Transform& GetTransform() { return *_transform; }
    const Transform& GetTransform() const { return *_transform; }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);

    /// True for the stored trees of templates, which never run hooks.
    bool IsTemplate() const { return _isTemplate; }
    /// True once Destroy has been asked for; the object goes away at the end of the frame.
    bool IsDestroying() const { return _destroying; }

private:
    friend class Transform;
    friend struct EngineAccess;
    GameObject();
    bool WorkOutActiveInHierarchy() const;

    std::string _name;
    std::string _tag;
    int _layer = 0;
    inline static uint64_t _layerWrites = 0;
    bool _activeSelf = true;
    bool _isTemplate = false;
    bool _destroying = false;
    bool _keptAcrossLoads = false;
    // ActiveInHierarchy as last worked out, valid while no active flag or parent changed since.
    mutable bool _activeInHierarchy = false;
    mutable uint64_t _activeEpoch = 0;
    uint32_t _listIndex = UINT32_MAX;  // place in the engine's list of live (or template) objects
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
};

/// Copies a scene object or template with its subtree, optionally as a child of `parent`. References
/// inside the copied tree point into the copy; the copy's creation hooks run during this call.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
/// Copies the object that holds `original` and returns the matching component of the copy.
template <class T>
T* Instantiate(const T& original, Transform* parent = nullptr);
/// Destroys the object (or component) at the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
/// Keeps a root object (and its subtree) across scene loads.
void DontDestroyOnLoad(GameObject& object);

namespace SceneManager {
/// Loads the scene `assets/scenes/<name>.json` at the end of the frame.
void LoadScene(std::string_view name);
const std::string& ActiveSceneName();
}  // namespace SceneManager

namespace Application {
void SetTargetFrameRate(int framesPerSecond);
int TargetFrameRate();
/// Asks the app to close at the end of the frame (the desktop window's close button does the same).
void Quit();
}  // namespace Application

// ---- inline and template definitions ----

// Asked for in every hook of most components; inline, it is one load.
inline Transform& Component::GetTransform() const {
    return _gameObject->GetTransform();
}

namespace scene_detail {
/// Bumped by every change of an active flag or a parent (starts at 1, above the objects' 0).
extern uint64_t g_hierarchyEpoch;
}  // namespace scene_detail

// Asked for every component in every pass of the frame (hooks, contacts, triggers); the walk up the
// parents runs only after the hierarchy changed.
inline bool GameObject::ActiveInHierarchy() const {
    if (_activeEpoch == scene_detail::g_hierarchyEpoch)
        return _activeInHierarchy;
    return WorkOutActiveInHierarchy();
}

inline Vector3 Transform::Position() const {
    if (_worldDirty)
        UpdateWorld();
    return _worldPosition;
}

inline Quaternion Transform::Rotation() const {
    if (_worldDirty)
        UpdateWorld();
    return _worldRotation;
}

inline bool Component::IsActiveAndEnabled() const {
    return _enabled && _gameObject && !_gameObject->IsTemplate() && _gameObject->ActiveInHierarchy();
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : _components) {
        if (auto* typed = component_cast::To<T>(c.get()))
            return typed;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components) {
        if (auto* typed = component_cast::To<T>(c.get()))
            out.push_back(typed);
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy())
        return nullptr;
    if (T* own = GetComponent<T>())
        return own;
    for (Transform* child : _transform->Children()) {
        if (T* found = child->GetGameObject().GetComponentInChildren<T>(includeInactive))
            return found;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy())
        return;
    GetComponents<T>(out);
    for (Transform* child : _transform->Children()) {
        child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = _transform; t; t = t->Parent()) {
        if (T* found = t->GetGameObject().GetComponent<T>())
            return found;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return _gameObject->GetComponentInParent<T>();
}

template <class T>
T* Instantiate(const T& original, Transform* parent) {
    const GameObject& source = original.GetGameObject();
    GameObject* copy = Instantiate(source, parent);
    // The matching component sits at the same index in the copy.
    const auto& from = source.Components();
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i].get() == &original)
            return static_cast<T*>(copy->Components()[i].get());
    }
    return nullptr;
}

namespace reflection {
template <class T>
Object* MatchTarget(GameObject& object, Component* named) {
    if (named) {
        T* typed = dynamic_cast<T*>(named);
        return typed ? dynamic_cast<Object*>(typed) : nullptr;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
        return &object;
    } else if constexpr (std::is_same_v<T, Transform>) {
        return &object.GetTransform();
    } else {
        T* found = object.GetComponent<T>();
        return found ? dynamic_cast<Object*>(found) : nullptr;
    }
}
}  // namespace reflection
