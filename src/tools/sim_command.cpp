/*
 * Turns the words after "sim" into a fixed list of game runs, plays them in parallel worker
 * processes and writes one report. RunSimCommand checks the options, builds the plan, then loops:
 * it starts workers through Launch up to the job limit, polls them, and passes ended ones to its
 * finish step, which fills the report slot with the run's plan index. One parent thread does this
 * bookkeeping, so no locks are needed. With "merge" as the first word, Merge reads existing
 * reports instead of playing. Both paths end in WriteReports, which sums up the runs and picks the
 * exit code.
 */
#include "tools/sim_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tools/autoplayer.h"
#include "tools/report_page.h"
#include "tools/sim_report.h"

namespace fs = std::filesystem;

namespace {

// The initial values here are the command line's defaults, since CLI11 writes only the options
// that were given. A jobs value of 0 means "one per core" and an empty shard means the whole
// sweep.
struct SimOptions {
    std::string levels = "1-10";
    int runs = 50;
    std::string policies = "greedy";
    uint64_t seed = 1;
    int jobs = 0;
    fs::path out = "sim";
    double timeout = 120;
    double maxGameSeconds = 600;
    std::string shard;
    fs::path baseline;
    fs::path assets;
};

// One entry of the sweep. Its position in the plan is also its position in the report's runs, so
// the plan must not be reordered once workers have started.
struct PlannedRun {
    std::string policy;
    int level = 0;
    uint64_t seed = 0;
    fs::path dir;  // relative to the output folder
};

// A child process that has not been reaped yet; run is its index in the plan, and started is what
// the timeout is measured from.
struct Worker {
    pid_t pid = -1;
    size_t run = 0;
    std::chrono::steady_clock::time_point started;
};

// Rounds to the nearest second and does not split off hours: 59.6 gives "1:00" and 3725 gives
// "62:05".
std::string Clock(double seconds) {
    int s = static_cast<int>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// Puts the end of a log on one line for a run's detail text. A file that cannot be opened gives an
// empty string.
std::string LastLines(const fs::path& file, int count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    std::string text;
    // The sizes are compared before subtracting because size_t cannot go below zero: 10 lines with
    // count 3 start at index 7, while 2 lines start at 0.
    for (size_t i = lines.size() > static_cast<size_t>(count) ? lines.size() - count : 0; i < lines.size();
         ++i)
        text += (text.empty() ? "" : " | ") + lines[i];
    return text;
}

/// Starts one run in a child process of this program; its output goes to the run's log.
pid_t Launch(const fs::path& program, const SimOptions& options, const PlannedRun& run, const fs::path& dir) {
    // The recording, summary, log and data all go below this run's own folder, so workers running
    // side by side do not overwrite each other's files.
    std::vector<std::string> args = {program.string(),
                                     "--headless",
                                     "--level",
                                     std::to_string(run.level),
                                     "--seed",
                                     std::to_string(run.seed),
                                     "--autoplay",
                                     run.policy,
                                     "--record",
                                     (dir / "input.json").string(),
                                     "--run-summary",
                                     (dir / "summary.json").string(),
                                     "--exit-at-end",
                                     "--seconds",
                                     std::to_string(options.maxGameSeconds),
                                     "--data-dir",
                                     (dir / "data").string()};
    if (!options.assets.empty()) {
        args.push_back("--assets");
        args.push_back(options.assets.string());
    }
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // execv. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork, like argv, so that the child has only system calls left to make
    // before it becomes the new program.
    std::string log = (dir / "log.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        // Standard output and error share one descriptor and so one file position, which keeps
        // their lines from overwriting each other. If the log cannot be opened, the child keeps
        // the parent's streams.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // Input comes from /dev/null so that a worker cannot take keystrokes from the terminal or
        // wait for them.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and the parent then records the run as failed with exit code 127.
        _exit(127);
    }
    return pid;
}

// Reports on stderr, which leaves stdout to the final messages. The clock starts at construction
// and also supplies the report's wall time, so the object is made just before the first worker
// starts.
class Progress {
public:
    Progress(size_t total)
        : _total(total), _tty(isatty(STDERR_FILENO)), _start(std::chrono::steady_clock::now()) {}

    void Done(size_t done, const SimRun& run) {
        double elapsed = Elapsed();
        // Mean time per finished run times the runs still to do: 5 of 20 done after 20 s gives 4 s
        // times 15, so 60 s left. With several jobs the mean already includes the gain from
        // running in parallel.
        double left = done ? elapsed / done * (_total - done) : 0;
        // Without a terminal, for example when stderr goes to a file, a redrawn bar would be
        // unreadable, so a full line is written per run.
        if (!_tty) {
            std::cerr << done << "/" << _total << "  " << run.policy << " level " << run.level << " seed "
                      << run.seed << ": " << Outcome(run) << "  (elapsed " << Clock(elapsed) << ", left ~"
                      << Clock(left) << ")\n";
            return;
        }
        const int width = 30;
        // Whole-number division rounds down: 5 of 20 fills 7 of the 30 cells, and the bar is full
        // only when done equals the total. The max keeps the divisor above zero.
        int filled = static_cast<int>(width * done / std::max<size_t>(_total, 1));
        std::string bar(filled, '#');
        bar += std::string(width - filled, '-');
        // The carriage return draws over the previous bar, and the trailing spaces cover what is
        // left when the new text is shorter.
        std::cerr << "\r[" << bar << "] " << done << "/" << _total << "  elapsed " << Clock(elapsed)
                  << "  left " << Clock(left) << "   " << std::flush;
        if (run.status != "ok")
            std::cerr << "\n"
                      << run.policy << " level " << run.level << " seed " << run.seed << ": " << run.status
                      << " (" << run.detail << ")\n";
        if (done == _total)
            std::cerr << "\n";
    }
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    // Seconds are cut, not rounded: a win at 93.7 reads "win by last_wave in 93 s". An unfinished
    // run has no cause or end time to show.
    static std::string Outcome(const SimRun& run) {
        if (run.status != "ok")
            return run.status + " (" + run.detail + ")";
        if (run.result == "unfinished")
            return "unfinished";
        std::ostringstream s;
        s << run.result << " by " << run.cause << " in " << static_cast<int>(run.time) << " s";
        return s.str();
    }
    size_t _total;
    bool _tty;
    std::chrono::steady_clock::time_point _start;
};

// Reads "2/4" as index 2 of count 4, counted from 1. Empty text means 1/1, which keeps the whole
// plan. After a false return the two outputs may already have been changed.
bool ParseShard(const std::string& text, int& index, int& count) {
    if (text.empty()) {
        index = 1;
        count = 1;
        return true;
    }
    char slash = 0;
    std::istringstream in(text);
    // Reading the last number up to the end of the text sets eof, so anything after it, as in
    // "2/4x", is refused. The range checks also ensure that the count can be used as a divisor.
    if (!(in >> index >> slash >> count) || slash != '/' || !in.eof() || count < 1 || index < 1 ||
        index > count)
        return false;
    return true;
}

// Keeps the order as written, which becomes the order of the plan and of the report's groups.
// "all" is expanded only when it is the whole text; the names are checked by the caller.
std::vector<std::string> SplitPolicies(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text == "all" ? "idle,random,greedy" : text);
    while (std::getline(in, item, ','))
        out.push_back(item);
    return out;
}

/// Writes report.json and report.html into `out` for the runs, with the baseline if one is named.
int WriteReports(SimReport& report, const fs::path& out, const fs::path& baseline) {
    // The groups must be worked out before either file is written, because both writers are given
    // this same report object. Return values are 2 for an unreadable baseline, 1 for a failed
    // write, 3 when a run was not "ok", and 0 otherwise.
    report.Summarize();
    std::string error;
    // The baseline is read before anything is written, so it may be the very report.json that this
    // call replaces. Its stored groups are used as they are, without a new summary.
    if (!baseline.empty()) {
        SimReport old;
        if (!ReadReportJson(baseline, old, error)) {
            std::cerr << "ledgekick sim: baseline: " << error << "\n";
            return 2;
        }
        report.baseline = old.groups;
    }
    // The page is not attempted when the JSON could not be written, so the error text belongs to
    // the first failure.
    if (!WriteReportJson(report, out / "report.json", error) ||
        !WriteReportPage(report, out / "report.html", error)) {
        std::cerr << "ledgekick sim: " << error << "\n";
        return 1;
    }
    std::cout << "Wrote " << (out / "report.json").string() << " and " << (out / "report.html").string()
              << "\n";
    int bad = 0;
    for (const SimRun& run : report.runs)
        bad += run.status != "ok";
    if (bad)
        std::cout << bad << " run(s) failed or hung; the report lists them with their seeds.\n";
    // Code 3 still means that both files were written; it lets a script tell bad runs from a bad
    // command line or a failed write.
    return bad ? 3 : 0;
}

// Joins only the runs of the parts and leaves the groups to WriteReports, because medians and
// means of shards cannot simply be added up.
int Merge(const std::vector<std::string>& arguments) {
    std::vector<fs::path> parts;
    fs::path out;
    fs::path baseline;
    CLI::App app{"ledgekick sim merge: joins the reports of shards into one report"};
    app.add_option("parts", parts, "Output folders of the shards")->required()->check(CLI::ExistingDirectory);
    app.add_option("--out", out, "Folder of the joined report")->required();
    app.add_option("--baseline", baseline, "An earlier report.json to compare with")
        ->check(CLI::ExistingFile);
    try {
        // CLI11 takes a vector of arguments in reverse order, so "--out sim" has to arrive as
        // "sim", "--out".
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as an exception; exit prints the help or the error and
        // returns the matching code.
        return app.exit(e);
    }
    fs::create_directories(out);
    SimReport joined;
    joined.created = "ledgekick sim merge";
    for (const fs::path& part : parts) {
        SimReport report;
        std::string error;
        if (!ReadReportJson(part / "report.json", report, error)) {
            std::cerr << "ledgekick sim merge: " << error << "\n";
            return 2;
        }
        // Wall times add up while jobs takes the largest value: parts of 60 s with 8 jobs and 50 s
        // with 4 jobs give 110 s and 8. The game time limit comes from the last part read.
        joined.wallSeconds += report.wallSeconds;
        joined.jobs = std::max(joined.jobs, report.jobs);
        joined.maxGameSeconds = report.maxGameSeconds;
        // Copied by value because the script path is rewritten: with part1 and sim side by side,
        // "runs/x/input.json" becomes "../part1/runs/x/input.json".
        for (SimRun run : report.runs) {
            // Scripts stay where the shard wrote them; the joined report points there.
            if (!run.script.empty())
                run.script = fs::relative(fs::absolute(part) / run.script, fs::absolute(out)).string();
            joined.runs.push_back(run);
        }
    }
    return WriteReports(joined, out, baseline);
}

}  // namespace

