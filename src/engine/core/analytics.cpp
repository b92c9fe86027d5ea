/*
 * Reported events go to whichever sink is installed. The file sink turns each one into a line of
 * JSON in memory and touches the disk only on Flush, which appends the collected lines and syncs
 * the file. Its destructor closes the file without writing the buffer, which is why Close flushes
 * first.
 */
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/analytics_service.h"
#include "platform/log.h"

namespace {

/// Appends one JSON object per event: {"event": name, "params": {...}} with parameters in order.
class JsonLinesSink final : public AnalyticsSink {
public:
    explicit JsonLinesSink(const std::filesystem::path& file) : _file(file) {
        // Appending keeps the events of earlier runs, and O_CLOEXEC keeps the descriptor out of
        // programs this process starts.
        _fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (_fd < 0)
            Log::Error("analytics: cannot open " + file.string());
    }
    ~JsonLinesSink() override {
        if (_fd >= 0)
            ::close(_fd);
    }
    void Write(const AnalyticsEvent& event) override {
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (const AnalyticsParameter& p : event.parameters) {
            // Visiting the variant stores the value under its own JSON type, so a number stays a
            // number. A repeated name overwrites the earlier value.
            std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
        }
        nlohmann::ordered_json line;
        line["event"] = event.name;
        line["params"] = params;
        _buffer += line.dump() + "\n";
    }
    void Flush() override {
        if (_fd < 0 || _buffer.empty())
            return;
        const char* data = _buffer.data();
        size_t left = _buffer.size();
        while (left > 0) {
            // A write may take less than it was given: if 60 of 100 bytes go out, the next round
            // starts at byte 60 with 40 left.
            ssize_t written = ::write(_fd, data, left);
            if (written < 0) {
                Log::Error("analytics: cannot write " + _file.string());
                break;
            }
            data += written;
            left -= static_cast<size_t>(written);
        }
        ::fsync(_fd);
        _buffer.clear();
    }

private:
    std::filesystem::path _file;
    int _fd = -1;
    std::string _buffer;
};

std::unique_ptr<AnalyticsSink> g_sink;

// Events reported before Open or after Close land in a memory sink made on demand, so callers need
// no check.
AnalyticsSink& Sink() {
    if (!g_sink)
        g_sink = std::make_unique<MemoryAnalyticsSink>();
    return *g_sink;
}

}  // namespace

namespace AnalyticsService {
void Open(const std::filesystem::path& dataDir) {
    if (dataDir.empty()) {
        g_sink = std::make_unique<MemoryAnalyticsSink>();
        return;
    }
    // The error can be ignored because, without the folder, opening the file fails and logs that.
    std::error_code ignored;
    std::filesystem::create_directories(dataDir, ignored);
    g_sink = std::make_unique<JsonLinesSink>(dataDir / "analytics.jsonl");
}

void Close() {
    if (g_sink)
        g_sink->Flush();
    g_sink.reset();
}

MemoryAnalyticsSink& UseMemorySink() {
    auto sink = std::make_unique<MemoryAnalyticsSink>();
    // The reference is taken before the pointer moves into g_sink, and holds until the sink is
    // replaced or closed.
    MemoryAnalyticsSink& ref = *sink;
    g_sink = std::move(sink);
    return ref;
}
}  // namespace AnalyticsService

namespace Analytics {
void Report(std::string_view name, std::vector<AnalyticsParameter> parameters) {
    Sink().Write(AnalyticsEvent{std::string(name), std::move(parameters)});
}
void Flush() {
    Sink().Flush();
}
}  // namespace Analytics
