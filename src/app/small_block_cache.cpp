#include "app/small_block_cache.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {
constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;
}

char* SmallBlockCache::NewChunk(size_t sizeClass) {
    // Reserved once for the process; MAP_NORESERVE asks for address space, not memory.
    static char* const region = [] {
        void* at = ::mmap(nullptr, REGION_BYTES + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED)
            return static_cast<char*>(nullptr);
        // Aligned to a huge page and marked for them: a level's start then takes one page fault
        // per 2 MiB of blocks instead of one per 4 KiB.
        auto address = reinterpret_cast<uintptr_t>(at);
        auto aligned = (address + HUGE_PAGE_BYTES - 1) & ~uintptr_t{HUGE_PAGE_BYTES - 1};
        char* begin = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(begin, REGION_BYTES, MADV_HUGEPAGE);
#endif
        s_regionBegin.store(begin, std::memory_order_relaxed);
        return begin;
    }();
    if (!region)
        return nullptr;
    size_t index = s_chunksTaken.fetch_add(1, std::memory_order_relaxed);
    if (index >= REGION_BYTES / CHUNK_BYTES)
        return nullptr;
    // Written before any block of the chunk is handed out, so a thread given one sees it.
    s_chunkClass[index] = static_cast<unsigned char>(sizeClass);
    return region + index * CHUNK_BYTES;
}

void* SmallBlockCache::AllocateNew(size_t size, size_t sizeClass) {
    if (sizeClass >= CLASSES)
        return std::malloc(size);
    size_t bytes = sizeClass * GRANULE;
    if (char* chunk = NewChunk(sizeClass)) {
        _cutAt[sizeClass] = chunk + bytes;
        _cutEnd[sizeClass] = chunk + CHUNK_BYTES;
        return chunk;
    }
    // The whole class size, so that the block serves any request of the class later.
    return std::malloc(bytes);
}

void SmallBlockCache::FreeToMalloc(void* block) {
    std::free(block);
}

void SmallBlockCache::Free(void* block) {
    if (!block)
        return;
    if (InRegion(block)) {
        size_t chunk =
            static_cast<size_t>(static_cast<char*>(block) - s_regionBegin.load(std::memory_order_relaxed)) /
            CHUNK_BYTES;
        Keep(block, s_chunkClass[chunk]);
        return;
    }
    // A block from malloc holds at least what malloc says it can: class c needs c * GRANULE of it.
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
            if (!InRegion(block))
                std::free(block);
        }
        _counts[c] = 0;
        _cutAt[c] = nullptr;
        _cutEnd[c] = nullptr;
    }
}

size_t SmallBlockCache::Kept() const {
    size_t kept = 0;
    for (uint32_t count : _counts)
        kept += count;
    return kept;
}
