#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests that render use Mesa's offscreen context; no display is needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
