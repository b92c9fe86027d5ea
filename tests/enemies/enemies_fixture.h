#pragma once
/// The game's shipped bot and road templates on a small level of walls, roads, climbing-finish
/// triggers and a reset zone, with the enemy spawner, the game manager and the win dialog.

#include <string>
#include <vector>

#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "enemies/ragdoll_system.h"
#include "enemies/road.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "flow/game_manager.h"

class EnemiesTest : public EngineFixture {
protected:
    using Bot = BotSystem::BotInteractionController;
    using Road = LevelParts::Road;
    using Spawner = Managers::EnemySpawner;

    EnemiesTest() {
        config.assetsDir = FixturesDir().parent_path() / "assets";
        config.scenesDir = FixturesDir() / "fixtures" / "enemies" / "scenes";
    }

    /// Loads the walls, replaces the wave table by `table` (by default one without any wave, so
    /// that no level borrows one) and runs the first frame.
    void LoadWalls(const std::string& table = "") {
        LoadScene("EnemiesWalls");
        Spawner::ParseTable(table);
        RunFrames(1);
    }

    Spawner& spawner() { return *Spawner::INSTANCE; }

    Road* RoadById(int id) {
        for (const Ref<Road>& road : spawner().Roads()) {
            if (road && road->GetId() == id)
                return road.Get();
        }
        return nullptr;
    }

    /// Bots of the pool now in play, in pool order.
    std::vector<Bot*> ActiveBots() {
        std::vector<Bot*> out;
        for (const Ref<Bot>& bot : spawner().EnemyPool()) {
            if (bot && bot->IsActive)
                out.push_back(bot.Get());
        }
        return out;
    }

    /// Places one bot of `kind` on road `road` at once, as a wave's bot is placed.
    Bot* PlaceBot(int kind, int road) {
        size_t before = ActiveBots().size();
        spawner().StartRoutine(spawner().SpawnEnemy(road, kind, 0));
        RunFrames(2);
        std::vector<Bot*> bots = ActiveBots();
        return bots.size() > before ? bots.back() : nullptr;
    }

    bool AllBonesKinematic(Bot& bot) {
        for (const Ref<Rigidbody>& bone : bot.GetComponent<Ragdoll::RagdollSystem>()->Bones()) {
            if (!bone || !bone->IsKinematic())
                return false;
        }
        return true;
    }
};
