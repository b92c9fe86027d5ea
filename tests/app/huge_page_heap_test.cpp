// The game's heap stretch for huge pages: malloc's heap grows once by the whole stretch (and keeps
// it after the blocks that made it grow are freed) and the stretch is marked for huge pages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/huge_page_heap.h"

namespace {

// The VmFlags line of the mapping that holds `address`, or "" when none does.
std::string FlagsOfMappingAt(uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        uintptr_t begin = 0;
        uintptr_t end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') < line.find(':'))
            inside = address >= begin && address < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

TEST(HugePageHeap, TheHeapGrowsOnceByTheStretchWhichIsMarkedForHugePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "only glibc's own malloc keeps the heap this grows";
#endif
    auto before = reinterpret_cast<uintptr_t>(::sbrk(0));
    HugePageHeap::Prepare();
    auto after = reinterpret_cast<uintptr_t>(::sbrk(0));
    // The pad less what the top of the heap already held.
    EXPECT_GE(after - before, HugePageHeap::STRETCH_BYTES - (512u << 10));
    HugePageHeap::Prepare();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(::sbrk(0)), after);

    constexpr uintptr_t HUGE_PAGE = uintptr_t{2} << 20;
    uintptr_t inside = ((before + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1)) + HUGE_PAGE;
    ASSERT_LT(inside, after);
    if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
        std::string flags = FlagsOfMappingAt(inside);
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    }
}

}  // namespace
