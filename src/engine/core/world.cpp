#include "engine/core/world.h"

#include <algorithm>
#include <deque>

#include "engine/core/routine_scheduler.h"
#include "engine/core/tween_system.h"

namespace World {
namespace {

std::vector<GameObject*> g_objects;
std::vector<GameObject*> g_templateObjects;
std::vector<Component*> g_behaviours;
std::vector<Ref<Component>> g_pendingStart;
std::vector<Ref<GameObject>> g_destroyQueue;
std::vector<Ref<Component>> g_componentDestroyQueue;

void CollectPreOrder(GameObject& root, std::vector<Ref<GameObject>>& out) {
    out.emplace_back(&root);
    for (Transform* child : root.GetTransform().Children())
        CollectPreOrder(child->GetGameObject(), out);
}

// Pre-order lists reused from call to call, one per nesting level (a hook may activate another
// tree while a list is walked; a deque keeps the outer lists in place), so that taking a pooled
// object in and out of play allocates nothing.
std::deque<std::vector<Ref<GameObject>>> g_orderPool;
size_t g_orderDepth = 0;

class ScopedOrder {
public:
    explicit ScopedOrder(GameObject& root) : _depth(g_orderDepth++) {
        if (g_orderPool.size() <= _depth)
            g_orderPool.emplace_back();
        Order().clear();
        CollectPreOrder(root, Order());
    }
    ~ScopedOrder() { --g_orderDepth; }
    ScopedOrder(const ScopedOrder&) = delete;
    ScopedOrder& operator=(const ScopedOrder&) = delete;
    std::vector<Ref<GameObject>>& Order() { return g_orderPool[_depth]; }

private:
    size_t _depth;
};

void QueueStart(Component& c) {
    if (EngineAccess::Started(c) || EngineAccess::StartQueued(c))
        return;
    EngineAccess::StartQueued(c) = true;
    g_pendingStart.emplace_back(&c);
}

void CallEnable(Component& c) {
    if (EngineAccess::EnabledCalled(c))
        return;
    EngineAccess::EnabledCalled(c) = true;
    c.OnEnable();
    QueueStart(c);
}

void CallDisable(Component& c) {
    if (!EngineAccess::EnabledCalled(c))
        return;
    EngineAccess::EnabledCalled(c) = false;
    c.OnDisable();
}

// Awakes (or re-enables) the components of one object; hooks may change the tree, so every step
// re-checks that the object is still there and still active.
void ActivateObject(const Ref<GameObject>& ref) {
    GameObject* object = ref.Get();
    if (!object || object->IsDestroying() || !object->ActiveInHierarchy())
        return;
    // Components added during a hook are handled by that AddComponent call; walk by index.
    for (size_t i = 0; i < object->Components().size(); ++i) {
        Ref<Component> c(object->Components()[i].get());
        if (!EngineAccess::Awoken(*c)) {
            EngineAccess::Awoken(*c) = true;
            g_behaviours.push_back(c.Get());
            c->Awake();
        }
        if (!ref || !object->ActiveInHierarchy())
            return;
        if (c && c->IsEnabled())
            CallEnable(*c);
        if (!ref || !object->ActiveInHierarchy())
            return;
    }
}

void DeactivateObject(GameObject& object) {
    for (size_t i = 0; i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        CallDisable(c);
        RoutineScheduler::StopAllOwnedBy(c);
    }
}

void DeleteTree(GameObject* object) {
    Transform& transform = object->GetTransform();
    while (transform.ChildCount() > 0) {
        GameObject* child = &transform.Child(transform.ChildCount() - 1)->GetGameObject();
        EngineAccess::DetachSilently(child->GetTransform());
        DeleteTree(child);
    }
    auto& list = object->IsTemplate() ? g_templateObjects : g_objects;
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end())
        *it = nullptr;
    for (const auto& c : object->Components()) {
        auto b = std::find(g_behaviours.begin(), g_behaviours.end(), c.get());
        if (b != g_behaviours.end())
            *b = nullptr;
    }
    delete object;
}

}  // namespace

std::vector<GameObject*>& Objects() {
    return g_objects;
}
std::vector<Component*>& Behaviours() {
    return g_behaviours;
}

void RegisterTemplateObject(GameObject& object) {
    g_templateObjects.push_back(&object);
}

void Awaken(GameObject& root) {
    if (root.IsTemplate() || !root.ActiveInHierarchy())
        return;
    ScopedOrder order(root);
    for (const Ref<GameObject>& object : order.Order())
        ActivateObject(object);
}

void OnBecameActive(GameObject& root) {
    Awaken(root);
}

void OnBecameInactive(GameObject& root) {
    ScopedOrder order(root);
    for (const Ref<GameObject>& ref : order.Order()) {
        // Objects that are inactive themselves were already disabled when they went inactive.
        if (GameObject* object = ref.Get())
            DeactivateObject(*object);
    }
}

