#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "platform/prefs.h"

namespace {

class PrefsTest : public EngineFixture {
protected:
    void Reopen() {
        config.dataDir = TempDir();
        Engine::Init(config);
    }
    std::string FileText(const std::string& name) {
        std::ifstream in(TempDir() / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PrefsTest, ValuesAreWrittenThroughAndReadBackOnTheNextRun) {
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("LevelId"));
    EXPECT_EQ(Prefs::GetInt("LevelId", 5), 5);
    Prefs::SetInt("LevelId", 3);
    Prefs::SetInt("CoinsAmount", -20);
    EXPECT_NE(FileText("prefs.json").find("\"LevelId\": 3"), std::string::npos) << "written at once";
    Reopen();
    EXPECT_TRUE(Prefs::HasKey("LevelId"));
    EXPECT_EQ(Prefs::GetInt("LevelId"), 3);
    EXPECT_EQ(Prefs::GetInt("CoinsAmount"), -20);
    EXPECT_FALSE(std::filesystem::exists(TempDir() / "prefs.json.tmp"));
}

TEST_F(PrefsTest, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
    Reopen();
    Prefs::SetInt("LevelCounter", 4);
    // What a crash between writing the temp file and renaming it leaves behind.
    std::ofstream(TempDir() / "prefs.json.tmp") << "{\"LevelCounter\": 99, \"half";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("LevelCounter"), 4);
    Prefs::SetInt("LevelCounter", 5);
    Reopen();
    EXPECT_EQ(Prefs::GetInt("LevelCounter"), 5);
}

TEST_F(PrefsTest, ACorruptFileIsKeptAsideAndDefaultsAreUsed) {
    const char* corrupt[] = {"{ not json", "[1, 2]", "{\"LevelId\": \"three\"}"};
    for (const char* text : corrupt) {
        std::filesystem::remove_all(TempDir());
        std::filesystem::create_directories(TempDir());
        std::ofstream(TempDir() / "prefs.json") << text;
        LogCapture::Clear();
        Reopen();
        EXPECT_FALSE(Prefs::HasKey("LevelId")) << text;
        EXPECT_EQ(LogCapture::Count("started from defaults"), 1) << text;
        bool keptAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(TempDir())) {
            keptAside = keptAside || entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
        }
        EXPECT_TRUE(keptAside) << text;
        Prefs::SetInt("LevelId", 1);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("LevelId"), 1) << "the store works again after the corrupt file";
    }
}

}  // namespace
