// The autoplayer's look at a shipped level, taken every frame of a greedy run: what it lists must
// be what a full GetComponentsInChildren walk of the level finds, in the same order, while pooled
// bots, items and batteries come into play and leave it.

#include <gtest/gtest.h>

#include <vector>

#include "app/autoplay_script.h"
#include "bear/battery.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/road.h"
#include "engine/input/input_script.h"
#include "engine_fixture.h"
#include "flow/constants.h"
#include "flow/game_manager.h"
#include "items/item.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "player/player_movement.h"
#include "tools/autoplayer.h"
#include "tools/player_view.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace {

class PlayerViewTest : public EngineFixture {
protected:
    PlayerViewTest() { config.assetsDir = FixturesDir().parent_path() / "assets"; }

    /// The keys of the level's items, bots and lying batteries, and the road ids, by full walks.
    struct Walked {
        std::vector<const void*> items, bots, batteries;
        std::vector<int> roads;
    };
    static Walked Walk(GameObject& level) {
        Walked w;
        std::vector<Items::Item*> items;
        level.GetComponentsInChildren(items);
        for (Items::Item* item : items) {
            if (item->IsActive)
                w.items.push_back(item);
        }
        std::vector<BotSystem::BotInteractionController*> bots;
        level.GetComponentsInChildren(bots);
        for (auto* bot : bots) {
            if (bot->IsActive)
                w.bots.push_back(bot);
        }
        std::vector<Battery*> batteries;
        level.GetComponentsInChildren(batteries);
        const Transform& player = Player::PlayerMovement::INSTANCE->GetTransform();
        for (Battery* battery : batteries) {
            if (battery->IsActive && battery->IsFirstFloorCollided() &&
                !battery->GetTransform().IsChildOf(player))
                w.batteries.push_back(battery);
        }
        std::vector<LevelParts::Road*> roads;
        level.GetComponentsInChildren(roads);
        for (LevelParts::Road* road : roads)
            w.roads.push_back(road->GetId());
        return w;
    }
    /// The names of the end dialogs' buttons a tap could press, by a full walk.
    static std::vector<std::string> WalkButtons() {
        std::vector<std::string> names;
        for (GameObject* dialog : {WinDialog::INSTANCE ? &WinDialog::INSTANCE->GetGameObject() : nullptr,
                                   LoseDialog::INSTANCE ? &LoseDialog::INSTANCE->GetGameObject() : nullptr}) {
            std::vector<Button*> buttons;
            if (dialog)
                dialog->GetComponentsInChildren(buttons);
            for (Button* button : buttons) {
                if (button->Interactable() && button->IsActiveAndEnabled())
                    names.push_back(button->GetGameObject().Name());
            }
        }
        return names;
    }
};

TEST_F(PlayerViewTest, TheLookListsWhatAFullWalkOfTheLevelFindsInItsOrderThroughARun) {
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, 5);
    LoadScene("Game");
    Autoplayer player(AutoplayPolicy::Greedy, 3);
    InputScript script;
    Engine::PlayInputScript(&script);
    PlayerView view;
    std::vector<AutoplayInput> inputs;
    size_t mostBots = 0, mostItems = 0, mostBatteries = 0;
    int botsChanged = 0;
    size_t lastBots = 0;
    // The level's contents are held to full walks through the first minute; then the run plays on
    // to its end, where the end dialog comes up with its buttons and the autoplayer presses one,
    // the buttons held to a walk throughout.
    size_t mostButtons = 0;
    bool ended = false;
    int framesAfterTheEnd = 0;
    while (Time::GameTime() < 200 && framesAfterTheEnd < 240) {
        view.Capture(Time::GameTime());
        ASSERT_EQ(view.buttons, WalkButtons()) << "at " << Time::GameTime() << " s";
        mostButtons = std::max(mostButtons, view.buttons.size());
        ended = ended || view.won || view.lost;
        framesAfterTheEnd += ended;
        GameObject* level = GameManager::INSTANCE ? GameManager::INSTANCE->SpawnedLevel() : nullptr;
        if (level && Time::GameTime() < 60 && !ended) {
            Walked walked = Walk(*level);
            std::vector<const void*> items, bots, batteries;
            std::vector<int> roads;
            for (const SeenItem& item : view.items)
                items.push_back(item.key);
            for (const SeenBot& bot : view.bots)
                bots.push_back(bot.key);
            for (const SeenBattery& battery : view.batteries)
                batteries.push_back(battery.key);
            for (const SeenRoad& road : view.roads)
                roads.push_back(road.id);
            ASSERT_EQ(items, walked.items) << "at " << Time::GameTime() << " s";
            ASSERT_EQ(bots, walked.bots) << "at " << Time::GameTime() << " s";
            ASSERT_EQ(batteries, walked.batteries) << "at " << Time::GameTime() << " s";
            ASSERT_EQ(roads, walked.roads) << "at " << Time::GameTime() << " s";
            mostBots = std::max(mostBots, bots.size());
            mostItems = std::max(mostItems, items.size());
            mostBatteries = std::max(mostBatteries, batteries.size());
            botsChanged += bots.size() != lastBots;
            lastBots = bots.size();
        }
        inputs.clear();
        double t = Time::GameTime();
        player.Think(view, inputs);
        AddToScript(t, inputs, script);
        Engine::RunFrame();
    }
    EXPECT_EQ(framesAfterTheEnd, 240) << "the run came to its end";
    EXPECT_GE(mostButtons, 1u);
    Engine::PlayInputScript(nullptr);
    // The run went through pooling: bots came and went, items and batteries lay on the floor.
    EXPECT_GE(mostBots, 2u);
    EXPECT_GE(botsChanged, 6);
    EXPECT_GE(mostItems, 2u);
    EXPECT_GE(mostBatteries, 1u);
}

}  // namespace
