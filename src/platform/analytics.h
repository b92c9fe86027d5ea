#pragma once
/// The analytics service: events with a name and ordered integer, string or boolean parameters.
/// The default sink appends one JSON line per event to `<data dir>/analytics.jsonl`.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct AnalyticsParameter {
    std::string name;
    std::variant<int64_t, std::string, bool> value;

    AnalyticsParameter(std::string_view n, int v) : name(n), value(static_cast<int64_t>(v)) {}
    AnalyticsParameter(std::string_view n, int64_t v) : name(n), value(v) {}
    AnalyticsParameter(std::string_view n, bool v) : name(n), value(v) {}
    AnalyticsParameter(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
    AnalyticsParameter(std::string_view n, const char* v) : name(n), value(std::string(v)) {}
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
};

/// Where reported events go.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void Write(const AnalyticsEvent& event) = 0;
    virtual void Flush() = 0;
};

namespace Analytics {
void Report(std::string_view name, std::vector<AnalyticsParameter> parameters);
/// Sends the buffered events now.
void Flush();
}  // namespace Analytics
