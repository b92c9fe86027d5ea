/*
 * Builds the dialog scene as JSON in the test's temp folder, loads it by name and gives tests
 * lookups over its events and objects. LoadDialogs has to run before Reports or LastReport, which
 * read the sink it sets.
 */
#include "dialogs_fixture.h"

#include <fstream>

#include "engine/core/world.h"

DialogsTest::DialogsTest() {
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    config.scenesDir = TempDir();
    config.dataDir = TempDir() / "data";
}

void DialogsTest::LoadDialogs(const DialogSetup& s) {
    auto flag = [](bool b) { return b ? "true" : "false"; };
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load reads it.
    std::ofstream(TempDir() / "Dialogs.json")
        << R"({"objects":[{"name":"GameManager","components":[{"type":"GameManager"}]},)"
        << R"({"name":"Dialogs","components":[{"type":"DialogDataHandler","_gameType":)" << s.gameType
        << R"(,"_soundToggle":)" << flag(s.sound) << R"(,"_vibroToggle":)" << flag(s.vibro)
        << R"(,"_restartToggle":)" << flag(s.restart) << R"(,"_quitToggle":)" << flag(s.quit)
        << R"(,"_delayTimeToShowDecline":)" << s.declineDelay
        << R"(,"_dialogTemplates":["template:InfoDialog","template:SettingsDialog","template:StartDialog",)"
        << R"("template:WinDialog","template:LoseDialog"]}]},)"
        << R"({"name":"AnalyticsManager","components":[{"type":"AnalyticsManager"}]}]})";
    LoadScene("Dialogs");
    // Taken before the first frame, so events from that frame are kept.
    sink = &AnalyticsService::UseMemorySink();
    RunFrames(1);
}

int DialogsTest::Reports(const std::string& name) const {
    int n = 0;
    for (const AnalyticsEvent& e : sink->events)
        n += e.name == name ? 1 : 0;
    return n;
}

const AnalyticsEvent* DialogsTest::LastReport(const std::string& name) const {
    for (auto it = sink->events.rbegin(); it != sink->events.rend(); ++it) {
        if (it->name == name)
            return &*it;
    }
    return nullptr;
}

// "WinDialog/Panel/Continue" splits into the root "WinDialog" and the rest "Panel/Continue".
// Objects without a parent are skipped as roots. Hidden objects are found too; Shown adds the
// activity check.
GameObject* DialogsTest::Find(const std::string& path) const {
    std::string root = path.substr(0, path.find('/'));
    for (GameObject* o : World::Objects()) {
        if (!o || o->Name() != root || !o->GetTransform().Parent())
            continue;
        if (root.size() == path.size())
            return o;
        if (Transform* t = o->GetTransform().Find(path.substr(root.size() + 1)))
            return &t->GetGameObject();
    }
    return nullptr;
}

bool DialogsTest::Shown(const std::string& path) const {
    GameObject* o = Find(path);
    return o && o->ActiveInHierarchy();
}
