#pragma once
/// Freed small heap blocks kept by size class in front of malloc, for reuse by the next request of
/// the class. Starting a level makes and drops tens of thousands of small blocks (the parsed
/// documents of the scene and of every template it places); malloc keeps only a few freed blocks of
/// a size at hand and sorts the rest back into its bins, which costs more than the work done with
/// them. One cache serves one thread; its kept blocks stay until Release.

#include <cstddef>
#include <cstdint>

class SmallBlockCache {
public:
    static constexpr size_t GRANULE = 16;
    /// Larger requests go to malloc and back to free as they are.
    static constexpr size_t LARGEST = 256;
    /// Past this many freed blocks of a class, the next ones go back to free.
    static constexpr uint32_t KEPT_PER_CLASS = 4096;

    constexpr SmallBlockCache() = default;
    SmallBlockCache(const SmallBlockCache&) = delete;
    SmallBlockCache& operator=(const SmallBlockCache&) = delete;

    /// A block of at least `size` bytes that free() or Free takes back; nullptr when malloc has none.
    void* Allocate(size_t size) {
        size_t sizeClass = ClassOf(size);
        if (sizeClass < CLASSES) {
            if (Block* block = _heads[sizeClass]) {
                _heads[sizeClass] = block->next;
                --_counts[sizeClass];
                return block;
            }
        }
        return AllocateFromMalloc(size, sizeClass);
    }
    /// Takes back a block of Allocate; `size` is what was asked for.
    void Free(void* block, size_t size) {
        size_t sizeClass = ClassOf(size);
        if (block && sizeClass < CLASSES && _counts[sizeClass] < KEPT_PER_CLASS) {
            Keep(block, sizeClass);
            return;
        }
        FreeToMalloc(block);
    }
    /// The same when the size is not known (malloc knows the block's).
    void Free(void* block);
    /// Hands every kept block back to free().
    void Release();
    /// How many freed blocks are kept, of every class.
    size_t Kept() const;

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
    static void* AllocateFromMalloc(size_t size, size_t sizeClass);
    static void FreeToMalloc(void* block);

    Block* _heads[CLASSES] = {};
    uint32_t _counts[CLASSES] = {};
};
