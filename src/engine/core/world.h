#pragma once
/// The live object lists and the lifecycle rules (Awake, OnEnable/OnDisable, Start, destroy) that
/// every way of creating objects shares: scene load, template copy, AddComponent, GameObject::Create.

#include <string>
#include <vector>

#include "platform/scene.h"

/// Engine-side access to the private lifecycle state of objects and components.
struct EngineAccess {
    static bool& Awoken(Component& c) { return c._awoken; }
    static bool& Started(Component& c) { return c._started; }
    static bool& StartQueued(Component& c) { return c._startQueued; }
    static bool& EnabledCalled(Component& c) { return c._enabledCalled; }
    static void SetGameObject(Component& c, GameObject* o) { c._gameObject = o; }
    static bool& EnabledFlag(Component& c) {
        BehaviourChanged();
        return c._enabled;
    }
    /// A component was enabled, disabled or started, or the list of awoken components changed.
    static void BehaviourChanged();
    static bool& IsTemplate(GameObject& o) { return o._isTemplate; }
    static bool& ActiveSelfFlag(GameObject& o) {
        HierarchyChanged();
        return o._activeSelf;
    }
    /// An active flag or a parent changed: every cached ActiveInHierarchy is worked out again.
    static void HierarchyChanged();
    /// An object or a component was made or deleted (see GameObject::StructureVersion).
    static void StructureChanged();
    static bool& Destroying(GameObject& o) { return o._destroying; }
    static bool& KeptAcrossLoads(GameObject& o) { return o._keptAcrossLoads; }
    /// The components of an object, for removing one (the caller reports it with StructureChanged).
    static std::vector<std::unique_ptr<Component>>& ComponentList(GameObject& o) { return o._components; }
    /// The children of a transform, for making room before a tree is built or copied under it.
    static std::vector<Transform*>& ChildList(Transform& t) { return t._children; }
    /// Unlinks a transform from its parent without any hooks (the subtree is being deleted).
    static void DetachSilently(Transform& t);
    /// Links a child under a parent without activation hooks (trees being built or copied).
    static void AttachSilently(Transform& child, Transform& parent);
    static uint32_t& ListIndex(GameObject& o) { return o._listIndex; }
    static uint32_t& BehaviourIndex(Component& c) { return c._behaviourIndex; }
    static GameObject* NewObject(std::string_view name, bool isTemplate);
    static Component* AttachComponent(GameObject& o, std::unique_ptr<Component> c);
};

namespace World {

/// Every live (non-template) object in creation order; destroyed ones are nulled and compacted.
const std::vector<GameObject*>& Objects();
/// Every awoken component in creation order; destroyed ones are nulled and compacted.
const std::vector<Component*>& Behaviours();

/// The per-frame hooks the frame loop calls.
enum class FrameHook { FixedUpdate, Update };
/// Calls the hook on every started, active and enabled component whose class overrides it, in
/// creation order; components made during the pass wait for their Start.
void CallEach(FrameHook hook);

/// Runs Awake/OnEnable for the subtree (pre-order), as far as it is active in the hierarchy.
void Awaken(GameObject& root);
/// Hooks for a subtree whose active-in-hierarchy state changed.
void OnBecameActive(GameObject& root);
void OnBecameInactive(GameObject& root);
void EnableComponent(Component& c);
void DisableComponent(Component& c);

/// Runs the pending Start hooks of components that are active and enabled.
void RunPendingStarts();
void QueueDestroy(GameObject& object);
void QueueDestroy(Component& component);
/// Destroys what was queued this frame (OnDisable, OnDestroy, routines stopped, memory freed).
void FlushDestroyed();
/// Destroys a whole subtree at once, with hooks.
void DestroyNow(GameObject& object);
/// Destroys every live root object not kept across loads.
void DestroySceneObjects();
/// Destroys every object, kept ones and templates included.
void DestroyEverything();
/// Drops nulled entries from the object and behaviour lists (nothing to do when nothing was
/// destroyed since the last call).
void Compact();

void RegisterObject(GameObject& object);
void RegisterTemplateObject(GameObject& object);

}  // namespace World
