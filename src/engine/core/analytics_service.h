#pragma once
/// Where analytics events go: the JSON-lines file in the data folder, or a sink a test installs.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/analytics.h"

/// Keeps events in memory; tests read them back.
class MemoryAnalyticsSink final : public AnalyticsSink {
public:
    void Write(const AnalyticsEvent& event) override { events.push_back(event); }
    void Flush() override { ++flushes; }
    std::vector<AnalyticsEvent> events;
    int flushes = 0;
};

namespace AnalyticsService {
/// Opens `<dataDir>/analytics.jsonl` as the sink; an empty folder keeps events in memory.
void Open(const std::filesystem::path& dataDir);
void Close();
/// Replaces the sink (tests); returns the installed one.
MemoryAnalyticsSink& UseMemorySink();
}  // namespace AnalyticsService
