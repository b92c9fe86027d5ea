/*
 * Turns the outputs of game runs into records, the records into figures per policy and level, and
 * both into a JSON report that can be read back. ReadRunOutputs fills one run from its summary and
 * checks it against the game's event log. Summarize then rebuilds the groups from the runs, and
 * must be called before WriteReportJson if the file is to hold current figures. ReadReportJson
 * restores runs and groups as stored, so a caller that joins runs has to summarize again. The JSON
 * key names are shared by the writing and reading helpers and must change together.
 */
#include "tools/sim_report.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Returns a value only for a JSON object, so callers can look up keys without checking the top
// level again. Otherwise error names the file.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": missing";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns off parse exceptions; broken text comes back as a discarded value,
    // which the next check catches.
    Json j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = file.string() + ": expected a JSON object";
        return std::nullopt;
    }
    return j;
}

// Reads one key, with the fallback for a missing key, a null or a value of the wrong type, so one
// bad field does not lose the whole file. T is taken from the fallback: 0 reads an int and 0.0 a
// double, while strings name the type because "" alone would deduce a character pointer.
template <class T>
T Get(const Json& j, const char* key, T fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// The ordered JSON type keeps keys in the order they are set here, so this order is the one seen
// in the file.
Json GroupJson(const SimGroup& g) {
    Json j;
    j["policy"] = g.policy;
    j["level"] = g.level;
    j["runs"] = g.runs;
    j["wins"] = g.wins;
    j["losses"] = g.losses;
    j["unfinished"] = g.unfinished;
    j["failed"] = g.failed;
    // Written for readers of the file only; GroupFromJson skips it because WinRate works it out
    // from wins, runs and failed.
    j["win_rate"] = g.WinRate();
    j["ended_by"] = {{"last_wave", g.byLastWave}, {"bear", g.byBear}, {"death", g.byDeath}};
    j["median_win_time"] = g.medianWinTime;
    j["median_lose_time"] = g.medianLoseTime;
    j["win_times"] = g.winTimes;
    j["lose_times"] = g.loseTimes;
    j["mean_waves_reached"] = g.meanWavesReached;
    j["waves_in_level"] = g.wavesInLevel;
    j["mean_hp_left"] = g.meanHpLeft;
    j["mean_batteries_delivered"] = g.meanBatteries;
    j["mean_kills"] = {
        {"item", g.meanKillsByItem}, {"melee", g.meanKillsByMelee}, {"bear", g.meanKillsByBear}};
    j["mean_items_kicked"] = g.meanItemsKicked;
    j["hits_per_kick"] = g.hitsPerKick;
    return j;
}

// The inverse of GroupJson. Missing counts become 0 and missing medians -1, the same value Median
// gives when there are no times.
SimGroup GroupFromJson(const Json& j) {
    SimGroup g;
    g.policy = Get<std::string>(j, "policy", "");
    g.level = Get(j, "level", 0);
    g.runs = Get(j, "runs", 0);
    g.wins = Get(j, "wins", 0);
    g.losses = Get(j, "losses", 0);
    g.unfinished = Get(j, "unfinished", 0);
    g.failed = Get(j, "failed", 0);
    // The key is tested first because indexing a const JSON object with a missing key is undefined
    // behaviour.
    if (j.contains("ended_by") && j["ended_by"].is_object()) {
        g.byLastWave = Get(j["ended_by"], "last_wave", 0);
        g.byBear = Get(j["ended_by"], "bear", 0);
        g.byDeath = Get(j["ended_by"], "death", 0);
    }
    g.medianWinTime = Get(j, "median_win_time", -1.0);
    g.medianLoseTime = Get(j, "median_lose_time", -1.0);
    g.winTimes = Get(j, "win_times", std::vector<double>{});
    g.loseTimes = Get(j, "lose_times", std::vector<double>{});
    g.meanWavesReached = Get(j, "mean_waves_reached", 0.0);
    g.wavesInLevel = Get(j, "waves_in_level", 0);
    g.meanHpLeft = Get(j, "mean_hp_left", 0.0);
    g.meanBatteries = Get(j, "mean_batteries_delivered", 0.0);
    if (j.contains("mean_kills") && j["mean_kills"].is_object()) {
        g.meanKillsByItem = Get(j["mean_kills"], "item", 0.0);
        g.meanKillsByMelee = Get(j["mean_kills"], "melee", 0.0);
        g.meanKillsByBear = Get(j["mean_kills"], "bear", 0.0);
    }
    g.meanItemsKicked = Get(j, "mean_items_kicked", 0.0);
    g.hitsPerKick = Get(j, "hits_per_kick", 0.0);
    return g;
}

// Runs that failed or hung are written as well, with their seed. An empty detail is left out and
// comes back as empty text in RunFromJson.
Json RunJson(const SimRun& r) {
    Json j;
    j["policy"] = r.policy;
    j["level"] = r.level;
    j["seed"] = r.seed;
    j["status"] = r.status;
    if (!r.detail.empty())
        j["detail"] = r.detail;
    j["result"] = r.result;
    j["cause"] = r.cause;
    j["time"] = r.time;
    j["waves_reached"] = r.wavesReached;
    j["waves_in_level"] = r.wavesInLevel;
    j["hp_left"] = r.hpLeft;
    j["hp_max"] = r.hpMax;
    j["batteries_delivered"] = r.batteriesDelivered;
    j["kills_by_item"] = r.killsByItem;
    j["kills_by_melee"] = r.killsByMelee;
    j["kills_by_bear"] = r.killsByBear;
    j["items_kicked"] = r.itemsKicked;
    j["script"] = r.script;
    return j;
}

// A record without a status is read as "failed", so an incomplete entry is not counted among the
// wins or in the means.
SimRun RunFromJson(const Json& j) {
    SimRun r;
    r.policy = Get<std::string>(j, "policy", "");
    r.level = Get(j, "level", 0);
    // The type is spelled out because a plain 0 would read the seed as an int and cut large
    // values.
    r.seed = Get<uint64_t>(j, "seed", 0);
    r.status = Get<std::string>(j, "status", "failed");
    r.detail = Get<std::string>(j, "detail", "");
    r.result = Get<std::string>(j, "result", "");
    r.cause = Get<std::string>(j, "cause", "");
    r.time = Get(j, "time", -1.0);
    r.wavesReached = Get(j, "waves_reached", 0);
    r.wavesInLevel = Get(j, "waves_in_level", 0);
    r.hpLeft = Get(j, "hp_left", 0.0);
    r.hpMax = Get(j, "hp_max", 0.0);
    r.batteriesDelivered = Get(j, "batteries_delivered", 0);
    r.killsByItem = Get(j, "kills_by_item", 0);
    r.killsByMelee = Get(j, "kills_by_melee", 0);
    r.killsByBear = Get(j, "kills_by_bear", 0);
    r.itemsKicked = Get(j, "items_kicked", 0);
    r.script = Get<std::string>(j, "script", "");
    return r;
}

}  // namespace

