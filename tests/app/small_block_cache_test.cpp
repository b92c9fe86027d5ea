// The game's small-block cache: a freed block comes back for the next request of its size class,
// with room for the whole request, whichever way it was freed; large blocks and blocks past the
// cap go back to malloc.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/small_block_cache.h"

namespace {

TEST(SmallBlockCache, AFreedBlockServesTheNextRequestOfItsClassWhicheverWayItWasFreed) {
    struct Case {
        size_t freedSize;
        size_t askedSize;  // of the same class
    };
    const Case cases[] = {{0, 1}, {1, 16}, {16, 9}, {17, 32}, {100, 112}, {250, 256}, {256, 241}};
    for (bool sized : {true, false}) {
        for (const Case& c : cases) {
            SmallBlockCache cache;
            void* block = cache.Allocate(c.freedSize);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0xab, c.freedSize);
            if (sized)
                cache.Free(block, c.freedSize);
            else
                cache.Free(block);
            EXPECT_EQ(cache.Kept(), 1u) << c.freedSize;
            void* again = cache.Allocate(c.askedSize);
            EXPECT_EQ(again, block) << c.freedSize << " -> " << c.askedSize
                                    << (sized ? " sized" : " unsized");
            std::memset(again, 0xcd, c.askedSize);  // the sanitizers see a write past the block
            EXPECT_EQ(cache.Kept(), 0u);
            cache.Free(again, c.askedSize);
            cache.Release();
        }
    }
}

TEST(SmallBlockCache, OtherClassesLargeBlocksAndBlocksPastTheCapAreNotHandedOut) {
    SmallBlockCache cache;
    void* small = cache.Allocate(16);
    cache.Free(small, 16);
    void* other = cache.Allocate(17);
    EXPECT_NE(other, small) << "a 17-byte request needs a 32-byte block";
    cache.Free(other, 17);
    EXPECT_EQ(cache.Kept(), 2u);

    // (A block freed without its size is kept when malloc's room in it fills a class: one of 257
    // bytes may serve 256-byte requests.)
    for (size_t size : {SmallBlockCache::LARGEST + SmallBlockCache::GRANULE + 1, size_t{300}, size_t{4096}}) {
        void* large = cache.Allocate(size);
        std::memset(large, 0, size);
        cache.Free(large, size);
        void* unsized = cache.Allocate(size);
        cache.Free(unsized);
    }
    EXPECT_EQ(cache.Kept(), 2u) << "large blocks go back to free";

    std::vector<void*> blocks;
    for (uint32_t i = 0; i < SmallBlockCache::KEPT_PER_CLASS + 10; ++i)
        blocks.push_back(cache.Allocate(48));
    for (void* block : blocks)
        cache.Free(block, 48);
    EXPECT_EQ(cache.Kept(), 2u + SmallBlockCache::KEPT_PER_CLASS);

    cache.Free(nullptr);
    cache.Free(nullptr, 8);
    cache.Release();
    EXPECT_EQ(cache.Kept(), 0u);
}

}  // namespace
