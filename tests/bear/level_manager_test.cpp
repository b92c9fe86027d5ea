// The charge one battery gives on a level, and the batteries that take it on their first frame.

#include "bear/level_manager.h"
#include "bear/battery.h"
#include "engine/core/log_capture.h"
#include "engine_fixture.h"
#include "flow/game_manager.h"

namespace {

// The share of charge is checked at both ends: what a manager answers for a level, and what a
// battery ends up with after its first frame. A battery reads the share from the published manager
// on that frame and not when it is created, so the order in which the two are made does not
// matter.
class LevelManagerTest : public EngineFixture {
protected:
};

TEST_F(LevelManagerTest, TheConfiguredShareOrTwentyWhateverTheLevel) {
    GameObject* managers = Copy("BatteryLevelManagers");
    struct Case {
        const char* manager;
        int expected;
    };
    // The level number has no influence, and a negative share such as -5 is passed on as it is;
    // only the unset one turns into 20.
    const Case cases[] = {{"Unset", 20}, {"Thirty", 30}, {"Negative", -5}};
    for (const Case& c : cases) {
        LevelManager* manager =
            managers->GetTransform().Find(c.manager)->GetGameObject().GetComponent<LevelManager>();
        for (int level : {0, 1, 5, 12})
            EXPECT_EQ(manager->GetBatteryPercentByLvl(level), c.expected) << c.manager << " level " << level;
    }
    EXPECT_EQ(LevelManager::INSTANCE.Get(),
              managers->GetTransform().Find("Thirty")->GetGameObject().GetComponent<LevelManager>())
        << "the manager made last is published";
}

TEST_F(LevelManagerTest, ABatteryMadeBeforeTheManagerTakesTheLevelsShareOnItsFirstFrame) {
    NewObject("GameManager")->AddComponent<GameManager>();
    Battery* battery = Copy("BatteryCell")->GetComponent<Battery>();
    Copy("BatteryLevelManagers");
    // No frame has run yet, so the battery still holds 0 although the managers now exist; the next
    // frame brings the 30 of the published one.
    EXPECT_EQ(battery->GetFillAmount(), 0);
    RunFrames(1);
    EXPECT_EQ(battery->GetFillAmount(), 30);
}

TEST_F(LevelManagerTest, ABatteryOnALevelWithoutAManagerReportsItAndGivesTheDefault) {
    LogCapture::Clear();
    Battery* battery = Copy("BatteryCell")->GetComponent<Battery>();
    RunFrames(1);
    EXPECT_EQ(battery->GetFillAmount(), LevelManager::DEFAULT_BATTERY_PERCENT);
    EXPECT_EQ(LogCapture::Count("the level has no LevelManager"), 1);
}

}  // namespace
