#pragma once
/// Small heap blocks by size class in front of malloc: new ones are cut from chunks of one reserved
/// stretch of address space, freed ones are kept for the next request of their class. Starting a
/// level makes and drops tens of thousands of small blocks (the parsed documents of the scene and
/// of every template it places); malloc works each one through its bins, which costs more than the
/// work done with them. One cache serves one thread; any thread may free a block of another's.

#include <atomic>
#include <cstddef>
#include <cstdint>

class SmallBlockCache {
public:
    static constexpr size_t GRANULE = 16;
    /// Larger requests go to malloc and back to free as they are.
    static constexpr size_t LARGEST = 256;
    /// Past this many kept blocks of a class, freed blocks that came from malloc go back to free.
    static constexpr uint32_t KEPT_PER_CLASS = 4096;
    /// The reserved stretch (address space only: pages are made as blocks are first written, 2 MiB
    /// huge pages where the system grants them) and the chunks it is cut into, each for one class.
    /// When it is used up, new blocks come from malloc.
    static constexpr size_t REGION_BYTES = size_t{64} << 20;
    static constexpr size_t CHUNK_BYTES = size_t{64} << 10;

    constexpr SmallBlockCache() = default;
    SmallBlockCache(const SmallBlockCache&) = delete;
    SmallBlockCache& operator=(const SmallBlockCache&) = delete;

    /// A block of at least `size` bytes; nullptr when there is no memory left.
    void* Allocate(size_t size) {
        size_t sizeClass = ClassOf(size);
        if (sizeClass < CLASSES) {
            if (Block* block = _heads[sizeClass]) {
                _heads[sizeClass] = block->next;
                --_counts[sizeClass];
                return block;
            }
            size_t bytes = sizeClass * GRANULE;
            if (static_cast<size_t>(_cutEnd[sizeClass] - _cutAt[sizeClass]) >= bytes) {
                char* block = _cutAt[sizeClass];
                _cutAt[sizeClass] += bytes;
                return block;
            }
        }
        return AllocateNew(size, sizeClass);
    }
    /// Takes back a block of Allocate; `size` is what was asked for.
    void Free(void* block, size_t size) {
        size_t sizeClass = ClassOf(size);
        if (block && sizeClass < CLASSES && (_counts[sizeClass] < KEPT_PER_CLASS || InRegion(block))) {
            Keep(block, sizeClass);
            return;
        }
        FreeToMalloc(block);
    }
    /// The same when the size is not known.
    void Free(void* block);
    /// A block from malloc for a thread without a cache. A small one holds its whole class: any
    /// cache it is later freed into with its size keeps it for every request of that class.
    static void* AllocateUncached(size_t size) {
        size_t sizeClass = ClassOf(size);
        return std::malloc(sizeClass < CLASSES ? sizeClass * GRANULE : size);
    }
    /// Hands every kept block that came from malloc back to free (those of the reserved stretch
    /// stay reserved) and forgets the rest of its chunks.
    void Release();
    /// How many freed blocks are kept, of every class.
    size_t Kept() const;
    /// Whether a block was cut from the reserved stretch.
    static bool InRegion(const void* block) {
        const char* at = static_cast<const char*>(block);
        const char* begin = s_regionBegin.load(std::memory_order_relaxed);
        return begin && at >= begin && at < begin + REGION_BYTES;
    }

private:
    static constexpr size_t CLASSES = LARGEST / GRANULE + 1;
    struct Block {
        Block* next;
    };
    // Blocks of class c hold c * GRANULE bytes (class 1 for empty requests).
    static constexpr size_t ClassOf(size_t size) { return size == 0 ? 1 : (size + GRANULE - 1) / GRANULE; }
    void Keep(void* block, size_t sizeClass) {
        auto* kept = static_cast<Block*>(block);
        kept->next = _heads[sizeClass];
        _heads[sizeClass] = kept;
        ++_counts[sizeClass];
    }
    // A new chunk for the class (or malloc when the stretch is used up), then the block from it.
    void* AllocateNew(size_t size, size_t sizeClass);
    static void FreeToMalloc(void* block);
    static char* NewChunk(size_t sizeClass);

    static inline std::atomic<char*> s_regionBegin{nullptr};
    static inline std::atomic<size_t> s_chunksTaken{0};
    static inline unsigned char s_chunkClass[REGION_BYTES / CHUNK_BYTES] = {};

    Block* _heads[CLASSES] = {};
    uint32_t _counts[CLASSES] = {};
    char* _cutAt[CLASSES] = {};
    char* _cutEnd[CLASSES] = {};
};
