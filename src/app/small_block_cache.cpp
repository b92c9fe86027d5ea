#include "app/small_block_cache.h"

#include <malloc.h>

#include <cstdlib>

namespace {
// The class of a request: blocks of class c hold c * GRANULE bytes (class 1 for empty requests).
size_t ClassOf(size_t size) {
    return size == 0 ? 1 : (size + SmallBlockCache::GRANULE - 1) / SmallBlockCache::GRANULE;
}
}  // namespace

void* SmallBlockCache::Allocate(size_t size) {
    size_t sizeClass = ClassOf(size);
    if (sizeClass >= CLASSES)
        return std::malloc(size);
    if (Block* block = _heads[sizeClass]) {
        _heads[sizeClass] = block->next;
        --_counts[sizeClass];
        return block;
    }
    // The whole class size, so that any block of the class serves any request of it.
    return std::malloc(sizeClass * GRANULE);
}

void SmallBlockCache::Free(void* block, size_t size) {
    if (!block)
        return;
    size_t sizeClass = ClassOf(size);
    if (sizeClass >= CLASSES) {
        std::free(block);
        return;
    }
    Keep(block, sizeClass);
}

void SmallBlockCache::Free(void* block) {
    if (!block)
        return;
    // A block holds at least what malloc says it can: class c needs c * GRANULE of it.
    size_t sizeClass = malloc_usable_size(block) / GRANULE;
    if (sizeClass == 0 || sizeClass >= CLASSES) {
        std::free(block);
        return;
    }
    Keep(block, sizeClass);
}

void SmallBlockCache::Keep(void* block, size_t sizeClass) {
    if (_counts[sizeClass] >= KEPT_PER_CLASS) {
        std::free(block);
        return;
    }
    auto* kept = static_cast<Block*>(block);
    kept->next = _heads[sizeClass];
    _heads[sizeClass] = kept;
    ++_counts[sizeClass];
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
