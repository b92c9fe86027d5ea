/*
 * Tests the settings store through the real prefs.json in a temporary folder: a value that is set
 * reaches the file at once, unless a hold delays it, and is there on the next start. Reopen plays
 * the part of the next run and FileText shows what is on disk, so a test can tell saved values
 * from those in memory. The later cases plant a damaged, oversized or non-regular file before
 * Reopen, then expect defaults and a store that can save again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/log_capture.h"
#include "engine/core/prefs_store.h"
#include "engine_fixture.h"
#include "platform/prefs.h"
#include "probe_components.h"

namespace {

class PrefsTest : public EngineFixture {
protected:
    // Init is called with no Shutdown before it; the tests count on it to load the settings afresh
    // from the folder.
    void Reopen() {
        config.dataDir = TempDir();
        Engine::Init(config);
    }
    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // look alike here.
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

/// Changes made under a hold stay off the file until the last hold ends, then go in one write; a
/// hold whose changes end where the file is writes nothing; closing the store writes what a hold
/// kept back.
TEST_F(PrefsTest, HeldChangesReachTheFileTogetherWhenTheLastHoldEnds) {
    Reopen();
    Prefs::SetInt("A", 1);
    const std::string before = FileText("prefs.json");
    {
        PrefsStore::WriteHold outer;
        Prefs::SetInt("B", 2);
        Prefs::SetInt("A", 3);
        {
            PrefsStore::WriteHold inner;
            Prefs::SetInt("C", 4);
            // B is set under the outer hold and deleted under the inner one, so it must never show
            // up in the file; the text expected below has only A and C.
            Prefs::DeleteKey("B");
        }
        EXPECT_EQ(FileText("prefs.json"), before) << "an inner hold ending writes nothing";
        EXPECT_EQ(Prefs::GetInt("C"), 4) << "held values are read as set";
    }
    EXPECT_EQ(FileText("prefs.json"), "{\n  \"A\": 3,\n  \"C\": 4\n}\n");

    // The inode tells whether the file was replaced. A save that renames a temp file over the old
    // one brings a new inode, which a comparison of equal texts would not reveal.
    struct stat first {};
    ASSERT_EQ(::stat((TempDir() / "prefs.json").c_str(), &first), 0);
    {
        PrefsStore::WriteHold hold;
        Prefs::SetInt("A", 9);
        Prefs::SetInt("A", 3);
    }
    struct stat second {};
    ASSERT_EQ(::stat((TempDir() / "prefs.json").c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino) << "values back where the file has them: no rewrite";

    {
        PrefsStore::WriteHold hold;
        Prefs::SetInt("D", 7);
        // The shutdown comes while the hold is still alive, so D can only reach the file if
        // closing the store writes it. The hold's own end then follows with the engine already
        // shut down.
        Engine::Shutdown();
    }
    Reopen();
    EXPECT_EQ(Prefs::GetInt("D"), 7) << "the store's close wrote the held change";
    EXPECT_EQ(Prefs::GetInt("A"), 3);
}

/// A scene load holds writes: every component that sets a setting while it wakes sees the file as
/// it was before the load, and after it the file holds all of them.
TEST_F(PrefsTest, ASceneLoadWritesItsSettingsOnceWhenItEnds) {
    Reopen();
    Prefs::SetInt("Before", 1);
    const std::filesystem::path scenes = TempDir() / "scenes";
    std::filesystem::create_directories(scenes);
    std::ofstream(scenes / "Settings.json") << R"({"objects": [
        {"name": "First", "components": [{"type": "SettingsProbe", "key": "First", "value": 5}]},
        {"name": "Second", "components": [{"type": "SettingsProbe", "key": "Second", "value": 6}]}]})";
    config.scenesDir = scenes;
    Reopen();
    const std::string before = FileText("prefs.json");
    LoadScene("Settings");
    for (const char* name : {"First", "Second"}) {
        GameObject* object = Named(name);
        ASSERT_NE(object, nullptr);
        // Whichever object wakes second does so after the other has set its key, so finding the
        // old text in both shows that neither change was written during the load.
        EXPECT_EQ(object->GetComponent<SettingsProbe>()->fileWhenAwake, before) << name;
    }
    Reopen();
    EXPECT_EQ(Prefs::GetInt("Before"), 1);
    EXPECT_EQ(Prefs::GetInt("First"), 5);
    EXPECT_EQ(Prefs::GetInt("Second"), 6);
}

TEST_F(PrefsTest, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
    Reopen();
    Prefs::SetInt("LevelCounter", 4);
    // What a crash between writing the temp file and renaming it leaves behind.
    std::ofstream(TempDir() / "prefs.json.tmp") << "{\"LevelCounter\": 99, \"half";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("LevelCounter"), 4);
    // Saving must still work with the leftover temp file in the way; reading 5 after the reopen
    // shows that the new save, and not the stale 99, ended up in prefs.json.
    Prefs::SetInt("LevelCounter", 5);
    Reopen();
    EXPECT_EQ(Prefs::GetInt("LevelCounter"), 5);
}

// The texts are not JSON at all, not an object, or hold a value that is no int: a string,
// 2147483648 and -2147483649 one past either end, 18446744073709551615 at the top of unsigned 64
// bits, and 1e400, which is too large even for a double.
TEST_F(PrefsTest, ACorruptFileIsKeptAsideAndDefaultsAreUsed) {
    // Numbers past int would otherwise be cut down to some other value (4294967299 read as 3).
    const char* corrupt[] = {"{ not json",
                             "[1, 2]",
                             "{\"LevelId\": \"three\"}",
                             "{\"LevelId\": 4294967299}",
                             "{\"LevelId\": 2147483648}",
                             "{\"LevelId\": -2147483649}",
                             "{\"LevelId\": 18446744073709551615}",
                             "{\"LevelId\": 1e400}"};
    for (const char* text : corrupt) {
        // A fresh folder for each text, or the file set aside for the previous one would satisfy
        // the search below.
        std::filesystem::remove_all(TempDir());
        std::filesystem::create_directories(TempDir());
        std::ofstream(TempDir() / "prefs.json") << text;
        LogCapture::Clear();
        Reopen();
        EXPECT_FALSE(Prefs::HasKey("LevelId")) << text;
        EXPECT_EQ(LogCapture::Count("started from defaults"), 1) << text;
        bool keptAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(TempDir())) {
            // rfind with position 0 can match only at the start of the name, so this is a prefix
            // test; whatever follows the dash is left open.
            keptAside = keptAside || entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
        }
        EXPECT_TRUE(keptAside) << text;
        Prefs::SetInt("LevelId", 1);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("LevelId"), 1) << "the store works again after the corrupt file";
    }
}

TEST_F(PrefsTest, TheEndsOfIntAreKept) {
    // Both ends are valid values; one step further in either direction is refused in the test
    // above.
    std::ofstream(TempDir() / "prefs.json") << "{\"A\": 2147483647, \"B\": -2147483648}";
    Reopen();
    EXPECT_EQ(Prefs::GetInt("A"), std::numeric_limits<int>::max());
    EXPECT_EQ(Prefs::GetInt("B"), std::numeric_limits<int>::min());
}

TEST_F(PrefsTest, OnlyARegularFileOfModestSizeIsRead) {
    // Reading these whole would never end (/dev/zero), wait for a writer forever (a FIFO) or fill
    // the memory; each is set aside without being read.
    struct Case {
        const char* what;
        // Puts the obstacle at the given path. The lambdas below capture nothing, which is what
        // lets them convert to a plain function pointer.
        void (*make)(const std::filesystem::path&);
        const char* expected;
    };
    const Case cases[] = {
        {"a link to /dev/zero",
         [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "expected a regular file"},
        {"a FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
         "expected a regular file"},
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); },
         "expected a regular file"},
        {"65 KiB of spaces around an object",
         [](const std::filesystem::path& f) {
             // 14 bytes of valid JSON and 66560 spaces make 66574 bytes, over the limit of 65536.
             // White space after an object is legal, so only the size can be the reason to refuse
             // it.
             std::ofstream(f) << "{\"LevelId\": 2}" << std::string(65 * 1024, ' ');
         },
         "expected at most 64 KiB"},
    };
    for (const Case& c : cases) {
        // remove_all deletes a link itself and not its target, so clearing the folder does not
        // touch /dev/zero.
        std::filesystem::remove_all(TempDir());
        std::filesystem::create_directories(TempDir());
        c.make(TempDir() / "prefs.json");
        LogCapture::Clear();
        Reopen();
        EXPECT_FALSE(Prefs::HasKey("LevelId")) << c.what;
        EXPECT_EQ(LogCapture::Count(c.expected), 1) << c.what;
        EXPECT_EQ(LogCapture::Count("started from defaults"), 1) << c.what;
        Prefs::SetInt("LevelId", 4);
        Reopen();
        EXPECT_EQ(Prefs::GetInt("LevelId"), 4) << c.what << ": a regular file takes its place";
        // symlink_status looks at the entry itself and not at what it points to, so a link left in
        // place would fail here even if it led to a regular file.
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(TempDir() / "prefs.json")))
            << c.what;
    }
}

}  // namespace
