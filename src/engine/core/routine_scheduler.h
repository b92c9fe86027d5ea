#pragma once
/// Runs the timed routines of all components: starts them, resumes the due ones after Update and
/// stops them with their owner.

#include "platform/routine.h"

class Component;

namespace RoutineScheduler {
RoutineHandle Start(Component& owner, Routine routine);
void Stop(const RoutineHandle& handle);
void StopAllOwnedBy(const Component& owner);
bool IsRunning(const RoutineHandle& handle);
/// Resumes every routine whose wait has ended (never in the frame it suspended in).
void ResumeDue();
/// Drops every routine (engine reset).
void Reset();
size_t RunningCount();
}  // namespace RoutineScheduler
