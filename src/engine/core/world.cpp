#include "engine/core/world.h"

#include <algorithm>
#include <deque>

#include "engine/core/routine_scheduler.h"
#include "engine/core/tween_system.h"

namespace World {
namespace {

constexpr uint32_t NOWHERE = UINT32_MAX;

// Every list keeps creation order. An entry is nulled when its object or component goes (each
// knows its place, so that is one store) and dropped by the next Compact.
std::vector<GameObject*> g_objects;
std::vector<GameObject*> g_templateObjects;
std::vector<Component*> g_behaviours;
// Places in g_behaviours of the components whose class overrides FixedUpdate / Update, ascending:
// most components have neither hook, and the frame walks only these.
std::vector<uint32_t> g_hookUsers[2];
// Entries nulled since the last Compact.
size_t g_objectHoles = 0;
size_t g_behaviourHoles = 0;
// Raised whenever a component is added to or dropped from g_behaviours, moves in it, starts, or is
// enabled or disabled, and whenever an active flag or a parent changes (EngineAccess::
// HierarchyChanged): it stamps everything the frame's check of a hook user reads.
uint64_t g_behaviourChanges = 0;

// The components of a hook's user list that passed the frame's check at the last full walk, with
// their places in it, and what that walk saw: while the stamp and the list's length stand, every
// other user would fail the check again (pooled bots, hidden effects), so a pass visits only these.
struct LiveUsers {
    struct User {
        Component* component;
        uint32_t place;  // in the hook's user list
    };
    std::vector<User> users;
    uint64_t changes = 0;
    size_t count = SIZE_MAX;
};
LiveUsers g_liveUsers[2];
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

void AddObject(std::vector<GameObject*>& list, GameObject& object) {
    EngineAccess::ListIndex(object) = static_cast<uint32_t>(list.size());
    list.push_back(&object);
}

void RemoveObject(GameObject& object) {
    auto& list = object.IsTemplate() ? g_templateObjects : g_objects;
    uint32_t& index = EngineAccess::ListIndex(object);
    if (index < list.size() && list[index] == &object) {
        list[index] = nullptr;
        ++g_objectHoles;
    }
    index = NOWHERE;
}

void AddBehaviour(Component& c) {
    ++g_behaviourChanges;
    auto index = static_cast<uint32_t>(g_behaviours.size());
    EngineAccess::BehaviourIndex(c) = index;
    const TypeInfo& type = c.GetType();
    if (type.hasFixedUpdate)
        g_hookUsers[static_cast<int>(FrameHook::FixedUpdate)].push_back(index);
    if (type.hasUpdate)
        g_hookUsers[static_cast<int>(FrameHook::Update)].push_back(index);
    g_behaviours.push_back(&c);
}

void RemoveBehaviour(Component& c) {
    uint32_t& index = EngineAccess::BehaviourIndex(c);
    if (index < g_behaviours.size() && g_behaviours[index] == &c) {
        g_behaviours[index] = nullptr;
        ++g_behaviourHoles;
        ++g_behaviourChanges;
    }
    index = NOWHERE;
}

/// Drops the nulled entries of an object list, keeping the order, and tells the others their places.
void CompactObjects(std::vector<GameObject*>& list) {
    size_t kept = 0;
    for (GameObject* object : list) {
        if (!object)
            continue;
        EngineAccess::ListIndex(*object) = static_cast<uint32_t>(kept);
        list[kept++] = object;
    }
    list.resize(kept);
}

void CompactBehaviours() {
    ++g_behaviourChanges;
    size_t next[2] = {0, 0};  // read positions in the hook lists
    size_t kept[2] = {0, 0};  // write positions
    size_t write = 0;
    for (size_t read = 0; read < g_behaviours.size(); ++read) {
        Component* c = g_behaviours[read];
        for (int h = 0; h < 2; ++h) {
            std::vector<uint32_t>& users = g_hookUsers[h];
            if (next[h] < users.size() && users[next[h]] == read) {
                ++next[h];
                if (c)
                    users[kept[h]++] = static_cast<uint32_t>(write);
            }
        }
        if (!c)
            continue;
        EngineAccess::BehaviourIndex(*c) = static_cast<uint32_t>(write);
        g_behaviours[write++] = c;
    }
    g_behaviours.resize(write);
    for (int h = 0; h < 2; ++h)
        g_hookUsers[h].resize(kept[h]);
}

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
            AddBehaviour(*c);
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
    RemoveObject(*object);
    for (const auto& c : object->Components())
        RemoveBehaviour(*c);
    delete object;
    EngineAccess::StructureChanged();
}

}  // namespace

}  // namespace World

