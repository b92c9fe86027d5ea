/*
 * Answers the screen's width and height from the active render module, or from the engine's
 * configured size while none is active.
 */
#include "engine/core/engine.h"
#include "engine/render/render_module.h"
#include "platform/rendering.h"

namespace Screen {
int Width() {
    RenderModule* module = RenderModule::Active();
    return module ? module->ScreenWidth() : Engine::Config().screenWidth;
}
int Height() {
    RenderModule* module = RenderModule::Active();
    return module ? module->ScreenHeight() : Engine::Config().screenHeight;
}
}  // namespace Screen