void EnableComponent(Component& c) {
    if (!EngineAccess::Awoken(c) || !c.GetGameObject().ActiveInHierarchy() || c.GetGameObject().IsTemplate())
        return;
    CallEnable(c);
}

void DisableComponent(Component& c) {
    CallDisable(c);
}

void RunPendingStarts() {
    // Starts may create components whose Start also runs before this frame's updates.
    // The two lists trade places and keep their room, so a component enabled during a frame (a
    // pooled bot's agent) queues its Start without an allocation.
    static std::vector<Ref<Component>> batch;
    for (int pass = 0; pass < 16 && !g_pendingStart.empty(); ++pass) {
        batch.clear();
        batch.swap(g_pendingStart);
        for (const Ref<Component>& ref : batch) {
            Component* c = ref.Get();
            if (!c)
                continue;
            EngineAccess::StartQueued(*c) = false;
            if (EngineAccess::Started(*c) || !c->IsActiveAndEnabled())
                continue;
            EngineAccess::Started(*c) = true;
            c->Start();
        }
    }
    batch.clear();
}

void QueueDestroy(GameObject& object) {
    if (object.IsDestroying())
        return;
    std::vector<Ref<GameObject>> order;
    CollectPreOrder(object, order);
    for (const Ref<GameObject>& o : order)
        EngineAccess::Destroying(*o) = true;
    g_destroyQueue.emplace_back(&object);
}

void QueueDestroy(Component& component) {
    if (dynamic_cast<Transform*>(&component))
        return;  // a transform goes only with its object
    g_componentDestroyQueue.emplace_back(&component);
}

void DestroyNow(GameObject& object) {
    if (!object.IsTemplate()) {
        std::vector<Ref<GameObject>> order;
        CollectPreOrder(object, order);
        for (const Ref<GameObject>& o : order)
            EngineAccess::Destroying(*o) = true;
        for (const Ref<GameObject>& ref : order) {
            if (GameObject* o = ref.Get())
                DeactivateObject(*o);
        }
        for (const Ref<GameObject>& ref : order) {
            GameObject* o = ref.Get();
            if (!o)
                continue;
            for (size_t i = 0; i < o->Components().size(); ++i) {
                Component& c = *o->Components()[i];
                if (EngineAccess::Awoken(c))
                    c.OnDestroy();
            }
        }
    }
    EngineAccess::DetachSilently(object.GetTransform());
    DeleteTree(&object);
}

void FlushDestroyed() {
    while (!g_componentDestroyQueue.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(g_componentDestroyQueue);
        for (const Ref<Component>& ref : batch) {
            Component* c = ref.Get();
            if (!c)
                continue;
            CallDisable(*c);
            if (EngineAccess::Awoken(*c))
                c->OnDestroy();
            if (!ref)
                continue;
            auto b = std::find(g_behaviours.begin(), g_behaviours.end(), c);
            if (b != g_behaviours.end())
                *b = nullptr;
            auto& list = EngineAccess::ComponentList(c->GetGameObject());
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end())
                list.erase(it);
        }
    }
    while (!g_destroyQueue.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(g_destroyQueue);
        for (const Ref<GameObject>& ref : batch) {
            if (GameObject* object = ref.Get())
                DestroyNow(*object);
        }
    }
}

void DestroySceneObjects() {
    std::vector<Ref<GameObject>> roots;
    for (GameObject* object : g_objects) {
        if (object && !object->GetTransform().Parent() && !EngineAccess::KeptAcrossLoads(*object)) {
            roots.emplace_back(object);
        }
    }
    for (const Ref<GameObject>& root : roots) {
        if (GameObject* object = root.Get())
            DestroyNow(*object);
    }
    g_pendingStart.clear();
    Compact();
}

void DestroyEverything() {
    for (GameObject*& object : g_objects) {
        if (object && !object->GetTransform().Parent())
            DestroyNow(*object);
    }
    std::vector<GameObject*> templates = g_templateObjects;
    for (GameObject* object : templates) {
        if (object &&
            std::find(g_templateObjects.begin(), g_templateObjects.end(), object) !=
                g_templateObjects.end() &&
            !object->GetTransform().Parent()) {
            DestroyNow(*object);
        }
    }
    g_objects.clear();
    g_templateObjects.clear();
    g_behaviours.clear();
    g_pendingStart.clear();
    g_destroyQueue.clear();
    g_componentDestroyQueue.clear();
}

void Compact() {
    g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), nullptr), g_objects.end());
    g_templateObjects.erase(std::remove(g_templateObjects.begin(), g_templateObjects.end(), nullptr),
                            g_templateObjects.end());
    g_behaviours.erase(std::remove(g_behaviours.begin(), g_behaviours.end(), nullptr), g_behaviours.end());
}

}  // namespace World
