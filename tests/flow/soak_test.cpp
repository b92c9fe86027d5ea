// Hundreds of level ends and reloads through the win dialog's continue button, as a long session
// plays them: the resident memory stays flat once the first levels have been seen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/game_manager.h"
#include "platform/ui.h"
#include "ui/win_dialog.h"

// Under AddressSanitizer freed blocks wait in a quarantine before reuse; a small one keeps the
// resident size a measure of what the game holds rather than of the sanitizer's bookkeeping.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=4";
}

namespace {

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

Button* ActiveButton(const std::string& name) {
    for (GameObject* object : World::Objects()) {
        if (object && object->Name() == name && object->ActiveInHierarchy()) {
            if (Button* button = object->GetComponent<Button>())
                return button;
        }
    }
    return nullptr;
}

class SoakTest : public EngineFixture {
protected:
    // Settings stay in memory: a file would make the test wait on a few thousand fsyncs.
    SoakTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }
    /// Wins the running level and continues to the next through the dialog's button.
    void WinAndContinue() {
        ASSERT_TRUE(GameManager::INSTANCE);
        GameManager::INSTANCE->StartGame();
        RunFrames(1);
        WinDialog::INSTANCE->ShowWin(10);
        RunFrames(1);
        Button* next = ActiveButton("Continue");
        ASSERT_NE(next, nullptr);
        next->Click();
        RunFrames(2);  // the reload at the end of the frame, then the level placed
    }
};

TEST_F(SoakTest, HundredsOfReloadsThroughTheContinueButtonKeepTheMemoryFlat) {
    LoadScene("Game");
    RunFrames(2);
    // The first rounds go through every shipped level once: templates and meshes are read then.
    for (int i = 0; i < 40; ++i)
        ASSERT_NO_FATAL_FAILURE(WinAndContinue());
    size_t warm = ResidentBytes();
    size_t objectsWarm = World::Objects().size();
    for (int i = 0; i < 200; ++i)
        ASSERT_NO_FATAL_FAILURE(WinAndContinue());
    size_t end = ResidentBytes();
    RecordProperty("ResidentKiBWarm", static_cast<int>(warm / 1024));
    RecordProperty("ResidentKiBEnd", static_cast<int>(end / 1024));
    EXPECT_LT(end, warm + 16u * 1024 * 1024)
        << "grew from " << warm / 1024 << " KiB to " << end / 1024 << " KiB";
    EXPECT_LT(World::Objects().size(), objectsWarm * 2) << "objects pile up across reloads";
}

}  // namespace
