#pragma once
/// Freed small heap blocks kept by size class in front of malloc, for reuse by the next request of
/// the class. Starting a level makes and drops tens of thousands of small blocks (the parsed
/// documents of the scene and of every template it places); malloc keeps only a few freed blocks of
/// a size at hand and sorts the rest back into its bins, which costs more than the work done with
/// them. One cache serves one thread.

#include <cstddef>
#include <cstdint>

class SmallBlockCache {
public:
    static constexpr size_t GRANULE = 16;
    /// Larger requests go to malloc and back to free as they are.
    static constexpr size_t LARGEST = 256;
    /// Past this many freed blocks of a class, the next ones go back to free.
    static constexpr uint32_t KEPT_PER_CLASS = 4096;

    SmallBlockCache() = default;
    SmallBlockCache(const SmallBlockCache&) = delete;
    SmallBlockCache& operator=(const SmallBlockCache&) = delete;
    ~SmallBlockCache() { Release(); }

    /// A block of at least `size` bytes that free() or Free takes back; nullptr when malloc has none.
    void* Allocate(size_t size);
    /// Takes back a block of Allocate; `size` is what was asked for.
    void Free(void* block, size_t size);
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
    void Keep(void* block, size_t sizeClass);

    Block* _heads[CLASSES] = {};
    uint32_t _counts[CLASSES] = {};
};
