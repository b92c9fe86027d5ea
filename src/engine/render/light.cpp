/*
 * Enters enabled lights in the active RenderModule's list and takes them out when disabled.
 */
#include "engine/render/render_module.h"
#include "platform/rendering.h"

LK_REGISTER_COMPONENT(Light, "Light")

void Light::Reflect(Reflector<Light>& r) {
    r.Field("color", &Light::_color)
        .Field("intensity", &Light::_intensity)
        .Field("shadowStrength", &Light::_shadowStrength)
        .Field("shadowDistance", &Light::_shadowDistance);
}

// The sun is whichever light stands first in the module's list; null without a module or any
// lights.
Light* Light::Sun() {
    RenderModule* module = RenderModule::Active();
    if (!module || module->Lights().empty())
        return nullptr;
    return module->Lights().front();
}

void Light::OnEnable() {
    if (RenderModule* module = RenderModule::Active())
        module->Add(*this);
}
void Light::OnDisable() {
    if (RenderModule* module = RenderModule::Active())
        module->Remove(*this);
}