void EngineAccess::BehaviourChanged() {
    ++World::g_behaviourChanges;
}

namespace World {

const std::vector<GameObject*>& Objects() {
    return g_objects;
}
const std::vector<Component*>& Behaviours() {
    return g_behaviours;
}

namespace {
bool Due(Component* c) {
    return c && EngineAccess::Started(*c) && c->IsActiveAndEnabled();
}

bool Unchanged(const LiveUsers& live) {
    return live.changes == g_behaviourChanges;
}
}  // namespace

template <FrameHook HOOK>
void Call(Component& c) {
    if constexpr (HOOK == FrameHook::Update)
        c.Update();
    else
        c.FixedUpdate();
}

template <FrameHook HOOK>
void CallEachOf() {
    const std::vector<uint32_t>& users = g_hookUsers[static_cast<int>(HOOK)];
    size_t count = users.size();  // components made during the pass wait for their Start
    LiveUsers& live = g_liveUsers[static_cast<int>(HOOK)];
    if (!Unchanged(live) || live.count != count) {
        live.users.clear();
        live.users.reserve(count);  // room for every user: later walks allocate nothing
        for (size_t i = 0; i < count; ++i) {
            if (Component* c = g_behaviours[users[i]]; Due(c))
                live.users.push_back({c, static_cast<uint32_t>(i)});
        }
        live.changes = g_behaviourChanges;
        live.count = count;
    }
    // While the stamp stands, each of these still passes the check. A hook may change what the
    // check reads for the ones after it: then the rest of the list is walked in full, each user
    // checked right before its call.
    for (size_t k = 0; k < live.users.size(); ++k) {
        Call<HOOK>(*live.users[k].component);
        if (!Unchanged(live)) {
            live.count = SIZE_MAX;
            for (size_t j = live.users[k].place + 1; j < count; ++j) {
                Component* later = g_behaviours[users[j]];
                if (Due(later))
                    Call<HOOK>(*later);
            }
            return;
        }
    }
}

void CallEach(FrameHook hook) {
    if (hook == FrameHook::Update)
        CallEachOf<FrameHook::Update>();
    else
        CallEachOf<FrameHook::FixedUpdate>();
}

void RegisterObject(GameObject& object) {
    AddObject(g_objects, object);
}

void RegisterTemplateObject(GameObject& object) {
    AddObject(g_templateObjects, object);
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
    ++g_behaviourChanges;
    if (!EngineAccess::Awoken(c) || !c.GetGameObject().ActiveInHierarchy() || c.GetGameObject().IsTemplate())
        return;
    CallEnable(c);
}

void DisableComponent(Component& c) {
    ++g_behaviourChanges;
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
            ++g_behaviourChanges;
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
            RemoveBehaviour(*c);
            auto& list = EngineAccess::ComponentList(c->GetGameObject());
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end()) {
                list.erase(it);
                EngineAccess::StructureChanged();
            }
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
    // By index: a destroyed subtree nulls its later entries, and a hook may add objects.
    for (size_t i = 0; i < g_objects.size(); ++i) {
        GameObject* object = g_objects[i];
        if (object && !object->GetTransform().Parent())
            DestroyNow(*object);
    }
    for (size_t i = 0; i < g_templateObjects.size(); ++i) {
        GameObject* object = g_templateObjects[i];
        if (object && !object->GetTransform().Parent())
            DestroyNow(*object);
    }
    g_objects.clear();
    g_templateObjects.clear();
    g_behaviours.clear();
    for (std::vector<uint32_t>& users : g_hookUsers)
        users.clear();
    g_objectHoles = 0;
    g_behaviourHoles = 0;
    ++g_behaviourChanges;
    g_pendingStart.clear();
    g_destroyQueue.clear();
    g_componentDestroyQueue.clear();
}

void Compact() {
    // Entries are only ever nulled through RemoveObject / RemoveBehaviour, which count them: with no
    // holes the lists hold no null.
    if (g_objectHoles > 0) {
        CompactObjects(g_objects);
        CompactObjects(g_templateObjects);
        g_objectHoles = 0;
    }
    if (g_behaviourHoles > 0) {
        CompactBehaviours();
        g_behaviourHoles = 0;
    }
}

}  // namespace World
