/*
 * Runs coroutines that belong to components, one step at a time. Start takes over the coroutine,
 * gives it a slot and runs its first step at once; ResumeDue then resumes those whose wait is
 * over, and the frame is destroyed when the routine ends, is stopped or has lost its owner. Slots
 * are reused, so handles pair an index with a generation.
 */
#include "engine/core/routine_scheduler.h"

#include <array>
#include <new>
#include <vector>

#include "engine/core/object_table.h"
#include "engine/core/slot_table.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace {

struct RoutineSlot {
    Routine::Handle handle;
    ObjectId owner;
    bool running = false;
    bool stopRequested = false;
};

SlotTable<RoutineSlot> g_slots;

// The slot is given back before the frame is destroyed, because that runs the destructors of the
// routine's locals, which may call into the scheduler again.
void Release(uint32_t index) {
    Routine::Handle handle = g_slots[index].handle;
    g_slots.Release(index);
    if (handle)
        handle.destroy();
}

// While `running` is set, Stop only leaves a request, as destroying a coroutine in the middle of
// its step is undefined; the request is carried out here after the step.
void ResumeSlot(uint32_t index) {
    g_slots[index].running = true;
    Routine::Handle handle = g_slots[index].handle;
    handle.resume();
    RoutineSlot& slot = g_slots[index];  // the table may have grown during the step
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

// Index of the smallest class that fits: 100 bytes gives 1 (128 bytes), and 5000 gives -1, which
// bypasses the pool.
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

// `size` must be the one given at allocation, or the block lands in the wrong class.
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
    uint32_t index = g_slots.Acquire();
    RoutineSlot& slot = g_slots[index];
    slot.handle = handle;
    slot.owner = owner.Id();
    // Taken before the first step, which may already finish the routine and release the slot.
    RoutineHandle result{index, g_slots.Generation(index)};
    ResumeSlot(index);
    return result;
}

// A routine asked to stop counts as stopped at once, though its frame lives until the step
// suspends.
bool IsRunning(const RoutineHandle& handle) {
    const RoutineSlot* slot = g_slots.Find(handle.slot, handle.generation);
    return slot && !slot->stopRequested;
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
    for (uint32_t i = 1; i < g_slots.End(); ++i) {
        if (!g_slots.IsLive(i) || !(g_slots[i].owner == id))
            continue;
        if (g_slots[i].running) {
            g_slots[i].stopRequested = true;
        } else {
            Release(i);
        }
    }
}

void ResumeDue() {
    double now = Time::GameTime();
    uint64_t frame = Time::FrameCount();
    // Fixed up front, so slots added by routines started during this pass are not visited.
    uint32_t count = g_slots.End();
    for (uint32_t i = 1; i < count; ++i) {
        if (!g_slots.IsLive(i))
            continue;
        RoutineSlot& slot = g_slots[i];
        if (slot.running)
            continue;
        auto& promise = slot.handle.promise();
        // A routine suspended in frame 10 waits for at least frame 11, and beyond that until game
        // time reaches `resumeAt`.
        if (promise.suspendedInFrame >= frame || promise.resumeAt > now)
            continue;
        if (!ObjectTable::Resolve(slot.owner)) {
            Release(i);
            continue;
        }
        ResumeSlot(i);
    }
}

// Does not look at `running`, so it must not be called from inside a routine's step.
void Reset() {
    for (uint32_t i = 1; i < g_slots.End(); ++i) {
        if (g_slots.IsLive(i))
            Release(i);
    }
}

size_t RunningCount() {
    return g_slots.LiveCount();
}

}  // namespace RoutineScheduler
