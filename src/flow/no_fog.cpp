/*
 * Records the fog setting once in Start, turns fog off before each render and restores the
 * recorded value afterwards.
 */
#include "flow/no_fog.h"

#include "platform/rendering.h"

LK_REGISTER_COMPONENT(NoFog, "NoFog")
void NoFog::Reflect(Reflector<NoFog>&) {}

void NoFog::Start() {
    doWeHaveFogInScene = RenderSettings::Fog();
}
void NoFog::OnPreRender(Camera&) {
    RenderSettings::SetFog(false);
}
void NoFog::OnPostRender(Camera&) {
    RenderSettings::SetFog(doWeHaveFogInScene);
}
