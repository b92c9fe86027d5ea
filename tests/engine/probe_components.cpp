/*
 * Registers the test components under the type names scene files use, with the fields those files
 * may set, and keeps the hook log they share.
 */
#include "probe_components.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "platform/prefs.h"

// Built on the first call and never cleared here, so entries pile up until a caller empties it.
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

LK_REGISTER_COMPONENT(SettingsProbe, "SettingsProbe")
void SettingsProbe::Reflect(Reflector<SettingsProbe>& r) {
    r.Field("key", &SettingsProbe::key);
    r.Field("value", &SettingsProbe::value);
}
void SettingsProbe::Awake() {
    // The file is read before SetInt, so the text cannot include this component's own change.
    std::ifstream in(Engine::Config().dataDir / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    fileWhenAwake = text.str();
    Prefs::SetInt(key, value);
}
