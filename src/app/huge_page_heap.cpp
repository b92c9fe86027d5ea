#include "app/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void HugePageHeap::Prepare() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t HUGE_PAGE_BYTES = uintptr_t{2} << 20;
    auto before = reinterpret_cast<uintptr_t>(::sbrk(0));
    // The heap grows by the stretch at its next growth and keeps it when blocks are freed (a trim
    // leaves the pad). Blocks below malloc's mmap threshold are taken until the heap has grown:
    // only what the top of the heap still held is in them.
    ::mallopt(M_TOP_PAD, static_cast<int>(STRETCH_BYTES));
    constexpr size_t STEP_BYTES = 64u << 10;
    constexpr int MOST_STEPS = 8;
    void* taken[MOST_STEPS] = {};
    int count = 0;
    while (count < MOST_STEPS && reinterpret_cast<uintptr_t>(::sbrk(0)) == before)
        if (!(taken[count++] = std::malloc(STEP_BYTES)))
            break;
    while (count > 0)
        std::free(taken[--count]);
    auto after = reinterpret_cast<uintptr_t>(::sbrk(0));
    uintptr_t begin = (before + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    uintptr_t end = after & ~(HUGE_PAGE_BYTES - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}
