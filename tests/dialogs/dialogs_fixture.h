#pragma once
/// A playing screen with the game's real dialog templates over an empty level: the game manager,
/// the dialog configuration and the analytics manager, with events kept in memory.

#include <string>

#include "engine/core/analytics_service.h"
#include "engine_fixture.h"

struct DialogSetup {
    int gameType = 1;  // NoAds
    bool sound = true, vibro = true, restart = true, quit = true;
    float declineDelay = 2;
};

class DialogsTest : public EngineFixture {
protected:
    DialogsTest();
    /// Writes and loads the scene, runs its first frame.
    void LoadDialogs(const DialogSetup& setup = {});
    /// The named events reported so far.
    int Reports(const std::string& name) const;
    const AnalyticsEvent* LastReport(const std::string& name) const;
    /// The active object at a path below a dialog's root (e.g. "WinDialog/Panel/Continue").
    GameObject* Find(const std::string& path) const;
    bool Shown(const std::string& path) const;

    MemoryAnalyticsSink* sink = nullptr;
};
