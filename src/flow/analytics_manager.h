#pragma once
/// Reports the start and the end of every level run to the analytics service. One instance lives
/// for the whole app: a later scene's copy destroys itself on creation.

#include <vector>

#include "platform/analytics.h"
#include "platform/scene.h"

class AnalyticsManager : public Component {
    LK_COMPONENT(AnalyticsManager)
public:
    static Ref<AnalyticsManager> Instance;

    void Awake() override;
    void OnLevelStart(int levelNumber, const std::string& levelName, int levelCount, bool levelRandom);
    void OnLevelFinish(int levelNumber, const std::string& levelName, int levelCount, bool levelRandom,
                       bool result, int time);

private:
    void AddLevelPropertiesToEvent(int levelNumber, const std::string& levelName, int levelCount,
                                   bool levelRandom);
    void Send(const char* event);

    std::vector<AnalyticsParameter> _eventParameters;
};
