// A process killed with SIGKILL while it writes its settings, at a few hundred random moments:
// every settings file left behind reads back whole, with values the writer really stored, and
// the next start never sets it aside.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/core/prefs_store.h"
#include "engine_fixture.h"
#include "platform/prefs.h"

namespace {

// The child's loop: "Counter" goes up by one, then "Twice" follows it, each a separate save. It
// starts by completing the pair it finds (an unchanged value is not saved again).
[[noreturn]] void WriteForever(const std::filesystem::path& dir) {
    PrefsStore::Open(dir);
    for (int n = Prefs::GetInt("Counter", 0);; ++n) {
        Prefs::SetInt("Counter", n);
        Prefs::SetInt("Twice", 2 * n);
    }
}

TEST_F(EngineFixture, SettingsKilledMidWriteAlwaysReadBackWhole) {
    std::filesystem::path dir = TempDir();
    std::mt19937 random(17);
    std::uniform_int_distribution<int> pause(0, 1500);  // microseconds before the kill
    int last = 0;
    int kills = 0, files = 0;
    for (; kills < 220; ++kills) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            WriteForever(dir);
        usleep(static_cast<useconds_t>(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        std::ifstream in(dir / "prefs.json");
        if (!in)
            continue;  // killed before its first save
        ++files;
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json saved = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(saved.is_object()) << "kill " << kills << " left: " << text.str();
        int counter = saved.value("Counter", 0);
        int twice = saved.value("Twice", 0);
        EXPECT_GE(counter, last) << "a save went back in time at kill " << kills;
        EXPECT_TRUE(twice == 2 * counter || twice == 2 * (counter - 1))
            << "Counter " << counter << " with Twice " << twice << " at kill " << kills;
        last = counter;
    }
    EXPECT_GT(files, kills / 2) << "most kills came after a save";
    EXPECT_GT(last, 0);
    config.dataDir = dir;
    Engine::Init(config);
    EXPECT_EQ(Prefs::GetInt("Counter", -1), last);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

}  // namespace
