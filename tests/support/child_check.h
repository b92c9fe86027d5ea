#pragma once
/// For checks of what happens once per process (the sound bank is made once): the test body runs in
/// a fresh process of its own, a re-executed test program,
///
///     GTEST_FLAG_SET(death_test_style, "threadsafe");
///     EXPECT_EXIT({ ...; if (bad) FailInChild("what went wrong"); std::exit(0); },
///                 ::testing::ExitedWithCode(0), "");
///
/// and reports a failure through its exit code and message, which gtest shows.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FailInChild(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}
