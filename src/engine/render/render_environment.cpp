/*
 * Copies a scene's fog and ambient values from the component's registered fields into the global
 * RenderSettings when it awakes.
 */
#include "platform/rendering.h"

LK_REGISTER_COMPONENT(RenderEnvironment, "RenderEnvironment")

void RenderEnvironment::Reflect(Reflector<RenderEnvironment>& r) {
    r.Field("fog", &RenderEnvironment::_fog)
        .Field("fogColor", &RenderEnvironment::_fogColor)
        .Field("fogStart", &RenderEnvironment::_fogStart)
        .Field("fogEnd", &RenderEnvironment::_fogEnd)
        .Field("heightFogColor", &RenderEnvironment::_heightFogColor)
        .Field("ambientSky", &RenderEnvironment::_ambientSky)
        .Field("ambientGround", &RenderEnvironment::_ambientGround);
}

// There is one set for the whole engine: if several components awake, the last one wins, and later
// field changes are not passed on here.
void RenderEnvironment::Awake() {
    RenderSettings::SetFog(_fog);
    RenderSettings::SetFogColor(_fogColor);
    RenderSettings::SetFogRange(_fogStart, _fogEnd);
    RenderSettings::SetHeightFogColor(_heightFogColor);
    RenderSettings::SetAmbient(_ambientSky, _ambientGround);
}
