#include "probe_components.h"

std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

LK_REGISTER_COMPONENT(HookProbe, "HookProbe")
void HookProbe::Reflect(Reflector<HookProbe>& r) {
    r.Field("value", &HookProbe::value);
    r.Field("other", &HookProbe::other);
    r.Field("otherProbe", &HookProbe::otherProbe);
    r.Field("points", &HookProbe::points);
}

Ref<ProbeManager> ProbeManager::INSTANCE;
LK_REGISTER_COMPONENT(ProbeManager, "ProbeManager")
void ProbeManager::Reflect(Reflector<ProbeManager>&) {}