// Expands the items in the order written, so "5-7,2" gives 5, 6, 7, 2. After a false return the
// list may hold the levels of the items before the bad one.
bool ParseLevelList(const std::string& text, std::vector<int>& levels) {
    levels.clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int first = 0, last = 0;
        char dash = 0;
        std::istringstream part(item);
        if (!(part >> first))
            return false;
        // A lone number is treated as a range that ends where it starts.
        last = first;
        if (part >> dash) {
            if (dash != '-' || !(part >> last))
                return false;
        }
        std::string rest;
        // Leftover text, as in "4-6x", is refused, and so are level 0 and backward ranges like
        // "7-5". The upper limit is checked before the loop below, so a mistyped huge number
        // cannot fill memory.
        if (part >> rest || first < 1 || last < first || last > 100000)
            return false;
        for (int level = first; level <= last; ++level)
            levels.push_back(level);
    }
    return !levels.empty();
}

int RunSimCommand(const std::vector<std::string>& arguments, const fs::path& program) {
    if (!arguments.empty() && arguments.front() == "merge")
        return Merge(std::vector<std::string>(arguments.begin() + 1, arguments.end()));

    SimOptions options;
    CLI::App app{"ledgekick sim: plays many seeded headless runs and reports how they went"};
    app.add_option("--levels", options.levels, "Levels to play, like 1-10 or 1,3,5-7");
    app.add_option("--runs", options.runs, "Runs per level and policy (seeds seed .. seed + runs - 1)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--policy", options.policies, "idle, random, greedy, a comma list of them, or all");
    app.add_option("--seed", options.seed, "Seed of the first run");
    app.add_option("--jobs", options.jobs, "Worker processes at once (default: one per core)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--out", options.out, "Folder for report.json, report.html and the runs");
    app.add_option("--timeout", options.timeout, "Wall-clock seconds after which a run counts as hung")
        ->check(CLI::Range(0.001, 1e6));
    app.add_option("--max-game-seconds", options.maxGameSeconds,
                   "Game seconds after which a run that has not ended counts as unfinished")
        ->check(CLI::Range(1.0, 1e6));
    app.add_option("--shard", options.shard, "Run only the I-th of N slices of the run list (I/N)");
    app.add_option("--baseline", options.baseline, "An earlier report.json to compare with")
        ->check(CLI::ExistingFile);
    app.add_option("--assets", options.assets, "Folder of the game's assets")->check(CLI::ExistingDirectory);
    try {
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    std::vector<int> levels;
    if (!ParseLevelList(options.levels, levels)) {
        std::cerr << "ledgekick sim: --levels: expected level numbers like 1-10 or 1,3,5-7, got \""
                  << options.levels << "\"\n";
        return 2;
    }
    std::vector<std::string> policies = SplitPolicies(options.policies);
    for (const std::string& policy : policies) {
        if (!ParseAutoplayPolicy(policy)) {
            std::cerr << "ledgekick sim: --policy: expected idle, random, greedy or all, got \"" << policy
                      << "\"\n";
            return 2;
        }
    }
    int shardIndex = 1, shardCount = 1;
    if (!ParseShard(options.shard, shardIndex, shardCount)) {
        std::cerr << "ledgekick sim: --shard: expected I/N with 1 <= I <= N, got \"" << options.shard
                  << "\"\n";
        return 2;
    }
    // hardware_concurrency may return 0 when the core count is unknown; at least one job is needed
    // or the loop below would never start a worker.
    int jobs = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    // The whole sweep in a fixed order; a shard keeps every N-th run of it.
    std::vector<PlannedRun> plan;
    // Counts the skipped runs too, so shards given the same options agree on the numbering and
    // split the sweep without overlap. For 2/4 the kept indexes are 1, 5, 9 and so on.
    size_t index = 0;
    for (const std::string& policy : policies) {
        for (int level : levels) {
            for (int r = 0; r < options.runs; ++r, ++index) {
                if (static_cast<int>(index % shardCount) != shardIndex - 1)
                    continue;
                // The seeds start again for each level and policy: seed 1 with 50 runs gives 1 to
                // 50, so policies are compared on the same seeds.
                PlannedRun run{policy, level, options.seed + static_cast<uint64_t>(r), {}};
                run.dir = fs::path("runs") /
                          (policy + "-level" + std::to_string(level) + "-seed" + std::to_string(run.seed));
                plan.push_back(run);
            }
        }
    }

    std::error_code ec;
    fs::create_directories(options.out, ec);
    if (ec) {
        std::cerr << "ledgekick sim: cannot make " << options.out.string() << ": " << ec.message() << "\n";
        return 2;
    }
    SimReport report;
    std::ostringstream created;
    created << "ledgekick sim";
    for (const std::string& a : arguments)
        created << " " << a;
    report.created = created.str();
    report.jobs = jobs;
    report.maxGameSeconds = options.maxGameSeconds;
    // A slot per planned run is made up front, so the report keeps the plan's order whatever order
    // the workers end in.
    report.runs.resize(plan.size());

    Progress progress(plan.size());
    std::vector<Worker> workers;
    size_t next = 0, done = 0;
    // Must be called once per planned run, since the main loop ends when done reaches the plan's
    // size. An "ok" passed in is provisional: outputs that are missing or disagree turn it into
    // "failed".
    auto finish = [&](size_t i, const std::string& status, const std::string& detail) {
        const PlannedRun& p = plan[i];
        SimRun& run = report.runs[i];
        run.policy = p.policy;
        run.level = p.level;
        run.seed = p.seed;
        run.script = (p.dir / "input.json").string();
        run.status = status;
        run.detail = detail;
        fs::path dir = options.out / p.dir;
        if (status == "ok") {
            std::string error;
            if (!ReadRunOutputs(dir / "summary.json", dir / "data" / "analytics.jsonl", run, error)) {
                run.status = "failed";
                run.detail = error;
            }
        }
        progress.Done(++done, run);
    };
    // Each round fills the free worker slots, then polls the running workers, then sleeps if none
    // of them ended.
    while (done < plan.size()) {
        while (workers.size() < static_cast<size_t>(jobs) && next < plan.size()) {
            fs::path dir = options.out / plan[next].dir;
            // Clears what an earlier sweep left in this folder; otherwise a worker that wrote no
            // summary could be credited with the old one.
            fs::remove_all(dir, ec);
            fs::create_directories(dir / "data", ec);
            pid_t pid = Launch(program, options, plan[next], dir);
            // No process exists to wait for, so the run is closed here, and next must move on or
            // the same run would be tried again.
            if (pid < 0) {
                finish(next++, "failed", "cannot start a worker process");
                continue;
            }
            workers.push_back({pid, next++, std::chrono::steady_clock::now()});
        }
        bool reaped = false;
        // There is no increment in the loop header because erasing a worker moves the following
        // one into position w.
        for (size_t w = 0; w < workers.size();) {
            int status = 0;
            // WNOHANG returns 0 at once for a child that is still running, so one slow run does
            // not hold up the others.
            pid_t got = waitpid(workers[w].pid, &status, WNOHANG);
            double age =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - workers[w].started).count();
            // Only a child still running can count as hung; one that has ended is judged by its
            // exit status, even if it passed the limit between two polls.
            if (got == 0 && age > options.timeout) {
                kill(workers[w].pid, SIGKILL);
                // This wait may block, since SIGKILL cannot be caught; it collects the child so
                // that no zombie process remains.
                waitpid(workers[w].pid, &status, 0);
                finish(
                    workers[w].run, "hung",
                    "no end after " + std::to_string(static_cast<int>(options.timeout)) + " s of wall time");
            } else if (got == workers[w].pid) {
                fs::path log = options.out / plan[workers[w].run].dir / "log.txt";
                // A clean exit still has to pass the output check in finish. Other endings keep
                // the last three log lines, so the report shows the reason without opening the
                // log.
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    finish(workers[w].run, "ok", "");
                else if (WIFEXITED(status))
                    finish(workers[w].run, "failed",
                           "exit code " + std::to_string(WEXITSTATUS(status)) + ": " + LastLines(log, 3));
                else
                    finish(workers[w].run, "failed",
                           "killed by signal " + std::to_string(WTERMSIG(status)) + ": " + LastLines(log, 3));
            } else {
                ++w;
                continue;
            }
            // Comes after finish, which still needs this worker's run index.
            workers.erase(workers.begin() + w);
            reaped = true;
        }
        // Sleeps only when nothing ended, so a freed slot is refilled at once while idle polling
        // costs little processor time.
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    report.wallSeconds = progress.Elapsed();
    return WriteReports(report, options.out, options.baseline);
}