// Expects ascending values and does not check. {10, 20, 40} gives 20, {10, 20, 40, 60} gives (20 +
// 40) / 2 = 30, and an empty list gives -1, which cannot be mistaken for a game time.
double Median(const std::vector<double>& sorted) {
    if (sorted.empty())
        return -1;
    size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Works in two passes: the runs are added up per policy and level, with the mean fields holding
// plain sums, and then the sums are divided. It starts from new groups, so it can be called again
// after the runs change.
void SimReport::Summarize() {
    std::vector<std::string> policies;
    for (const SimRun& run : runs) {
        if (std::find(policies.begin(), policies.end(), run.policy) == policies.end())
            policies.push_back(run.policy);
    }
    // Keyed by the policy's position instead of its name, so the map's sorting gives first-seen
    // order and not the alphabet: greedy seen before idle gives (0, 1), (0, 2), (1, 1).
    std::map<std::pair<size_t, int>, SimGroup> byKey;
    std::map<std::pair<size_t, int>, int> alive, kills, kicks;
    for (const SimRun& run : runs) {
        size_t p = std::find(policies.begin(), policies.end(), run.policy) - policies.begin();
        SimGroup& g = byKey[{p, run.level}];
        g.policy = run.policy;
        g.level = run.level;
        ++g.runs;
        // A failed or hung run counts in runs and failed only; its other figures are not results
        // and would distort the means.
        if (run.status != "ok") {
            ++g.failed;
            continue;
        }
        g.wavesInLevel = std::max(g.wavesInLevel, run.wavesInLevel);
        if (run.result == "win") {
            ++g.wins;
            g.winTimes.push_back(run.time);
        } else if (run.result == "lose") {
            ++g.losses;
            g.loseTimes.push_back(run.time);
        } else {
            ++g.unfinished;
        }
        // A comparison adds 1 or 0, so a run whose cause is none of these three adds to no
        // counter.
        g.byLastWave += run.cause == "last_wave";
        g.byBear += run.cause == "bear";
        g.byDeath += run.cause == "death";
        g.meanWavesReached += run.wavesReached;
        // Unfinished runs count as alive here. They need their own counter because the losses are
        // left out: 80 and 40 hit points plus one loss average to 60, not 40.
        if (run.result != "lose") {
            g.meanHpLeft += run.hpLeft;
            ++alive[{p, run.level}];
        }
        g.meanBatteries += run.batteriesDelivered;
        g.meanKillsByItem += run.killsByItem;
        g.meanKillsByMelee += run.killsByMelee;
        g.meanKillsByBear += run.killsByBear;
        g.meanItemsKicked += run.itemsKicked;
        // Whole totals are kept apart because the mean fields of the group are divided later on.
        kills[{p, run.level}] += run.killsByItem;
        kicks[{p, run.level}] += run.itemsKicked;
    }
    groups.clear();
    for (auto& [key, g] : byKey) {
        // Means cover only the runs that gave a result: 50 runs with 2 failed divide by 48. When
        // all of them failed, the sums stay 0 and no division happens.
        int ok = g.runs - g.failed;
        if (ok > 0) {
            g.meanWavesReached /= ok;
            g.meanBatteries /= ok;
            g.meanKillsByItem /= ok;
            g.meanKillsByMelee /= ok;
            g.meanKillsByBear /= ok;
            g.meanItemsKicked /= ok;
        }
        if (alive[key] > 0)
            g.meanHpLeft /= alive[key];
        // Divides totals instead of averaging per run: 3 kills in 10 kicks and 1 in 2 give 4 / 12,
        // about 0.33, not 0.4. The cast avoids whole-number division, and no kicks gives 0.
        g.hitsPerKick = kicks[key] > 0 ? static_cast<double>(kills[key]) / kicks[key] : 0;
        // Sorting has to come before the medians, and the sorted lists are also what the report
        // stores.
        std::sort(g.winTimes.begin(), g.winTimes.end());
        std::sort(g.loseTimes.begin(), g.loseTimes.end());
        g.medianWinTime = Median(g.winTimes);
        g.medianLoseTime = Median(g.loseTimes);
        groups.push_back(g);
    }
}

// Returns null when the baseline has no such group. The pointer leads into the baseline vector, so
// it is valid only until that vector changes.
const SimGroup* SimReport::Baseline(const std::string& policy, int level) const {
    for (const SimGroup& g : baseline) {
        if (g.policy == policy && g.level == level)
            return &g;
    }
    return nullptr;
}

// Fills in what the game measured and leaves policy, level, seed, script and status to the caller.
// When the check at the end fails, the measured values are already in the run, so the caller has
// to mark it as failed.
bool ReadRunOutputs(const std::filesystem::path& summary, const std::filesystem::path& analytics, SimRun& run,
                    std::string& error) {
    std::optional<Json> s = ReadJsonFile(summary, error);
    if (!s)
        return false;
    run.result = Get<std::string>(*s, "result", "unfinished");
    run.cause = Get<std::string>(*s, "cause", "");
    run.time = Get(*s, "time", -1.0);
    run.wavesReached = Get(*s, "waves_reached", 0);
    run.wavesInLevel = Get(*s, "waves_in_level", 0);
    run.hpLeft = Get(*s, "hp_left", 0.0);
    run.hpMax = Get(*s, "hp_max", 0.0);
    run.batteriesDelivered = Get(*s, "batteries_delivered", 0);
    run.killsByItem = Get(*s, "kills_by_item", 0);
    run.killsByMelee = Get(*s, "kills_by_melee", 0);
    run.killsByBear = Get(*s, "kills_by_bear", 0);
    run.itemsKicked = Get(*s, "items_kicked", 0);

    // The game's own report of the end must agree with what was watched.
    std::ifstream in(analytics, std::ios::binary);
    std::string line, reported;
    // The last level_finish event decides. Lines that do not parse give a value that is no object
    // and are passed over, and a file that cannot be opened leaves reported empty.
    while (std::getline(in, line)) {
        Json event = Json::parse(line, nullptr, false);
        if (event.is_object() && Get<std::string>(event, "event", "") == "level_finish" &&
            event.contains("params") && event["params"].is_object())
            reported = Get<std::string>(event["params"], "result", "");
    }
    // A watched win needs the event log to say "win" as well; an empty log fails here, since ""
    // differs from "win".
    if (run.result != "unfinished" && reported != run.result) {
        error = analytics.string() + ": the game reported \"" + reported + "\" for a run watched as \"" +
                run.result + "\"";
        return false;
    }
    // The opposite case: with no end seen, the log must not name one.
    if (run.result == "unfinished" && !reported.empty()) {
        error =
            analytics.string() + ": the game reported an end (\"" + reported + "\") that was never watched";
        return false;
    }
    return true;
}

// The script path is relative to the report's folder, so the command has to be run from there. The
// shell expands mktemp, which gives the replay a new data folder, apart from the recorded run's
// own.
std::string ReplayCommand(const SimRun& run, double maxGameSeconds) {
    std::ostringstream s;
    s << "ledgekick --headless --level " << run.level << " --seed " << run.seed << " --input " << run.script
      << " --exit-at-end --seconds " << maxGameSeconds << " --data-dir \"$(mktemp -d)\"";
    return s.str();
}

bool WriteReportJson(const SimReport& report, const std::filesystem::path& file, std::string& error) {
    // The baseline is not written, so a report read back has only its own runs and groups.
    Json j;
    j["created"] = report.created;
    j["wall_seconds"] = report.wallSeconds;
    j["jobs"] = report.jobs;
    j["max_game_seconds"] = report.maxGameSeconds;
    j["groups"] = Json::array();
    for (const SimGroup& g : report.groups)
        j["groups"].push_back(GroupJson(g));
    j["runs"] = Json::array();
    for (const SimRun& r : report.runs)
        j["runs"].push_back(RunJson(r));
    // Written under a temporary name in the same folder and then renamed, so a failed write leaves
    // an earlier report.json as it was.
    std::filesystem::path temp = file;
    temp += ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump(1) << "\n";
    // Closing flushes the last buffered bytes, so a full disk shows up in the stream state before
    // the rename is tried.
    out.close();
    std::error_code ec;
    // The rename runs only if the stream is good, and the comma then makes its error code the
    // tested value. Either failure gives the same message.
    if (!out || (std::filesystem::rename(temp, file, ec), ec)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Replaces the report's own fields, runs and groups but does not touch its baseline. On failure
// nothing in the report has been changed, since the checks come before the first assignment.
bool ReadReportJson(const std::filesystem::path& file, SimReport& report, std::string& error) {
    std::optional<Json> j = ReadJsonFile(file, error);
    if (!j)
        return false;
    // Both arrays are required, even if empty, which keeps another JSON file, such as a single
    // run's summary, from being taken for a report with no runs.
    if (!j->contains("runs") || !(*j)["runs"].is_array() || !j->contains("groups") ||
        !(*j)["groups"].is_array()) {
        error = file.string() + ": expected a simulator report with \"runs\" and \"groups\" arrays";
        return false;
    }
    report.created = Get<std::string>(*j, "created", "");
    report.wallSeconds = Get(*j, "wall_seconds", 0.0);
    report.jobs = Get(*j, "jobs", 0);
    report.maxGameSeconds = Get(*j, "max_game_seconds", 600.0);
    report.runs.clear();
    // Entries that are not objects are dropped without an error, so the number of runs read can be
    // smaller than the length of the array.
    for (const Json& r : (*j)["runs"]) {
        if (r.is_object())
            report.runs.push_back(RunFromJson(r));
    }
    report.groups.clear();
    for (const Json& g : (*j)["groups"]) {
        if (g.is_object())
            report.groups.push_back(GroupFromJson(g));
    }
    return true;
}
