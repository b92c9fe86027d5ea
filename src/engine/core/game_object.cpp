/*
 * Builds game objects, links them into trees and turns changes of activity into calls on World.
 * NewObject gives an object its transform and registers it; Create and AddComponent then have
 * World awaken it, and SetActive and SetParent compare its activity before and after to pick the
 * call. Two counters record change: the hierarchy epoch dates each stored activity answer, and the
 * structure version also moves when objects or components are added. Destroy hands over to World's
 * queue, which the frame loop flushes after rendering.
 */
#include <algorithm>

#include "engine/core/routine_scheduler.h"
#include "engine/core/world.h"

// The object comes back registered but not awakened, so that a caller such as Create can finish
// placing it before World::Awaken.
GameObject* EngineAccess::NewObject(std::string_view name, bool isTemplate) {
    auto* object = new GameObject();
    object->_name = name;
    object->_isTemplate = isTemplate;
    auto transform = std::make_unique<Transform>();
    transform->_gameObject = object;
    transform->_awoken = true;  // a transform has no hooks of its own
    object->_transform = transform.get();
    // The transform must stay the first component: the destructor pops from the back until one is
    // left, and counts on that one being the transform.
    object->_components.push_back(std::move(transform));
    EngineAccess::StructureChanged();
    if (isTemplate) {
        World::RegisterTemplateObject(*object);
    } else {
        World::RegisterObject(*object);
    }
    return object;
}

void EngineAccess::DetachSilently(Transform& t) {
    if (!t._parent)
        return;
    auto& siblings = t._parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
    t._parent = nullptr;
    EngineAccess::HierarchyChanged();
    t.Invalidate();
}

// Reports no change of activity to World, which suits a tree that is awakened afterwards, as in
// Instantiate.
void EngineAccess::AttachSilently(Transform& child, Transform& parent) {
    DetachSilently(child);
    parent._children.push_back(&child);
    child._parent = &parent;
    EngineAccess::HierarchyChanged();
    child.Invalidate();
}

Component* EngineAccess::AttachComponent(GameObject& o, std::unique_ptr<Component> c) {
    c->_gameObject = &o;
    Component* raw = c.get();
    o._components.push_back(std::move(c));
    EngineAccess::StructureChanged();
    return raw;
}

GameObject::GameObject() = default;

GameObject::~GameObject() {
    // Components go before the transform, newest first, so that none sees a half-torn object.
    while (_components.size() > 1)
        _components.pop_back();
    _components.clear();
}

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
    GameObject* object = EngineAccess::NewObject(name, false);
    if (parent)
        object->_transform->SetParent(parent, false);
    // Awakened only after parenting, so that whatever runs now finds the object already in its
    // place.
    World::Awaken(*object);
    return object;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* object : World::Objects()) {
        if (object && !object->_destroying && object->_tag == tag && object->ActiveInHierarchy())
            return object;
    }
    return nullptr;
}

// Appends to `out` without clearing it, so a caller that reuses its list must empty it first.
void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
    for (GameObject* object : World::Objects()) {
        if (object && !object->_destroying && object->_tag == tag && object->ActiveInHierarchy()) {
            out.push_back(object);
        }
    }
}

namespace scene_detail {
uint64_t g_hierarchyEpoch = 1;
}  // namespace scene_detail

namespace {
// Bumped by every change of the hierarchy and by every object or component made or deleted.
uint64_t g_structureVersion = 1;
}  // namespace

void EngineAccess::HierarchyChanged() {
    ++scene_detail::g_hierarchyEpoch;
    ++g_structureVersion;
    BehaviourChanged();  // whether a component is active in the hierarchy may have changed
}

void EngineAccess::StructureChanged() {
    ++g_structureVersion;
}

uint64_t GameObject::StructureVersion() {
    return g_structureVersion;
}

// Walks up from this object and stops at the first inactive one. The answer is stored with the
// current epoch, which HierarchyChanged moves on when a link or an active flag changes.
bool GameObject::WorkOutActiveInHierarchy() const {
    bool active = true;
    for (const Transform* t = _transform; t && active; t = t->Parent())
        active = t->GetGameObject()._activeSelf;
    _activeInHierarchy = active;
    _activeEpoch = scene_detail::g_hierarchyEpoch;
    return active;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active)
        return;
    bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    EngineAccess::HierarchyChanged();
    if (_isTemplate)
        return;
    // Under an inactive parent the object is inactive before and after, so changing its own flag
    // calls neither hook.
    bool isActive = ActiveInHierarchy();
    if (!wasActive && isActive)
        World::OnBecameActive(*this);
    if (wasActive && !isActive)
        World::OnBecameInactive(*this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create)
        return nullptr;
    Component* added = EngineAccess::AttachComponent(*this, type.create());
    if (!_isTemplate && ActiveInHierarchy())
        World::Awaken(*this);
    return added;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Moving under itself or one of its descendants would close a loop, and walks up the parents
    // would never end.
    if (parent == _parent || parent == this || (parent && parent->IsChildOf(*this)))
        return;
    GameObject& object = GetGameObject();
    bool wasActive = object.ActiveInHierarchy();
    // The world pose is read while the old parent is still linked; after the relink it would
    // follow the new one.
    Vector3 worldPosition = Position();
    Quaternion worldRotation = Rotation();
    Vector3 worldScale = LossyScale();
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    _parent = parent;
    EngineAccess::HierarchyChanged();
    if (parent)
        parent->_children.push_back(this);
    if (worldPositionStays) {
        Vector3 parentScale = parent ? parent->LossyScale() : Math::ONE;
        // Divides out the new parent's scale: world scale 6 under parent scale -2 gives 6 / 2 * -1
        // = -3. For a parent scale of 0 the 1e-6 floor avoids dividing by zero, and the sign, also
        // 0, makes the local scale 0.
        _localScale = worldScale / glm::max(glm::abs(parentScale), Vector3(1e-6f)) * glm::sign(parentScale);
        Invalidate();
        SetPositionAndRotation(worldPosition, worldRotation);
    } else {
        Invalidate();
    }
    if (object.IsTemplate())
        return;
    bool isActive = object.ActiveInHierarchy();
    if (!wasActive && isActive)
        World::OnBecameActive(object);
    if (wasActive && !isActive)
        World::OnBecameInactive(object);
}

Component::~Component() {
    RoutineScheduler::StopAllOwnedBy(*this);
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled)
        return;
    // The flag is set before World is told, so code run from there already sees the new state.
    _enabled = enabled;
    if (enabled) {
        World::EnableComponent(*this);
    } else {
        World::DisableComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return RoutineScheduler::Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    RoutineScheduler::Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    RoutineScheduler::StopAllOwnedBy(*this);
}

void Destroy(GameObject* object) {
    if (object)
        World::QueueDestroy(*object);
}

void Destroy(Component* component) {
    if (component)
        World::QueueDestroy(*component);
}

void DontDestroyOnLoad(GameObject& object) {
    // The mark goes on the root, so calling this for a child marks the top of its tree.
    Transform* root = object.GetTransform().Root();
    EngineAccess::KeptAcrossLoads(root->GetGameObject()) = true;
}
