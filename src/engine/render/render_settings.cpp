/*
 * Holds the fog and ambient light of the whole engine in one global, which SceneRenderer::Draw
 * reads through the getters for each camera. Values stay until they are set again or Reset
 * restores the defaults.
 */
#include "engine/render/render_settings_state.h"
#include "platform/rendering.h"

namespace {
// The initialisers are the defaults that Reset returns to, so a new setting needs its own here.
struct Settings {
    bool fog = false;
    Color fogColor{0.75f, 0.88f, 0.97f, 1};
    float fogStart = 25;
    float fogEnd = 90;
    Color heightFogColor{0.16f, 0.20f, 0.30f, 1};
    Color ambientSky{0.50f, 0.55f, 0.62f, 1};
    Color ambientGround{0.30f, 0.28f, 0.27f, 1};
};
Settings g_settings;
}  // namespace

void RenderSettingsState::Reset() {
    g_settings = Settings{};
}

namespace RenderSettings {
bool Fog() {
    return g_settings.fog;
}
void SetFog(bool enabled) {
    g_settings.fog = enabled;
}
// The reference points into g_settings, so a kept one shows later changes and resets as well.
const Color& FogColor() {
    return g_settings.fogColor;
}
void SetFogColor(const Color& color) {
    g_settings.fogColor = color;
}
float FogStart() {
    return g_settings.fogStart;
}
float FogEnd() {
    return g_settings.fogEnd;
}
void SetFogRange(float start, float end) {
    g_settings.fogStart = start;
    g_settings.fogEnd = end;
}
const Color& HeightFogColor() {
    return g_settings.heightFogColor;
}
void SetHeightFogColor(const Color& color) {
    g_settings.heightFogColor = color;
}
const Color& AmbientSky() {
    return g_settings.ambientSky;
}
const Color& AmbientGround() {
    return g_settings.ambientGround;
}
void SetAmbient(const Color& sky, const Color& ground) {
    g_settings.ambientSky = sky;
    g_settings.ambientGround = ground;
}
}  // namespace RenderSettings
