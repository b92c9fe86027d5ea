/*
 * Builds sweep reports by hand, so that the expected figures can be worked out on paper, and
 * checks the summary, the JSON round trip and the HTML page made from them. SampleReport fills in
 * the runs and calls Summarize, which derives the groups that the tests index into. ReportPage
 * turns a report into text to be searched, while the browser fixture writes the page to disk, lets
 * Chromium draw it and counts pixels by colour.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "engine_fixture.h"
#include "game_program.h"
#include "tools/report_page.h"
#include "tools/sim_report.h"

namespace {

namespace fs = std::filesystem;

SimRun Run(const char* policy, int level, uint64_t seed, const char* result, const char* cause, double time,
           int itemKills = 0, int kicks = 0, double hp = 5) {
    SimRun run;
    run.policy = policy;
    run.level = level;
    run.seed = seed;
    run.result = result;
    run.cause = cause;
    run.time = time;
    run.killsByItem = itemKills;
    run.itemsKicked = kicks;
    run.hpLeft = hp;
    run.wavesReached = 2;
    run.wavesInLevel = 2;
    run.script = "runs/x/input.json";
    return run;
}

/// Two policies on three levels: wins by both ways, losses, one failed run.
SimReport SampleReport() {
    SimReport report;
    report.created = "ledgekick sim --levels 1-3";
    report.jobs = 2;
    for (int level = 1; level <= 3; ++level) {
        for (uint64_t seed = 1; seed <= 6; ++seed) {
            // The time grows with the seed, so the median is one definite run: level 1 goes from
            // 53 s for seed 1 to 68 s for seed 6.
            double t = 40 + 10 * level + 3 * seed;
            if (seed <= 2)
                report.runs.push_back(Run("greedy", level, seed, "win", "bear", t, 4, 5));
            else if (seed <= 5)
                report.runs.push_back(Run("greedy", level, seed, "win", "last_wave", t, 6, 6));
            else
                report.runs.push_back(Run("greedy", level, seed, "lose", "death", t, 2, 4, 0));
            // Even seeds win and odd ones lose, so idle wins 3 of these 6 runs on each level.
            report.runs.push_back(Run("idle", level, seed, seed % 2 ? "lose" : "win",
                                      seed % 2 ? "death" : "last_wave", t, 0, 0, seed % 2 ? 0 : 1));
        }
    }
    // Added last because the tests reach it through runs.back(). It has no result, and it makes
    // idle on level 3 the one group with 7 runs.
    report.runs.push_back(Run("idle", 3, 7, "", "", -1));
    report.runs.back().status = "hung";
    report.runs.back().detail = "no end after 120 s of wall time";
    report.Summarize();
    return report;
}

TEST(SimReportTest, GroupsCountWinsAndEndingsAndAverageOverTheRightRuns) {
    SimReport report = SampleReport();
    ASSERT_EQ(report.groups.size(), 6u);
    EXPECT_EQ(report.groups[0].policy, "greedy");  // policies in the order first seen, levels ascending
    EXPECT_EQ(report.groups[1].level, 2);
    const SimGroup& greedy = report.groups[0];
    EXPECT_EQ(greedy.runs, 6);
    EXPECT_EQ(greedy.wins, 5);
    EXPECT_EQ(greedy.byBear, 2);
    EXPECT_EQ(greedy.byLastWave, 3);
    EXPECT_EQ(greedy.byDeath, 1);
    EXPECT_DOUBLE_EQ(greedy.medianWinTime, 50 + 3 * 3);  // of 53, 56, 59, 62, 65
    // Hits and kicks are summed before dividing, and the lost run counts here: 28 / 32 = 0.875.
    // Averaging the six ratios would give 0.85.
    EXPECT_DOUBLE_EQ(greedy.hitsPerKick, (2 * 4 + 3 * 6 + 2) / double(2 * 5 + 3 * 6 + 4));
    EXPECT_DOUBLE_EQ(greedy.meanHpLeft, 5);  // the lost run's 0 does not count
    const SimGroup& idle3 = report.groups[5];
    EXPECT_EQ(idle3.runs, 7);
    EXPECT_EQ(idle3.failed, 1);
    // Three wins out of the six runs that ended; dividing by all seven would give about 0.43.
    EXPECT_DOUBLE_EQ(idle3.WinRate(), 0.5);  // a hung run is neither won nor lost
}

TEST(SimReportTest, AReportReadsBackAsWritten) {
    SimReport report = SampleReport();
    fs::path file = fs::temp_directory_path() / ("ledgekick-report-" + std::to_string(getpid()) + ".json");
    std::string error;
    ASSERT_TRUE(WriteReportJson(report, file, error)) << error;
    SimReport back;
    ASSERT_TRUE(ReadReportJson(file, back, error)) << error;
    fs::remove(file);
    // The groups are worked out anew from the runs just read, so a run field that the summary
    // needs and the file lost would show below.
    back.Summarize();
    ASSERT_EQ(back.runs.size(), report.runs.size());
    EXPECT_EQ(back.runs.back().status, "hung");
    ASSERT_EQ(back.groups.size(), report.groups.size());
    EXPECT_EQ(back.groups[0].winTimes, report.groups[0].winTimes);
    EXPECT_EQ(ReportPage(back), ReportPage(report));
}

TEST(ReportPageTest, ChangesAgainstTheBaselineAreMarkedOnlyBeyondNoise) {
    SimReport report = SampleReport();
    report.baseline = report.groups;
    std::string same = ReportPage(report);
    EXPECT_EQ(same.find("class=\"down\""), std::string::npos);
    EXPECT_EQ(same.find("class=\"up\""), std::string::npos);
    report.baseline[0].wins = 6;  // greedy on level 1 used to win every run
    // Level 2's median is 60 + 9 = 69 s, so the baseline drops to 39 s and the present time lies
    // 30 s above it.
    report.baseline[1].medianWinTime -= 30;
    std::string changed = ReportPage(report);
    // 5 of 6 wins is 83%, against 6 of 6 in the baseline: a fall of 16.7 points, shown as 17. The
    // sign is the typographic minus, not a hyphen.
    EXPECT_NE(changed.find("<td class=\"down\">83% <small>(−17%)</small></td>"), std::string::npos);
    EXPECT_NE(changed.find("<td class=\"up\">"), std::string::npos);
}

TEST(ReportPageTest, LostRunsAreListedWithTheCommandThatReplaysThem) {
    std::string page = ReportPage(SampleReport());
    // Greedy loses seed 6 while idle wins on even seeds, so this line can only come from greedy's
    // run.
    EXPECT_NE(page.find("ledgekick --headless --level 2 --seed 6 --input runs/x/input.json --exit-at-end"),
              std::string::npos);
    EXPECT_NE(page.find("no end after 120 s of wall time"), std::string::npos);
}

/// Opens the page in headless Chromium and counts the screen pixels of a colour.
class ReportInBrowserTest : public EngineFixture {
protected:
    struct Shot {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        // Each channel may be off by up to 5, and alpha is ignored. Pixels blended further at the
        // edges of a shape are not counted.
        int Count(unsigned rgb) const {
            int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255, n = 0;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                n += std::abs(rgba[i] - r) < 6 && std::abs(rgba[i + 1] - g) < 6 &&
                     std::abs(rgba[i + 2] - b) < 6;
            return n;
        }
    };
    // Returns a Shot of width 0 if Chromium or its screenshot is missing. Failures are recorded
    // without stopping, since gtest's ASSERT macros need a void function, so the caller has to
    // check the width before using the pixels.
    Shot Open(const SimReport& report, const std::string& name) {
        Shot shot;
        fs::path page = TempDir() / (name + ".html"), png = TempDir() / (name + ".png");
        std::string error;
        EXPECT_TRUE(WriteReportPage(report, page, error)) << error;
        if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "chromium is missing (scripts/bootstrap installs it)";
            return shot;
        }
        std::string command =
            "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
            "--user-data-dir=" +
            (TempDir() / "profile").string() + " --window-size=1150,2400 --screenshot=" + png.string() +
            " file://" + page.string() + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        int channels = 0;
        // The 4 forces RGBA whatever the file holds, and Count's step of four bytes relies on
        // that.
        unsigned char* pixels = stbi_load(png.string().c_str(), &shot.width, &shot.height, &channels, 4);
        if (!pixels) {
            ADD_FAILURE() << "no screenshot from " << command;
            return shot;
        }
        shot.rgba.assign(pixels, pixels + static_cast<size_t>(shot.width) * shot.height * 4);
        stbi_image_free(pixels);
        return shot;
    }
};

TEST_F(ReportInBrowserTest, TheBrowserDrawsTheChartsInTheirColours) {
    Shot full = Open(SampleReport(), "full");
    ASSERT_GT(full.width, 0);
    Shot empty = Open(SimReport{}, "empty");
    ASSERT_GT(empty.width, 0);
    // The minimums all lie above the 100 pixels of a legend swatch, so a legend alone cannot
    // satisfy them.
    struct {
        const char* what;
        unsigned rgb;
        int atLeast;
    } colours[] = {
        {"greedy bars and won runs", 0x2a9d8f, 2000},
        {"lost runs and deaths", 0xe76f51, 300},
        {"last-wave endings", 0x264653, 1000},
        {"bear-splash endings", 0xf4a261, 300},
        {"idle bars", 0x8d99ae, 1000},
    };
    for (const auto& c : colours) {
        EXPECT_GE(full.Count(c.rgb), c.atLeast) << c.what;
        // Without runs only the legends' swatches (10 x 10 pixels) show the colour.
        EXPECT_LE(empty.Count(c.rgb), 100) << c.what << " drawn without data";
    }
}

}  // namespace
