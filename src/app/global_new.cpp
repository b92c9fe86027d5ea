// The game's operator new and delete: small blocks go through a per-thread SmallBlockCache.
// Sanitizer builds keep the sanitizer's own, which checks every use of the heap.

#include <cstdlib>
#include <new>

#include "app/small_block_cache.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LK_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LK_SANITIZED_HEAP 1
#endif

#ifndef LK_SANITIZED_HEAP

namespace {
// A thread's cache is armed by its first use, which also sets its release at the thread's end;
// once released, the thread's last blocks go straight to malloc and free (or, cut from the
// reserved stretch, stay there).
enum class CacheState : unsigned char { Unarmed, Armed, Gone };
constinit thread_local CacheState t_state = CacheState::Unarmed;
constinit thread_local SmallBlockCache t_cache;

struct CacheRelease {
    bool armed = false;
    ~CacheRelease() {
        t_cache.Release();
        t_state = CacheState::Gone;
    }
};
thread_local CacheRelease t_release;

// Whether the thread's cache may be used, arming it on first use.
bool CacheUsable() {
    if (t_state == CacheState::Armed)
        return true;
    if (t_state == CacheState::Gone)
        return false;
    t_release.armed = true;
    t_state = CacheState::Armed;
    return true;
}

// A block freed by a thread whose cache is gone.
void FreeUncached(void* block) {
    if (!SmallBlockCache::InRegion(block))
        std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        void* block = CacheUsable() ? t_cache.Allocate(size) : SmallBlockCache::AllocateUncached(size);
        if (block)
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
}  // namespace

void* operator new(std::size_t size) {
    if (t_state == CacheState::Armed) {
        if (void* block = t_cache.Allocate(size))
            return block;
    }
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* block) noexcept {
    if (CacheUsable())
        t_cache.Free(block);
    else
        FreeUncached(block);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete(void* block, std::size_t size) noexcept {
    if (t_state == CacheState::Armed || CacheUsable())
        t_cache.Free(block, size);
    else
        FreeUncached(block);
}

void operator delete[](void* block, std::size_t size) noexcept {
    operator delete(block, size);
}

#endif
