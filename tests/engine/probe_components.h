#pragma once
/// Small components that record what the engine did to them, for the core's tests.

#include <string>
#include <vector>

#include "platform/scene.h"

/// Every hook call as "<object>.<Hook>", in order.
std::vector<std::string>& HookLog();

class HookProbe : public Component {
    LK_COMPONENT(HookProbe)
public:
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void OnDisable() override { Record("OnDisable"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void OnDestroy() override { Record("OnDestroy"); }

    int value = 0;
    Ref<GameObject> other;
    Ref<HookProbe> otherProbe;
    std::vector<Ref<Transform>> points;

private:
    void Record(const char* hook) { HookLog().push_back(GetGameObject().Name() + "." + hook); }
};

/// A singleton published on creation, as the game's managers do.
class ProbeManager : public Component {
    LK_COMPONENT(ProbeManager)
public:
    static Ref<ProbeManager> INSTANCE;
    void Awake() override { INSTANCE = this; }
};

/// Sets the setting `key` to `value` as it wakes, and notes what the settings file held then.
class SettingsProbe : public Component {
    LK_COMPONENT(SettingsProbe)
public:
    void Awake() override;

    std::string key;
    int value = 0;
    std::string fileWhenAwake;  // the file's text when Awake ran ("" when there was none)
};
