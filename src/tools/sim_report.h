#pragma once
/// The simulator's results: one record per run (from the run's summary and analytics), the numbers
/// per level and policy worked out from them, and the report.json that holds both. Shards of one
/// sweep merge by joining their runs; a baseline report is compared group by group.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct SimRun {
    std::string policy;
    int level = 0;
    uint64_t seed = 0;
    std::string status = "ok";  // "ok", or why the run gave no result: "failed", "hung"
    std::string detail;         // what went wrong, for a run that is not "ok"
    std::string result;         // "win", "lose" or "unfinished"
    std::string cause;          // "last_wave", "bear", "death", or "" while unfinished
    double time = -1;           // game seconds from the start tap to the win or loss
    int wavesReached = 0;
    int wavesInLevel = 0;
    double hpLeft = 0;
    double hpMax = 0;
    int batteriesDelivered = 0;
    int killsByItem = 0;
    int killsByMelee = 0;
    int killsByBear = 0;
    int itemsKicked = 0;
    std::string script;  // the recorded input, relative to the report's folder
};

/// The numbers of one policy on one level.
struct SimGroup {
    std::string policy;
    int level = 0;
    int runs = 0;
    int wins = 0;
    int losses = 0;
    int unfinished = 0;
    int failed = 0;  // failed or hung
    int byLastWave = 0;
    int byBear = 0;
    int byDeath = 0;
    std::vector<double> winTimes;   // sorted
    std::vector<double> loseTimes;  // sorted
    double medianWinTime = -1;
    double medianLoseTime = -1;
    double meanWavesReached = 0;
    int wavesInLevel = 0;
    double meanHpLeft = 0;  // over runs that ended with the character alive
    double meanBatteries = 0;
    double meanKillsByItem = 0;
    double meanKillsByMelee = 0;
    double meanKillsByBear = 0;
    double meanItemsKicked = 0;
    double hitsPerKick = 0;  // item kills over kicks, all runs together

    double WinRate() const { return runs > failed ? static_cast<double>(wins) / (runs - failed) : 0; }
};

struct SimReport {
    std::string created;  // command line that made it
    double wallSeconds = 0;
    int jobs = 0;
    double maxGameSeconds = 600;  // a run still going then counts as unfinished
    std::vector<SimRun> runs;
    std::vector<SimGroup> groups;  // worked out from runs
    std::vector<SimGroup> baseline;

    /// Works out the groups from the runs (policy order as first seen, levels ascending).
    void Summarize();
    const SimGroup* Baseline(const std::string& policy, int level) const;
};

/// Reads a run's outputs: its summary JSON and its analytics lines (the level_finish event gives
/// the result and time that the game itself reported). False with `error` naming what is missing.
bool ReadRunOutputs(const std::filesystem::path& summary, const std::filesystem::path& analytics, SimRun& run,
                    std::string& error);

/// The command that plays a recorded run again, headless, exactly as it went.
std::string ReplayCommand(const SimRun& run, double maxGameSeconds);

bool WriteReportJson(const SimReport& report, const std::filesystem::path& file, std::string& error);
bool ReadReportJson(const std::filesystem::path& file, SimReport& report, std::string& error);
double Median(const std::vector<double>& sorted);
