#pragma once
/// Owns the level's bots and runs its waves: reads the "Levels" wave table (one row per wave: level
/// id, wave delay, then kind, road and pause of each bot), keeps a pool of bot copies, places each
/// bot at the foot of its road on time, and starts the next wave or wins the level when one is cleared.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace BotSystem {
class BotInteractionController;
}
namespace LevelParts {
class Road;
}

namespace Managers {

class EnemySpawner : public Component {
    LK_COMPONENT(EnemySpawner)
public:
    static constexpr const char* LEVELS_DATA = "Levels";
    static Ref<EnemySpawner> INSTANCE;
    /// The table's rows as split, and each row's cleaned fields; replaced by every new spawner.
    static std::vector<std::string> LEVELS;
    static std::vector<std::vector<std::string>> WAVES;

    void Awake() override;
    /// Fills LEVELS and WAVES from the table's text; malformed rows are logged and left out.
    static void ParseTable(std::string_view text);

    /// The largest level id of the table, never less than 1.
    int GetMaxLevel() const;
    /// Bots listed in a row: whole triples after the level and delay columns.
    static int BotsInRow(const std::vector<std::string>& row);
    /// The integer in a column of a row (rows in the table were checked when read).
    static int Column(const std::vector<std::string>& row, int column);
    /// When the next bot of a wave starts, from this bot's start and its pause; stops at the ends
    /// of int rather than wrapping round.
    static int NextBotStart(int start, int delay);
    /// The level whose waves are played for `level`: itself when the table has rows for it, else
    /// the nearest level below with rows, else the lowest level with rows (logged once per spawner);
    /// `level` when no level has any.
    int WaveLevel(int level);

    /// Requests the next wave of the current level.
    void SpawnWave();
    /// Counts one bot death; may start the next wave or win the level.
    void DecreaseCountOfEnemies();
    /// Pool bots in play and alive.
    int GetAliveEnemies() const;
    /// The road of the first live bot in play (the tutorial road without one), or nullptr.
    LevelParts::Road* GetFirstActiveRoad() const;
    /// The nearest bot in play that has climbed over (dead or alive), the earliest on a tie.
    BotSystem::BotInteractionController* GetClosestClimbedBot(const Vector3& point) const;
    /// Stops every pending wave, bot and start-phase routine; every road shows clear.
    void StopSpawning();
    void ChangeWalls(bool isVisible);
    void InitTutorialBot();
    Routine SpawnTutorialBot();
    Routine SpawnEnemy(int roadId, int enemyId, int delay);

    const std::vector<Ref<BotSystem::BotInteractionController>>& EnemyPool() const { return _enemyPool; }
    const std::vector<Ref<LevelParts::Road>>& Roads() const { return _roads; }
    BotSystem::BotInteractionController* TutorialBot() const;
    int CurrentWaveEnemiesCount() const { return _currentWaveEnemiesCount; }
    int CountOfSpawnedWaves() const { return _countOfSpawnedWaves; }
    int CountOfSpawnedEnemiesInWave() const { return _countOfSpawnedEnemiesInWave; }

    static constexpr int _levelIndex = 0;
    static constexpr int _waveDelayIndex = 1;
    static constexpr int _botIdIndex = 2;
    static constexpr int _botLineIndex = 3;
    static constexpr int _botDelayIndex = 4;
    static constexpr int _countOfEnemiesCopies = 10;

private:
    void ReadCsv();
    void InitRoads();
    void InitPool();
    Routine SpawnWaveRoutine(int level);
    void WinLevel();
    /// A bot of the wave that could not be placed counts as one that died at once, so that the
    /// wave can still end.
    bool CheckRoadExistById(int id) const;
    bool CheckEnemyExistById(int id) const;
    int GetRandomedRoadId() const;
    int GetRandomedEnemyId() const;
    BotSystem::BotInteractionController* GetFreeBotById(int id);
    LevelParts::Road* GetRoadById(int id) const;
    /// A wave's bot that cannot be placed (no road, spawn point or template): logged once, and
    /// counted as placed and beaten.
    void SkipUnplacedBot(const std::string& why);
    /// Fogs every road of another side than `road`'s and clears those of its side.
    void ShowSideOf(const LevelParts::Road& road);
    /// Puts a bot reset from the pool at the foot of a road, facing the wall, and starts its climb.
    void PlaceBot(BotSystem::BotInteractionController& bot, const Transform& spawnPoint,
                  LevelParts::Road& road);

    std::vector<Ref<BotSystem::BotInteractionController>> _enemies;
    Ref<BotSystem::BotInteractionController> _tutorialBotTemplate;
    int _tutorialRoadIndex = 5;
    float _tutorialBotDelay = 1;
    Ref<Transform> _tutorialSpawnPoint;
    Ref<BotSystem::BotInteractionController> _tutorialBot;
    std::vector<Ref<LevelParts::Road>> _roads;
    std::vector<Ref<BotSystem::BotInteractionController>> _enemyPool;
    int _currentWaveEnemiesCount = 0;
    int _countOfSpawnedWaves = 0;
    int _countOfSpawnedEnemiesInWave = 0;
    std::vector<std::vector<std::string>> _wavesWithCurrentLevel;
    bool _reportedUnplacedBot = false;
    bool _waveFallbackLogged = false;
};

}  // namespace Managers
