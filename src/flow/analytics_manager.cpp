/*
 * Collects named parameters for one event at a time and hands them to the analytics service.
 * OnLevelStart and OnLevelFinish both put the shared level properties into _eventParameters first,
 * and Send then reports, flushes and empties that list, so it is empty again before the next event
 * is built.
 */
#include "flow/analytics_manager.h"

Ref<AnalyticsManager> AnalyticsManager::Instance;

LK_REGISTER_COMPONENT(AnalyticsManager, "AnalyticsManager")
void AnalyticsManager::Reflect(Reflector<AnalyticsManager>&) {}

void AnalyticsManager::Awake() {
    // The first copy keeps Instance; a later one removes its whole game object and returns before
    // it can publish itself.
    if (Instance && Instance.Get() != this) {
        Destroy(&GetGameObject());
        return;
    }
    Instance = this;
    DontDestroyOnLoad(GetGameObject());
}

void AnalyticsManager::AddLevelPropertiesToEvent(int levelNumber, const std::string& levelName,
                                                 int levelCount, bool levelRandom) {
    _eventParameters.emplace_back("level_number", levelNumber);
    _eventParameters.emplace_back("level_name", levelName);
    _eventParameters.emplace_back("level_count", levelCount);
    _eventParameters.emplace_back("level_random", levelRandom);
}

void AnalyticsManager::Send(const char* event) {
    Analytics::Report(event, _eventParameters);
    Analytics::Flush();
    // Without this the next event would carry these parameters as well as its own.
    _eventParameters.clear();
}

void AnalyticsManager::OnLevelStart(int levelNumber, const std::string& levelName, int levelCount,
                                    bool levelRandom) {
    AddLevelPropertiesToEvent(levelNumber, levelName, levelCount, levelRandom);
    Send("level_start");
}

void AnalyticsManager::OnLevelFinish(int levelNumber, const std::string& levelName, int levelCount,
                                     bool levelRandom, bool result, int time) {
    AddLevelPropertiesToEvent(levelNumber, levelName, levelCount, levelRandom);
    _eventParameters.emplace_back("result", result ? "win" : "lose");
    _eventParameters.emplace_back("time", time);
    Send("level_finish");
}
