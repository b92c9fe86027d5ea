/*
 * Replaces the global operator new and delete with malloc and free, counting allocations in one
 * atomic that Reset clears and Count reads.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> g_allocations{0};
}

namespace HeapCounter {
bool Enabled() {
#ifdef LK_NO_HEAP_COUNTER
    return false;
#else
    return true;
#endif
}

void Reset() {
    g_allocations = 0;
}
size_t Count() {
    return g_allocations;
}
}  // namespace HeapCounter

#ifndef LK_NO_HEAP_COUNTER
void* operator new(std::size_t size) {
    ++g_allocations;
    // malloc(0) may return null, which would look like exhausted memory, so a zero size asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwarding counts an array once.
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
