#include "engine/core/routine_scheduler.h"

#include <array>
#include <new>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace {

struct RoutineSlot {
    Routine::Handle handle;
    ObjectId owner;
    uint32_t generation = 1;
    bool used = false;
    bool running = false;
    bool stopRequested = false;
};

std::vector<RoutineSlot> g_slots(1);  // slot 0 is the empty handle
std::vector<uint32_t> g_freeSlots;

void Release(uint32_t index) {
    RoutineSlot& slot = g_slots[index];
    Routine::Handle handle = slot.handle;
    slot.handle = nullptr;
    slot.used = false;
    slot.stopRequested = false;
    ++slot.generation;
    g_freeSlots.push_back(index);
    if (handle)
        handle.destroy();
}

void ResumeSlot(uint32_t index) {
    g_slots[index].running = true;
    Routine::Handle handle = g_slots[index].handle;
    handle.resume();
    RoutineSlot& slot = g_slots[index];  // the vector may have grown during the step
    slot.running = false;
    if (handle.done() || slot.stopRequested)
        Release(index);
}

// Coroutine frames are recycled by size class so that routines started during play reuse memory.
constexpr std::array<size_t, 7> FRAME_CLASSES{64, 128, 256, 512, 1024, 2048, 4096};
using FramePool = std::array<std::vector<void*>, FRAME_CLASSES.size()>;
// Never destroyed: routines may end during static destruction, and pooled frames stay reachable.
FramePool& Pool() {
    static FramePool* pool = new FramePool();
    return *pool;
}

int FrameClass(size_t size) {
    for (size_t i = 0; i < FRAME_CLASSES.size(); ++i) {
        if (size <= FRAME_CLASSES[i])
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

namespace detail {
void* AllocateRoutineFrame(size_t size) {
    int sizeClass = FrameClass(size);
    if (sizeClass < 0)
        return ::operator new(size);
    auto& pool = Pool()[sizeClass];
    if (pool.empty())
        return ::operator new(FRAME_CLASSES[sizeClass]);
    void* frame = pool.back();
    pool.pop_back();
    return frame;
}

void FreeRoutineFrame(void* frame, size_t size) {
    int sizeClass = FrameClass(size);
    if (sizeClass < 0) {
        ::operator delete(frame);
        return;
    }
    Pool()[sizeClass].push_back(frame);
}

double RoutineClockNow() {
    return Time::GameTime();
}
uint64_t RoutineFrameNumber() {
    return Time::FrameCount();
}
}  // namespace detail

bool RoutineHandle::IsRunning() const {
    return RoutineScheduler::IsRunning(*this);
}

namespace RoutineScheduler {

RoutineHandle Start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.Release();
    if (!handle)
        return {};
    // Routines of an inactive object do not start, as they would be stopped at once.
    if (!owner.GetGameObject().ActiveInHierarchy()) {
        handle.destroy();
        return {};
    }
    uint32_t index;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(g_slots.size());
        g_slots.push_back({});
    }
    RoutineSlot& slot = g_slots[index];
    slot.handle = handle;
    slot.owner = owner.Id();
    slot.used = true;
    RoutineHandle result{index, slot.generation};
    ResumeSlot(index);
    return result;
}

bool IsRunning(const RoutineHandle& handle) {
    if (handle.slot == 0 || handle.slot >= g_slots.size())
        return false;
    const RoutineSlot& slot = g_slots[handle.slot];
    return slot.used && slot.generation == handle.generation && !slot.stopRequested;
}

void Stop(const RoutineHandle& handle) {
    if (!IsRunning(handle))
        return;
    RoutineSlot& slot = g_slots[handle.slot];
    if (slot.running) {
        slot.stopRequested = true;  // destroyed once the running step suspends
    } else {
        Release(handle.slot);
    }
}

void StopAllOwnedBy(const Component& owner) {
    ObjectId id = owner.Id();
    for (uint32_t i = 1; i < g_slots.size(); ++i) {
        RoutineSlot& slot = g_slots[i];
        if (!slot.used || !(slot.owner == id))
            continue;
        if (slot.running) {
            slot.stopRequested = true;
        } else {
            Release(i);
        }
    }
}

void ResumeDue() {
    double now = Time::GameTime();
    uint64_t frame = Time::FrameCount();
    size_t count = g_slots.size();
    for (uint32_t i = 1; i < count; ++i) {
        RoutineSlot& slot = g_slots[i];
        if (!slot.used || slot.running)
            continue;
        auto& promise = slot.handle.promise();
        if (promise.suspendedInFrame >= frame || promise.resumeAt > now)
            continue;
        if (!detail::Resolve(slot.owner)) {
            Release(i);
            continue;
        }
        ResumeSlot(i);
    }
}

void Reset() {
    for (uint32_t i = 1; i < g_slots.size(); ++i) {
        if (g_slots[i].used)
            Release(i);
    }
}

size_t RunningCount() {
    size_t n = 0;
    for (const RoutineSlot& slot : g_slots)
        n += slot.used ? 1 : 0;
    return n;
}

}  // namespace RoutineScheduler
