#pragma once
/// Timed routines: C++20 coroutines owned by a component. The first step runs inside
/// `StartRoutine`; `co_await Wait(s)` resumes after the frame's Update once `s` seconds of game time
/// have passed, `co_await NextFrame()` on the next frame. A routine ends when it returns, when its
/// owner stops it, or when the owner's scene object is deactivated or destroyed.
///
///     Routine DelayStart() { co_await Wait(_startAnimTime); StartGame(); }
///     _delay = StartRoutine(DelayStart());

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace detail {
void* AllocateRoutineFrame(size_t size);
void FreeRoutineFrame(void* frame, size_t size);
double RoutineClockNow();
uint64_t RoutineFrameNumber();
}  // namespace detail

class Routine {
public:
    struct promise_type {
        double resumeAt = 0;
        uint64_t suspendedInFrame = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // Frames come from the engine's pool, so starting routines during play does not allocate.
        static void* operator new(size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, size_t size) { detail::FreeRoutineFrame(frame, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = nullptr; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_handle)
            _handle.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = _handle;
        _handle = nullptr;
        return h;
    }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle _handle;
};

/// Suspends the routine for `seconds` of game time (at least until the next frame).
struct Wait {
    explicit Wait(float waitSeconds) : seconds(waitSeconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().resumeAt = detail::RoutineClockNow() + seconds;
        h.promise().suspendedInFrame = detail::RoutineFrameNumber();
    }
    void await_resume() const noexcept {}
};

/// Suspends the routine until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().resumeAt = 0;
        h.promise().suspendedInFrame = detail::RoutineFrameNumber();
    }
    void await_resume() const noexcept {}
};

/// Names one started routine; empty when none. Stale handles are harmless.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != 0; }
    /// Still waiting or running.
    bool IsRunning() const;
};
