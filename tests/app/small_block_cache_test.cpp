// The game's small-block cache: a freed block comes back for the next request of its size class,
// with room for the whole request, whichever way and on whichever thread it was freed; large
// blocks go to malloc and back; when the reserved stretch is used up, new blocks come from malloc.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <thread>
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
            std::memset(again, 0xcd, c.askedSize);
            EXPECT_EQ(cache.Kept(), 0u);
            cache.Free(again, c.askedSize);
            cache.Release();
        }
    }
}

TEST(SmallBlockCache, NewBlocksOfAClassDoNotOverlapAndOtherClassesAreNotHandedOut) {
    SmallBlockCache cache;
    std::vector<char*> blocks;
    for (size_t size : {size_t{16}, size_t{17}, size_t{48}, size_t{256}}) {
        // More than a chunk holds, so that blocks of a class come from several chunks.
        for (size_t i = 0; i < 2 * SmallBlockCache::CHUNK_BYTES / size; ++i) {
            auto* block = static_cast<char*>(cache.Allocate(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, static_cast<int>(size), size);
            blocks.push_back(block);
        }
    }
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a block handed out twice";

    void* small = cache.Allocate(16);
    cache.Free(small, 16);
    void* other = cache.Allocate(17);
    EXPECT_NE(other, small) << "a 17-byte request needs a 32-byte block";
    cache.Free(other, 17);
    EXPECT_EQ(cache.Kept(), 2u);

    // (A block from malloc freed without its size is kept when malloc's room in it fills a class:
    // one of 257 bytes may serve 256-byte requests.)
    for (size_t size : {SmallBlockCache::LARGEST + SmallBlockCache::GRANULE + 1, size_t{300}, size_t{4096}}) {
        void* large = cache.Allocate(size);
        EXPECT_FALSE(SmallBlockCache::InRegion(large));
        std::memset(large, 0, size);
        cache.Free(large, size);
        void* unsized = cache.Allocate(size);
        cache.Free(unsized);
    }
    EXPECT_EQ(cache.Kept(), 2u) << "large blocks go back to free";
    cache.Release();
    EXPECT_EQ(cache.Kept(), 0u);
    cache.Free(nullptr);
    cache.Free(nullptr, 8);
}

TEST(SmallBlockCache, ABlockFreedOnAnotherThreadServesThatThread) {
    SmallBlockCache mine;
    void* sized = mine.Allocate(40);
    void* unsized = mine.Allocate(200);
    std::thread other([&] {
        SmallBlockCache theirs;
        theirs.Free(sized, 40);
        theirs.Free(unsized);
        EXPECT_EQ(theirs.Allocate(33), sized);
        EXPECT_EQ(theirs.Allocate(193), unsized);
        theirs.Free(sized, 33);
        theirs.Free(unsized, 193);
        theirs.Release();
    });
    other.join();
    mine.Release();
}

TEST(SmallBlockCache, ABlockOfAThreadWithoutACacheFillsTheClassACacheKeepsItFor) {
    // A thread past its cache's end allocates from malloc; another thread's sized delete then keeps
    // the block for its class, whose largest request it must hold.
    SmallBlockCache cache;
    for (size_t size : {size_t{0}, size_t{1}, size_t{20}, size_t{100}, size_t{250}}) {
        void* block = SmallBlockCache::AllocateUncached(size);
        ASSERT_NE(block, nullptr);
        cache.Free(block, size);
        size_t classBytes = size == 0 ? SmallBlockCache::GRANULE
                                      : (size + SmallBlockCache::GRANULE - 1) / SmallBlockCache::GRANULE *
                                            SmallBlockCache::GRANULE;
        void* again = cache.Allocate(classBytes);
        EXPECT_EQ(again, block) << size;
        EXPECT_GE(malloc_usable_size(again), classBytes) << size;
        std::memset(again, 0xef, classBytes);
        cache.Free(again, classBytes);
    }
    void* large = SmallBlockCache::AllocateUncached(1000);
    EXPECT_GE(malloc_usable_size(large), 1000u);
    cache.Free(large, 1000);
    cache.Release();
}

// Last, as it uses up the reserved stretch for the rest of the program.
TEST(SmallBlockCache, ZUsedUpStretchHandsOutMallocBlocksWhichGoBackToFree) {
    SmallBlockCache cache;
    void* block = nullptr;
    for (size_t i = 0; i <= SmallBlockCache::REGION_BYTES / SmallBlockCache::LARGEST; ++i) {
        block = cache.Allocate(SmallBlockCache::LARGEST);
        ASSERT_NE(block, nullptr);
        if (!SmallBlockCache::InRegion(block))
            break;
    }
    ASSERT_FALSE(SmallBlockCache::InRegion(block));
    std::memset(block, 1, SmallBlockCache::LARGEST);
    cache.Free(block);
    EXPECT_EQ(cache.Kept(), 1u);
    EXPECT_EQ(cache.Allocate(SmallBlockCache::LARGEST), block);
    cache.Free(block, SmallBlockCache::LARGEST);
    cache.Release();
    EXPECT_EQ(cache.Kept(), 0u);
}

}  // namespace
