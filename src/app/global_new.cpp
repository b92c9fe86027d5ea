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
// Set once the thread's cache is gone (the thread is ending): its last blocks go straight to free.
thread_local bool t_cacheGone = false;

struct ThreadCache {
    SmallBlockCache cache;
    ~ThreadCache() {
        cache.Release();
        t_cacheGone = true;
    }
};
thread_local ThreadCache t_cache;

void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        void* block = t_cacheGone ? std::malloc(size == 0 ? 1 : size) : t_cache.cache.Allocate(size);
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
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}

void operator delete(void* block) noexcept {
    if (t_cacheGone)
        std::free(block);
    else
        t_cache.cache.Free(block);
}

void operator delete[](void* block) noexcept {
    operator delete(block);
}

void operator delete(void* block, std::size_t size) noexcept {
    if (t_cacheGone)
        std::free(block);
    else
        t_cache.cache.Free(block, size);
}

void operator delete[](void* block, std::size_t size) noexcept {
    operator delete(block, size);
}

#endif
