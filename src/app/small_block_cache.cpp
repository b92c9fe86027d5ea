#include "app/small_block_cache.h"

#include <malloc.h>

#include <cstdlib>

void* SmallBlockCache::AllocateFromMalloc(size_t size, size_t sizeClass) {
    // A small block gets its whole class size, so that it serves any request of the class later.
    return std::malloc(sizeClass < CLASSES ? sizeClass * GRANULE : size);
}

void SmallBlockCache::FreeToMalloc(void* block) {
    std::free(block);
}

void SmallBlockCache::Free(void* block) {
    if (!block)
        return;
    // A block holds at least what malloc says it can: class c needs c * GRANULE of it.
    size_t sizeClass = malloc_usable_size(block) / GRANULE;
    if (sizeClass == 0 || sizeClass >= CLASSES || _counts[sizeClass] >= KEPT_PER_CLASS) {
        std::free(block);
        return;
    }
    Keep(block, sizeClass);
}

void SmallBlockCache::Release() {
    for (size_t c = 0; c < CLASSES; ++c) {
        while (Block* block = _heads[c]) {
            _heads[c] = block->next;
            std::free(block);
        }
        _counts[c] = 0;
    }
}

size_t SmallBlockCache::Kept() const {
    size_t kept = 0;
    for (uint32_t count : _counts)
        kept += count;
    return kept;
}
