// The window a desktop run opens: its size as asked, or the whole screen with --fullscreen even
// where no window manager grows it (SDL's offscreen driver has none).

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/render_module.h"
#include "engine_fixture.h"

namespace {

class WindowTest : public EngineFixture {
protected:
    WindowTest() {
        config.display = Display::Window;
        config.soundCard = false;
        config.screenWidth = 540;
        config.screenHeight = 960;
    }
};

class FullscreenTest : public WindowTest {
protected:
    FullscreenTest() { config.fullscreen = true; }
};

TEST_F(WindowTest, AWindowHasTheAskedSize) {
    RenderModule& render = *RenderModule::Active();
    ASSERT_TRUE(render.HasDevice());
    RunFrames(2);
    EXPECT_EQ(render.ScreenWidth(), 540);
    EXPECT_EQ(render.ScreenHeight(), 960);
}

TEST_F(FullscreenTest, FillsTheScreenWithoutAWindowManager) {
    RenderModule& render = *RenderModule::Active();
    ASSERT_TRUE(render.HasDevice());
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    ASSERT_NE(desktop.w, 540) << "the test needs a screen of another size than the window";
    RunFrames(2);
    EXPECT_EQ(render.ScreenWidth(), desktop.w);
    EXPECT_EQ(render.ScreenHeight(), desktop.h);
    int w = 0, h = 0;
    SDL_GetWindowSize(render.Device().Window(), &w, &h);
    EXPECT_EQ(w, desktop.w) << "the window itself covers the screen, not only the frame";
    EXPECT_EQ(h, desktop.h);
}

}  // namespace
