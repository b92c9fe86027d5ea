/*
 * Turns a SimReport into one HTML string and writes that string to disk. ReportPage lays out the
 * sections in reading order and splices in the SVG text that the chart functions return; the
 * report itself is only read. The charts take their axes from Policies and Levels and look up each
 * combination with Find, so a missing pair leaves a gap instead of shifting its neighbours. Free
 * text from the report goes through Escape, and a negative number stands for "no value" in Num,
 * Cell and the median marks. WriteReportPage is the one function here that touches the file
 * system.
 */
#include "tools/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/sim_report.h"

namespace {

// Colours the page and its charts agree on (the browser check looks for them too).
constexpr const char* WIN_COLOR = "#2a9d8f";
// Shared by the loss dots in the time charts and the death part of the endings bars, so a change
// here recolours both.
constexpr const char* LOSE_COLOR = "#e76f51";
constexpr const char* WAVE_COLOR = "#264653";
constexpr const char* BEAR_COLOR = "#f4a261";
constexpr const char* OPEN_COLOR = "#adb5bd";
constexpr const char* FAIL_COLOR = "#6c757d";

// The bars and the legend both ask this function, which keeps them in step. Any name other than
// the two listed gets the win colour.
const char* PolicyColor(const std::string& policy) {
    if (policy == "idle")
        return "#8d99ae";
    if (policy == "random")
        return "#e9c46a";
    return WIN_COLOR;
}

// Makes text fit for HTML content and for attribute values in double quotes. The apostrophe passes
// through unchanged, so attributes filled with this must keep using double quotes. Going byte by
// byte is fine for UTF-8, because the bytes of a multi-byte character never equal one of these
// four ASCII characters.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A negative value means there is nothing to show and becomes a dash, so a signed difference must
// be passed as its absolute value, as Cell does. With the default of one decimal, 12.34 gives
// "12.3".
std::string Num(double v, int decimals = 1) {
    if (v < 0)
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Takes a share from 0 to 1 and rounds to a whole percent: 0.456 becomes "46%".
std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f%%", share * 100);
    return text;
}

// Keeps the order in which policies first appear in the groups. That order sets the bar positions,
// the legend and the sequence of time charts.
std::vector<std::string> Policies(const SimReport& report) {
    std::vector<std::string> out;
    for (const SimGroup& g : report.groups) {
        if (std::find(out.begin(), out.end(), g.policy) == out.end())
            out.push_back(g.policy);
    }
    return out;
}

// Sorted, unlike the policies, so levels run upward on the charts whatever order the groups come
// in.
std::vector<int> Levels(const SimReport& report) {
    std::vector<int> out;
    for (const SimGroup& g : report.groups) {
        if (std::find(out.begin(), out.end(), g.level) == out.end())
            out.push_back(g.level);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Returns a pointer into report.groups, valid only while that vector is left alone, or null when
// the policy was not run on the level. Callers must check for null.
const SimGroup* Find(const SimReport& report, const std::string& policy, int level) {
    for (const SimGroup& g : report.groups) {
        if (g.policy == policy && g.level == level)
            return &g;
    }
    return nullptr;
}

/// Grouped bars: one group per level, one bar per policy; baseline values as black ticks.
std::string WinRateChart(const SimReport& report) {
    std::vector<std::string> policies = Policies(report);
    std::vector<int> levels = Levels(report);
    // Each bar takes a 22 px slot, and 14 px are added as the gap between levels. Three policies
    // give 22 * 3 + 14 = 80 px per level; a single one would give 36 and is raised to 48.
    const double left = 44, top = 16, height = 200, groupWidth = std::max(48.0, 22.0 * policies.size() + 14);
    double width = left + groupWidth * levels.size() + 16;
    std::ostringstream s;
    s << "<svg class=\"chart\" id=\"win-rate\" width=\"" << width << "\" height=\"" << top + height + 40
      << "\" viewBox=\"0 0 " << width << " " << top + height + 40 << "\" role=\"img\">";
    // SVG's y grows downward, so the share is subtracted from 1: the 25% line lies at 16 + 200 *
    // 0.75 = 166, and 0% at the bottom, 216.
    for (int p = 0; p <= 100; p += 25) {
        double y = top + height * (1 - p / 100.0);
        s << "<line x1=\"" << left << "\" y1=\"" << y << "\" x2=\"" << width - 8 << "\" y2=\"" << y
          << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
          << p << "%</text>";
    }
    for (size_t l = 0; l < levels.size(); ++l) {
        double x0 = left + groupWidth * l + 8;
        for (size_t p = 0; p < policies.size(); ++p) {
            const SimGroup* g = Find(report, policies[p], levels[l]);
            // The slot stays empty, since x comes from the policy's index and not from the number
            // of bars drawn. A policy therefore keeps its place within every level.
            if (!g)
                continue;
            double rate = g->WinRate();
            double x = x0 + 22.0 * p, h = height * rate;
            // A rate of 0.6 gives a bar 120 px high starting at y = 96. The minimum height of 0.5
            // leaves a sliver at a rate of zero, so there is still something to see and to hover
            // over for the tooltip. The tooltip counts runs without the failed ones.
            s << "<rect class=\"bar\" x=\"" << x << "\" y=\"" << top + height - h
              << "\" width=\"18\" height=\"" << std::max(h, 0.5) << "\" fill=\"" << PolicyColor(policies[p])
              << "\"><title>" << Escape(g->policy) << " level " << g->level << ": " << Percent(rate) << " of "
              << g->runs - g->failed << " runs won</title></rect>";
            // Drawn after the bar so that it lies on top, and 2 px wider than the 18 px bar on
            // either side, which keeps it visible when both rates are equal. No tick appears
            // without a matching baseline group.
            if (const SimGroup* old = report.Baseline(policies[p], levels[l])) {
                double y = top + height * (1 - old->WinRate());
                s << "<line x1=\"" << x - 2 << "\" x2=\"" << x + 20 << "\" y1=\"" << y << "\" y2=\"" << y
                  << "\" stroke=\"#000\" stroke-width=\"2\"><title>baseline " << Percent(old->WinRate())
                  << "</title></line>";
            }
        }
        // The middle of the bars: n bars span 22n - 4 px because the last slot's gap is not
        // counted, and half of that is 11n - 2.
        s << "<text x=\"" << x0 + 11.0 * policies.size() - 2 << "\" y=\"" << top + height + 16
          << "\" text-anchor=\"middle\">L" << levels[l] << "</text>";
    }
    double lx = left;
    for (const std::string& policy : policies) {
        s << "<rect x=\"" << lx << "\" y=\"" << top + height + 26 << "\" width=\"10\" height=\"10\" fill=\""
          << PolicyColor(policy) << "\"/><text x=\"" << lx + 14 << "\" y=\"" << top + height + 35 << "\">"
          << Escape(policy) << "</text>";
        lx += 90;
    }
    s << "</svg>";
    return s.str();
}

/// One row per level: a dot per run at its time to win (above the line) or to lose (below).
std::string TimeChart(const SimReport& report, const std::string& policy) {
    std::vector<int> levels = Levels(report);
    // Starting at 10 keeps the axis longer than zero when the policy has no finished runs, and the
    // divisions by maxTime below rely on that.
    double maxTime = 10;
    for (const SimGroup& g : report.groups) {
        if (g.policy != policy)
            continue;
        // Only the last entry is read, so the times must be in ascending order for the axis to
        // cover every dot. Each policy is scaled by its own groups, so two time charts can have
        // different axes.
        if (!g.winTimes.empty())
            maxTime = std::max(maxTime, g.winTimes.back());
        if (!g.loseTimes.empty())
            maxTime = std::max(maxTime, g.loseTimes.back());
    }
    // Coarser ticks for longer runs, then the axis is rounded up to a whole tick: a longest time
    // of 130 s picks a step of 30 and ends the axis at 150.
    double step = maxTime > 300 ? 60 : maxTime > 120 ? 30 : 10;
    maxTime = std::ceil(maxTime / step) * step;
    const double left = 44, top = 10, rowHeight = 26, plotWidth = 640;
    double height = top + rowHeight * levels.size() + 30;
    std::ostringstream s;
    s << "<svg class=\"chart\" id=\"times-" << Escape(policy) << "\" width=\"" << left + plotWidth + 20
      << "\" height=\"" << height << "\" viewBox=\"0 0 " << left + plotWidth + 20 << " " << height
      << "\" role=\"img\">";
    // The small slack makes sure the tick at the very end of the axis is drawn even if adding up
    // the steps were to round slightly past it.
    for (double t = 0; t <= maxTime + 1e-9; t += step) {
        double x = left + plotWidth * t / maxTime;
        s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << top << "\" y2=\""
          << top + rowHeight * levels.size() << "\" stroke=\"#eee\"/><text x=\"" << x << "\" y=\""
          << top + rowHeight * levels.size() + 14 << "\" text-anchor=\"middle\">" << static_cast<int>(t)
          << "</text>";
    }
    s << "<text x=\"" << left + plotWidth / 2 << "\" y=\"" << height - 2
      << "\" text-anchor=\"middle\">game seconds from the start tap</text>";
    for (size_t l = 0; l < levels.size(); ++l) {
        double mid = top + rowHeight * l + rowHeight / 2;
        s << "<text x=\"" << left - 6 << "\" y=\"" << mid + 4 << "\" text-anchor=\"end\">L" << levels[l]
          << "</text><line x1=\"" << left << "\" x2=\"" << left + plotWidth << "\" y1=\"" << mid << "\" y2=\""
          << mid << "\" stroke=\"#ccc\"/>";
        const SimGroup* g = Find(report, policy, levels[l]);
        // The label and the line are already out by now, so a level this policy never played still
        // shows as an empty row and the rows match across the policies' charts.
        if (!g)
            continue;
        auto dots = [&](const std::vector<double>& times, double dy, const char* color, const char* what) {
            for (double t : times) {
                s << "<circle class=\"dot\" cx=\"" << left + plotWidth * t / maxTime << "\" cy=\"" << mid + dy
                  << "\" r=\"3.5\" fill=\"" << color << "\" fill-opacity=\"0.7\"><title>" << what << " at "
                  << Num(t) << " s</title></circle>";
            }
        };
        // Negative offsets go up in SVG, which puts wins 5 px above the row's line and losses 5 px
        // below. The dots are translucent, so runs with nearly the same time show as a darker
        // spot.
        dots(g->winTimes, -5, WIN_COLOR, "won");
        dots(g->loseTimes, 5, LOSE_COLOR, "lost");
        // A negative median means there was no win to take it from. The mark ends at the row's
        // line, keeping it on the winning side.
        if (g->medianWinTime >= 0) {
            double x = left + plotWidth * g->medianWinTime / maxTime;
            s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << mid - 11 << "\" y2=\"" << mid
              << "\" stroke=\"#000\" stroke-width=\"2\"><title>median win " << Num(g->medianWinTime)
              << " s</title></line>";
        }
    }
    s << "</svg>";
    return s.str();
}

/// A stacked bar per level and policy: last wave, bear, death, unfinished, failed.
std::string EndingsChart(const SimReport& report) {
    const double left = 110, top = 8, rowHeight = 18, plotWidth = 520;
    double height = top + rowHeight * report.groups.size() + 34;
    std::ostringstream s;
    s << "<svg class=\"chart\" id=\"endings\" width=\"" << left + plotWidth + 20 << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << left + plotWidth + 20 << " " << height << "\" role=\"img\">";
    for (size_t i = 0; i < report.groups.size(); ++i) {
        const SimGroup& g = report.groups[i];
        double y = top + rowHeight * i;
        s << "<text x=\"" << left - 6 << "\" y=\"" << y + 12 << "\" text-anchor=\"end\">" << Escape(g.policy)
          << " L" << g.level << "</text>";
        double x = left;
        struct Part {
            int count;
            const char* color;
            const char* name;
        } parts[] = {{g.byLastWave, WAVE_COLOR, "last wave"},
                     {g.byBear, BEAR_COLOR, "bear splash"},
                     {g.byDeath, LOSE_COLOR, "death"},
                     {g.unfinished, OPEN_COLOR, "unfinished"},
                     {g.failed, FAIL_COLOR, "failed or hung"}};
        for (const Part& part : parts) {
            // Empty parts are skipped so they leave no zero-width shapes, and the check on runs
            // guards the division below.
            if (part.count <= 0 || g.runs <= 0)
                continue;
            // Widths are shares of all runs, failed ones included: 5 of 20 runs give 520 * 5 / 20
            // = 130 px. plotWidth is a double, so nothing is cut off by integer division. The
            // parts fill the row exactly when their counts add up to g.runs.
            double w = plotWidth * part.count / g.runs;
            s << "<rect class=\"bar\" x=\"" << x << "\" y=\"" << y + 2 << "\" width=\"" << w << "\" height=\""
              << rowHeight - 4 << "\" fill=\"" << part.color << "\"><title>" << part.name << ": "
              << part.count << " of " << g.runs << "</title></rect>";
            x += w;
        }
    }
    double ly = top + rowHeight * report.groups.size() + 14, lx = left;
    // Repeats the colours and names of the parts above by hand; a new kind of ending has to be
    // added in both places. Five entries at 104 px take up just the plot's 520 px.
    for (auto [color, name] : {std::pair{WAVE_COLOR, "last wave"}, std::pair{BEAR_COLOR, "bear splash"},
                               std::pair{LOSE_COLOR, "death"}, std::pair{OPEN_COLOR, "unfinished"},
                               std::pair{FAIL_COLOR, "failed or hung"}}) {
        s << "<rect x=\"" << lx << "\" y=\"" << ly - 9 << "\" width=\"10\" height=\"10\" fill=\"" << color
          << "\"/><text x=\"" << lx + 14 << "\" y=\"" << ly << "\">" << name << "</text>";
        lx += 104;
    }
    s << "</svg>";
    return s.str();
}

/// A table cell with the change against the baseline, marked when it is more than noise.
std::string Cell(double now, const SimGroup* old, double (*pick)(const SimGroup&), double threshold,
                 int decimals, bool percent = false) {
    std::string text = percent ? Percent(now) : Num(now, decimals);
    if (!old)
        return "<td>" + text + "</td>";
    // pick must read the same field that the caller passed as now. It is a plain function pointer,
    // so only lambdas without captures fit.
    double before = pick(*old);
    double delta = now - before;
    // A change equal to the threshold already counts, and a missing value on either side is never
    // marked. A win rate going from 0.55 to 0.70 against a threshold of 0.1 shows "70% (+15%)" and
    // is marked up. The class tells only the direction of the number, not whether it is an
    // improvement: a longer median time to win is "up" too.
    bool marked = std::fabs(delta) >= threshold && !(now < 0 || before < 0);
    std::string change = percent ? Percent(std::fabs(delta)) : Num(std::fabs(delta), decimals);
    std::string cls = marked ? (delta > 0 ? " class=\"up\"" : " class=\"down\"") : "";
    return "<td" + cls + ">" + text + " <small>(" + (delta >= 0 ? "+" : "−") + change + ")</small></td>";
}

}  // namespace

std::string ReportPage(const SimReport& report) {
    std::ostringstream s;
    // The selectors must match the class names written elsewhere: "up" and "down" come from Cell,
    // "chart" from the SVG functions, "left" from the text cells of the tables. The styles sit in
    // the page itself, so it needs no other file.
    s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>ledgekick simulator "
         "report</title>\n<style>\n"
         "body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#222;background:#fff;max-width:1100px}\n"
         "h1{font-size:22px}h2{font-size:17px;margin-top:28px}svg.chart{display:block;margin:8px 0}\n"
         "svg text{font:11px system-ui,sans-serif;fill:#333}table{border-collapse:collapse;margin:8px 0}\n"
         "td,th{border:1px solid #ddd;padding:3px 7px;text-align:right}th{background:#f4f4f4}\n"
         "td.up{background:#d8f3dc}td.down{background:#ffd6cc}code{font-size:12px;white-space:nowrap}\n"
         "td.left{text-align:left}small{color:#666}\n</style></head><body>\n";
    int ok = 0, bad = 0;
    // The conditional yields the counter itself, not a copy, so the increment lands in ok or bad.
    // Any status other than "ok" counts as bad, the same test that fills the last table.
    for (const SimRun& run : report.runs)
        (run.status == "ok" ? ok : bad)++;
    s << "<h1>ledgekick simulator report</h1>\n<p>" << report.runs.size() << " runs (" << ok
      << " played to an end "
      << "or the time limit, " << bad << " failed or hung), " << Num(report.wallSeconds)
      << " s of wall time on " << report.jobs << " workers; a run not ended after "
      << Num(report.maxGameSeconds, 0) << " game seconds counts as unfinished.<br><code>"
      << Escape(report.created) << "</code></p>\n";
    if (!report.baseline.empty())
        s << "<p>Compared with a baseline: black ticks on the bars, and the changes in brackets (green up, "
             "red "
             "down, where the change is beyond noise).</p>\n";

    s << "<h2>Win rate per level</h2>\n" << WinRateChart(report) << "\n";
    s << "<h2>Time to win (above the line) and to lose (below)</h2>\n<p>One dot per run; the black mark is "
         "the "
         "median time to win.</p>\n";
    for (const std::string& policy : Policies(report))
        s << "<h3>" << Escape(policy) << "</h3>\n" << TimeChart(report, policy) << "\n";
    s << "<h2>How the runs ended</h2>\n" << EndingsChart(report) << "\n";

    s << "<h2>Numbers per level and "
         "policy</h2>\n<table><tr><th>policy</th><th>level</th><th>runs</th><th>win "
         "rate</th><th>median win s</th><th>median loss s</th><th>waves reached</th><th>hp left</th>"
         "<th>batteries</th><th>kills: item</th><th>melee</th><th>bear</th><th>items kicked</th><th>hits per "
         "kick</th></tr>\n";
    // One row per group, in the report's own order. Each Cell gets the current value, the baseline
    // group (null leaves the brackets out) and the change that counts as more than noise: 0.1 for
    // the win rate, which is ten percentage points, 10 seconds for the medians, 0.5 for the means
    // and 0.15 for hits per kick, shown with two decimals because its changes are small.
    for (const SimGroup& g : report.groups) {
        const SimGroup* old = report.Baseline(g.policy, g.level);
        s << "<tr><td class=\"left\">" << Escape(g.policy) << "</td><td>" << g.level << "</td><td>" << g.runs
          << "</td>"
          << Cell(
                 g.WinRate(), old, [](const SimGroup& o) { return o.WinRate(); }, 0.1, 0, true)
          << Cell(
                 g.medianWinTime, old, [](const SimGroup& o) { return o.medianWinTime; }, 10, 1)
          << Cell(
                 g.medianLoseTime, old, [](const SimGroup& o) { return o.medianLoseTime; }, 10, 1)
          << Cell(
                 g.meanWavesReached, old, [](const SimGroup& o) { return o.meanWavesReached; }, 0.5, 1)
          << Cell(
                 g.meanHpLeft, old, [](const SimGroup& o) { return o.meanHpLeft; }, 0.5, 1)
          << Cell(
                 g.meanBatteries, old, [](const SimGroup& o) { return o.meanBatteries; }, 0.5, 1)
          << Cell(
                 g.meanKillsByItem, old, [](const SimGroup& o) { return o.meanKillsByItem; }, 0.5, 1)
          << Cell(
                 g.meanKillsByMelee, old, [](const SimGroup& o) { return o.meanKillsByMelee; }, 0.5, 1)
          << Cell(
                 g.meanKillsByBear, old, [](const SimGroup& o) { return o.meanKillsByBear; }, 0.5, 1)
          << Cell(
                 g.meanItemsKicked, old, [](const SimGroup& o) { return o.meanItemsKicked; }, 0.5, 1)
          << Cell(
                 g.hitsPerKick, old, [](const SimGroup& o) { return o.hitsPerKick; }, 0.15, 2)
          << "</tr>\n";
    }
    s << "</table>\n<p>Waves reached of "
      << "the level's waves; hit points left over runs the character "
         "survived; kills and kicks are means per run; hits per kick are bots killed by kicked items over "
         "items kicked.</p>\n";

    s << "<h2>Lost runs</h2>\n";
    // Rows are gathered apart from the page because the intro and table header belong there only
    // if at least one run was lost, which is known after the loop.
    std::ostringstream lost;
    int lostCount = 0;
    for (const SimRun& run : report.runs) {
        // Failed or hung runs are left out even if they carry a result; they have their own table
        // below.
        if (run.status != "ok" || run.result != "lose")
            continue;
        ++lostCount;
        // The replay command is built with this report's time limit as well as the run, and is
        // escaped because it is shown as text in the page.
        lost << "<tr><td class=\"left\">" << Escape(run.policy) << "</td><td>" << run.level << "</td><td>"
             << run.seed << "</td><td>" << Num(run.time) << "</td><td>" << run.wavesReached << "/"
             << run.wavesInLevel << "</td><td class=\"left\"><code>"
             << Escape(ReplayCommand(run, report.maxGameSeconds)) << "</code></td></tr>\n";
    }
    if (lostCount)
        s << "<p>Each replays exactly from the folder of this report (drop <code>--headless</code> to watch "
             "it in a "
             "window; the window's real clock lets it "
             "drift).</p><table><tr><th>policy</th><th>level</th><th>seed"
             "</th><th>lost at s</th><th>waves</th><th>replay</th></tr>\n"
          << lost.str() << "</table>\n";
    else
        s << "<p>No run was lost.</p>\n";

    if (bad) {
        s << "<h2>Failed or hung runs</h2>\n<table><tr><th>policy</th><th>level</th><th>seed</th><th>what "
             "happened</th></tr>\n";
        for (const SimRun& run : report.runs) {
            if (run.status == "ok")
                continue;
            s << "<tr><td class=\"left\">" << Escape(run.policy) << "</td><td>" << run.level << "</td><td>"
              << run.seed << "</td><td class=\"left\">" << Escape(run.status + ": " + run.detail)
              << "</td></tr>\n";
        }
        s << "</table>\n";
    }
    s << "</body></html>\n";
    return s.str();
}

// Replaces any existing file. Returns false and sets error on failure; on success error is left as
// it was.
bool WriteReportPage(const SimReport& report, const std::filesystem::path& file, std::string& error) {
    // Binary mode keeps the line ends as they were built, with no translation on Windows.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << ReportPage(report);
    // Closing before the check matters: buffered output is flushed here, so a full disk may only
    // show now. A failed open is caught by the same check, since the stream then stays in a failed
    // state and the write does nothing.
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}
