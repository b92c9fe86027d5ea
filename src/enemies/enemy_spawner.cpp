/*
 * Reads the level table and turns its rows into waves of bots, placed on the roads from a reusable
 * pool. SpawnWave picks the rows of the current level, SpawnWaveRoutine waits and starts one timed
 * SpawnEnemy per bot, and each death comes back through DecreaseCountOfEnemies, which asks for the
 * next wave or wins the level. Two counters link these steps: _currentWaveEnemiesCount holds the
 * bots still to be placed, and _countOfSpawnedEnemiesInWave those of the wave not yet beaten. The
 * tutorial's bot takes a separate path outside the pool and the waves. Awake must have filled the
 * table, roads and pool before a wave is requested.
 */
#include "enemies/enemy_spawner.h"

#include <limits>
#include <optional>

#include "bear/battery_spawner.h"
#include "bear/bear_health_controller.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/road.h"
#include "flow/constants.h"
#include "flow/counters.h"
#include "flow/game_manager.h"
#include "flow/text_table.h"
#include "items/item_spawner.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "tutorial/tutorial_manager.h"
#include "ui/win_dialog.h"

namespace Managers {

Ref<EnemySpawner> EnemySpawner::INSTANCE;
// LEVELS keeps the raw text and WAVES the split fields of the same accepted rows, so an index
// means the same row in both.
std::vector<std::string> EnemySpawner::LEVELS;
std::vector<std::vector<std::string>> EnemySpawner::WAVES;

LK_REGISTER_COMPONENT(Managers::EnemySpawner, "EnemySpawner")
void EnemySpawner::Reflect(Reflector<EnemySpawner>& r) {
    r.Field("_enemies", &EnemySpawner::_enemies);
    r.Field("_tutorialBotTemplate", &EnemySpawner::_tutorialBotTemplate);
    r.Field("_tutorialRoadIndex", &EnemySpawner::_tutorialRoadIndex);
    r.Field("_tutorialBotDelay", &EnemySpawner::_tutorialBotDelay);
    r.Field("_tutorialSpawnPoint", &EnemySpawner::_tutorialSpawnPoint);
}

namespace {

bool IsBearActive() {
    return BotSystem::BearHealthController::INSTANCE &&
           BotSystem::BearHealthController::INSTANCE->IsBearActive();
}

bool HasTutorial() {
    return static_cast<bool>(TutorialManager::INSTANCE);
}

}  // namespace

void EnemySpawner::Awake() {
    INSTANCE = this;
    ReadCsv();
    InitRoads();
    InitPool();
    _countOfSpawnedWaves = 0;
}

// Only roads found here can receive bots or have their fog changed; one that appears later is
// unknown until this runs again.
void EnemySpawner::InitRoads() {
    _roads.clear();
    std::vector<GameObject*> tagged;
    GameObject::FindGameObjectsWithTag(Constants::Tags::ROAD, tagged);
    for (GameObject* object : tagged) {
        if (LevelParts::Road* road = object->GetComponent<LevelParts::Road>()) {
            _roads.emplace_back(road);
        } else {
            Log::Warn("EnemySpawner: \"" + object->Name() + "\" is tagged Road but has no Road component");
        }
    }
}

// Copies are made inactive ahead of time, so that a wave normally needs no new objects. An empty
// template slot is reported and skipped, and the others still fill the pool.
void EnemySpawner::InitPool() {
    _enemyPool.clear();
    _enemyPool.reserve(_enemies.size() * _countOfEnemiesCopies * 2);
    for (size_t i = 0; i < _enemies.size(); ++i) {
        const BotSystem::BotInteractionController* source = _enemies[i].Get();
        if (!source) {
            Log::Warn("EnemySpawner on \"" + GetGameObject().Name() + "\": _enemies[" + std::to_string(i) +
                      "] is empty; expected a bot template with a BotInteractionController");
            continue;
        }
        for (int copy = 0; copy < _countOfEnemiesCopies; ++copy) {
            BotSystem::BotInteractionController* bot = Instantiate(*source, &GetTransform());
            bot->GetGameObject().SetActive(false);
            _enemyPool.emplace_back(bot);
        }
    }
}

void EnemySpawner::ReadCsv() {
    LEVELS.clear();
    WAVES.clear();
    std::optional<std::string> text = Resources::LoadText(LEVELS_DATA);
    // Without the table both lists stay empty: WaveLevel then warns, and SpawnWaveRoutine ends
    // without placing anything.
    if (!text) {
        Log::Warn("CSV DIDN'T FOUND");
        return;
    }
    ParseTable(*text);
}

// A row holds two leading fields and then three per bot. For two bots the loop adds the columns of
// bot 0 and the same three columns moved on by 3, so a bad number in either bot drops the row.
void EnemySpawner::ParseTable(std::string_view text) {
    LEVELS.clear();
    WAVES.clear();
    std::vector<std::string> rows = TextTable::SplitRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> fields = TextTable::SplitFields(rows[i]);
        // Every column that is read must hold an integer; a row that does not is left out whole.
        std::vector<size_t> read = {static_cast<size_t>(_levelIndex), static_cast<size_t>(_waveDelayIndex)};
        int bots = BotsInRow(fields);
        for (int k = 0; k < bots; ++k) {
            for (int column : {_botIdIndex, _botLineIndex, _botDelayIndex})
                read.push_back(column + 3 * k);
        }
        if (!TextTable::RowHasIntegers(LEVELS_DATA, i, fields, read))
            continue;
        LEVELS.push_back(rows[i]);
        WAVES.push_back(std::move(fields));
    }
}

// Never below 1, even with an empty table.
int EnemySpawner::GetMaxLevel() const {
    int max = 1;
    for (const auto& row : WAVES)
        max = std::max(max, Column(row, _levelIndex));
    return max;
}

// Eight fields give (8 - 2) / 3 = 2 bots; a ninth is ignored by the integer division. The size
// test comes first because subtracting 2 from a shorter unsigned size would wrap to a huge number.
int EnemySpawner::BotsInRow(const std::vector<std::string>& row) {
    return row.size() < 2 ? 0 : static_cast<int>((row.size() - 2) / 3);
}

// A missing or unreadable field reads as 0 instead of failing.
int EnemySpawner::Column(const std::vector<std::string>& row, int column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return 0;
    return TextTable::ParseInt(row[column]).value_or(0);
}

int EnemySpawner::NextBotStart(int start, int delay) {
    return Counters::Add(start, delay);
}

// Picks the nearest lower level that has waves, or else the nearest higher one. With waves for
// levels 1, 2 and 5, level 4 plays level 2; with waves only from level 3 on, level 1 plays level
// 3. The substitution is logged once.
int EnemySpawner::WaveLevel(int level) {
    std::optional<int> below, above;
    for (const auto& row : WAVES) {
        int rowLevel = Column(row, _levelIndex);
        if (rowLevel == level)
            return level;
        if (rowLevel < level && (!below || rowLevel > *below))
            below = rowLevel;
        if (rowLevel > level && (!above || rowLevel < *above))
            above = rowLevel;
    }
    std::optional<int> substitute = below ? below : above;
    if (!_waveFallbackLogged) {
        _waveFallbackLogged = true;
        // Without a wave anywhere the bear's finisher or the character's defeat still ends the level.
        Log::Warn(std::string(LEVELS_DATA) + ": level " + std::to_string(level) + " has no wave; " +
                  (substitute ? "playing the waves of level " + std::to_string(*substitute)
                              : std::string("no level has one, so only the bear or a loss ends it")));
    }
    return substitute.value_or(level);
}

// The level is read anew at each request, and is 1 when there is no game manager.
void EnemySpawner::SpawnWave() {
    int level = GameManager::INSTANCE ? GameManager::INSTANCE->Level_id() : 1;
    StartRoutine(SpawnWaveRoutine(WaveLevel(level)));
}

Routine EnemySpawner::SpawnWaveRoutine(int level) {
    // Kept in a member rather than a local, because DecreaseCountOfEnemies compares its size with
    // the waves already started.
    _wavesWithCurrentLevel.clear();
    for (const auto& row : WAVES) {
        if (Column(row, _levelIndex) == level)
            _wavesWithCurrentLevel.push_back(row);
    }
    size_t waves = _wavesWithCurrentLevel.size();
    if (waves == 0)
        co_return;
    // A request made after the last wave has started means that nothing is left to play, so it
    // wins the level.
    if (static_cast<size_t>(_countOfSpawnedWaves) >= waves) {
        WinLevel();
        co_return;
    }
    // The rows are read by index after the wait: a later request may have rebuilt the list.
    _currentWaveEnemiesCount = BotsInRow(_wavesWithCurrentLevel[_countOfSpawnedWaves]);
    // All roads show their fog during the pause; the first bot placed narrows it to its own side.
    ChangeWalls(true);
    co_await Wait(static_cast<float>(Column(_wavesWithCurrentLevel[_countOfSpawnedWaves], _waveDelayIndex)));
    // The list may have become shorter during the wait, so the index is checked again before use.
    if (static_cast<size_t>(_countOfSpawnedWaves) >= _wavesWithCurrentLevel.size())
        co_return;
    // Raised only after the wait, so the wave does not count as started during its pause.
    _countOfSpawnedWaves += 1;
    _countOfSpawnedEnemiesInWave = 0;
    int accumulated = 0;
    const std::vector<std::string>& row = _wavesWithCurrentLevel[_countOfSpawnedWaves - 1];
    int bots = BotsInRow(row);
    // If bots of an earlier wave still live, nothing is requested here. No bot is left to place,
    // so the death of the last of them asks for the next wave.
    if (bots == 0) {
        // No bot will ever report a death for this wave, so it is cleared as soon as it starts.
        if (GetAliveEnemies() <= 0)
            SpawnWave();
        co_return;
    }
    // The whole wave is counted now, including bots that still have to wait, so early deaths
    // cannot make it look finished.
    for (int k = 0; k < bots; ++k) {
        _countOfSpawnedEnemiesInWave += 1;
        int delay = Column(row, _botDelayIndex + 3 * k);
        int roadId = Column(row, _botLineIndex + 3 * k);
        int kindId = Column(row, _botIdIndex + 3 * k);
        // An unknown road or kind is replaced at random, so a wrong id in the table still gives a
        // bot.
        if (!CheckRoadExistById(roadId))
            roadId = GetRandomedRoadId();
        if (!CheckEnemyExistById(kindId))
            kindId = GetRandomedEnemyId();
        StartRoutine(SpawnEnemy(roadId, kindId, accumulated));
        // A bot's delay postpones the one after it, not itself. Delays of 2, 3 and 1 start the
        // bots at 0, 2 and 5 seconds, and the last delay has no effect.
        accumulated = NextBotStart(accumulated, delay);
    }
}

// Each bot waits in its own routine, with its delay measured from the start of the wave. There is
// no wait between finding the bot and marking it active, so two spawns cannot take the same one.
Routine EnemySpawner::SpawnEnemy(int roadId, int enemyId, int delay) {
    co_await Wait(static_cast<float>(delay));
    LevelParts::Road* road = GetRoadById(roadId);
    Transform* spawnPoint = road ? road->GetSpawnPoint() : nullptr;
    // A bot is looked up only once a spawn point is known, because the lookup may create a new
    // copy.
    BotSystem::BotInteractionController* bot = spawnPoint ? GetFreeBotById(enemyId) : nullptr;
    if (!bot) {
        SkipUnplacedBot(!road         ? "there is no road " + std::to_string(roadId)
                        : !spawnPoint ? "road " + std::to_string(roadId) + " has no _spawnPoint"
                                      : "no bot template has kind " + std::to_string(enemyId));
        co_return;
    }
    // Paired with LeaveRoad in the bot, which lowers the count once for this placement.
    road->IncreaseEnemiesOnRoad();
    ShowSideOf(*road);
    _currentWaveEnemiesCount -= 1;
    // Must come before the activation below, since it clears IsActive and switches the object off.
    bot->ResetBot();
    bot->IsActive = true;
    bot->GetGameObject().SetActive(true);
    // Owned by the spawner: stopping the spawner stops it, returning the bot to the pool does not.
    StartRoutine(bot->SpeedDecreaserWithDelay());
    PlaceBot(*bot, *spawnPoint, *road);
}

void EnemySpawner::SkipUnplacedBot(const std::string& why) {
    if (!_reportedUnplacedBot) {
        _reportedUnplacedBot = true;
        Log::Warn("EnemySpawner on \"" + GetGameObject().Name() + "\": " + why +
                  "; the bot is not placed and counts as beaten");
    }
    // Counted as placed and dead at once, so that its wave can still be cleared.
    _currentWaveEnemiesCount -= 1;
    // Runs after the count of unplaced bots is lowered, because it reads that count to decide
    // whether the wave is cleared.
    DecreaseCountOfEnemies();
}

// Sets the bot one capsule radius away from the surface and turns it to face the foot point. With
// a foot at (0, 0, 0), an up axis of (0, 0, 1) and a radius of 0.5, it stands at (0, 0, 0.5)
// looking along (0, 0, -1).
void EnemySpawner::PlaceBot(BotSystem::BotInteractionController& bot, const Transform& spawnPoint,
                            LevelParts::Road& road) {
    Transform& t = bot.GetTransform();
    Vector3 foot = spawnPoint.Position();
    Vector3 position = foot + spawnPoint.Up() * bot.GetColliderRadius();
    Vector3 look = foot - position;
    // With a radius of 0 there is no direction to look in, so the bot keeps its rotation.
    Quaternion rotation = Math::IsZero(look) ? t.Rotation() : Math::LookRotation(look, Math::UP);
    t.SetPositionAndRotation(position, rotation);
    // Comes last because StartClimb changes the pitch of the rotation just set.
    bot.StartClimb(&road);
}

// Fog ends up on for the roads sharing this road's side and off for the others, so the latest
// placement decides which side shows it.
void EnemySpawner::ShowSideOf(const LevelParts::Road& road) {
    int side = road.SideId();
    for (const Ref<LevelParts::Road>& ref : _roads) {
        if (LevelParts::Road* other = ref.Get())
            other->ChangeFogVisibillity(other->SideId() == side);
    }
}

void EnemySpawner::ChangeWalls(bool isVisible) {
    for (const Ref<LevelParts::Road>& ref : _roads) {
        if (LevelParts::Road* road = ref.Get())
            road->ChangeFogVisibillity(isVisible);
    }
}

// Called once per beaten bot, or for one that could not be placed. With three bots in a wave, two
// placed and both dead, one is still to come, so neither the next wave nor the win follows yet.
void EnemySpawner::DecreaseCountOfEnemies() {
    _countOfSpawnedEnemiesInWave -= 1;
    // Once the bear is up its finisher ends the level: a death neither brings a wave nor wins.
    if (IsBearActive())
        return;
    // Both tests are needed: a bot may still be waiting for its turn while none lives, and bots
    // may live after the last one was placed.
    if (_currentWaveEnemiesCount <= 0 && GetAliveEnemies() <= 0)
        SpawnWave();
    // The win needs the last wave to have started and all its bots to be beaten. With two of three
    // waves started, this returns.
    if (static_cast<size_t>(_countOfSpawnedWaves) < _wavesWithCurrentLevel.size() ||
        _countOfSpawnedEnemiesInWave > 0)
        return;
    WinLevel();
}

void EnemySpawner::WinLevel() {
    if (WinDialog::INSTANCE)
        WinDialog::INSTANCE->ShowWin(10);
    if (BatterySpawner::INSTANCE)
        BatterySpawner::INSTANCE->StopSpawning();
    if (ItemSpawner::INSTANCE)
        ItemSpawner::INSTANCE->StopSpawning();
}

// Bodies waiting for their timer are still active, hence the extra test for death. The tutorial
// bot is not in the pool and is not counted.
int EnemySpawner::GetAliveEnemies() const {
    int alive = 0;
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemyPool) {
        const BotSystem::BotInteractionController* bot = ref.Get();
        if (bot && bot->IsActive && !bot->IsDead())
            ++alive;
    }
    return alive;
}

// First means first in pool order, not the bot placed earliest. The tutorial road is the fallback
// because the tutorial's bot cannot be found through the pool.
LevelParts::Road* EnemySpawner::GetFirstActiveRoad() const {
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemyPool) {
        const BotSystem::BotInteractionController* bot = ref.Get();
        if (bot && bot->IsActive && !bot->IsDead())
            return bot->GetClimbingRoad();
    }
    if (HasTutorial()) {
        for (const Ref<LevelParts::Road>& road : _roads) {
            if (road && road->GetId() == _tutorialRoadIndex)
                return road.Get();
        }
    }
    return nullptr;
}

// Bots count from the start of their jump over the wall. Of two at equal distance the earlier in
// the pool wins, and the result is null when none has climbed.
BotSystem::BotInteractionController* EnemySpawner::GetClosestClimbedBot(const Vector3& point) const {
    BotSystem::BotInteractionController* closest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemyPool) {
        BotSystem::BotInteractionController* bot = ref.Get();
        if (!bot || !bot->IsActive || !bot->IsClimbed())
            continue;
        float d = Math::Distance(bot->GetTransform().Position(), point);
        if (!closest || d < best) {
            closest = bot;
            best = d;
        }
    }
    return closest;
}

void EnemySpawner::StopSpawning() {
    // Ends pending waves, bots waiting for their turn and the start phase of placed bots, which
    // then keep their current climbing speed. Bots already in play are not removed.
    StopAllRoutines();
    for (const Ref<LevelParts::Road>& ref : _roads) {
        if (LevelParts::Road* road = ref.Get())
            road->ChangeFogVisibillity(true);
    }
}

bool EnemySpawner::CheckRoadExistById(int id) const {
    return GetRoadById(id) != nullptr;
}

bool EnemySpawner::CheckEnemyExistById(int id) const {
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemies) {
        if (ref && ref->GetId() == id)
            return true;
    }
    return false;
}

// The id is 0 when the chosen road no longer exists; if no road has that id, the spawn is skipped
// and counted as beaten.
int EnemySpawner::GetRandomedRoadId() const {
    if (_roads.empty())
        return 0;  // no road: the spawn finds none and places nothing
    const LevelParts::Road* road = _roads[Random::Range(0, static_cast<int>(_roads.size()))].Get();
    return road ? road->GetId() : 0;
}

int EnemySpawner::GetRandomedEnemyId() const {
    if (_enemies.empty())
        return 0;
    const BotSystem::BotInteractionController* bot =
        _enemies[Random::Range(0, static_cast<int>(_enemies.size()))].Get();
    return bot ? bot->GetId() : 0;
}

// Reuses a bot only after ResetBot has cleared IsActive, so a body still lying on the ground is
// not taken. When all of this kind are busy the pool grows by a new copy; null means that no
// template has this kind.
BotSystem::BotInteractionController* EnemySpawner::GetFreeBotById(int id) {
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemyPool) {
        BotSystem::BotInteractionController* bot = ref.Get();
        if (bot && bot->GetId() == id && !bot->IsActive)
            return bot;
    }
    BotSystem::BotInteractionController* made = nullptr;
    for (const Ref<BotSystem::BotInteractionController>& ref : _enemies) {
        if (!ref || ref->GetId() != id)
            continue;
        made = Instantiate(*ref.Get(), &GetTransform());
        _enemyPool.emplace_back(made);
    }
    return made;
}

LevelParts::Road* EnemySpawner::GetRoadById(int id) const {
    for (const Ref<LevelParts::Road>& ref : _roads) {
        if (ref && ref->GetId() == id)
            return ref.Get();
    }
    return nullptr;
}

BotSystem::BotInteractionController* EnemySpawner::TutorialBot() const {
    return _tutorialBot.Get();
}

// The bot is kept out of _enemyPool, so that waves cannot hand it out. This must run before
// SpawnTutorialBot, which places nothing without it.
void EnemySpawner::InitTutorialBot() {
    const BotSystem::BotInteractionController* source = _tutorialBotTemplate.Get();
    if (!source) {
        Log::Warn("EnemySpawner on \"" + GetGameObject().Name() +
                  "\": _tutorialBotTemplate is empty; expected a bot template for the tutorial");
        return;
    }
    _tutorialBot = Instantiate(*source, &GetTransform());
    _tutorialBot->GetGameObject().SetActive(false);
}

Routine EnemySpawner::SpawnTutorialBot() {
    if (TutorialManager::INSTANCE)
        TutorialManager::INSTANCE->ActivateAimLine();
    co_await Wait(_tutorialBotDelay);
    LevelParts::Road* road = GetRoadById(_tutorialRoadIndex);
    // Checked before the hints appear, so the player is not told to aim at a bot that has no road.
    if (!road) {
        Log::Warn("EnemySpawner on \"" + GetGameObject().Name() + "\": no road has the tutorial's id " +
                  std::to_string(_tutorialRoadIndex) +
                  " (_tutorialRoadIndex); the tutorial bot is not placed");
        co_return;
    }
    if (TutorialManager* tutorial = TutorialManager::INSTANCE.Get()) {
        tutorial->ActivateHand();
        tutorial->IsAimLineAllowed = true;
        tutorial->UpdateTipsPanelsByStep();
    }
    BotSystem::BotInteractionController* bot = _tutorialBot.Get();
    Transform* spawnPoint = _tutorialSpawnPoint.Get();
    if (!bot || !spawnPoint)
        co_return;
    // From here the steps match SpawnEnemy, except that the wave counters are untouched, the spawn
    // point is the tutorial's own, and the bot has no slower start phase, so pushing is allowed at
    // once.
    road->IncreaseEnemiesOnRoad();
    ShowSideOf(*road);
    bot->ResetBot();
    bot->IsActive = true;
    bot->GetGameObject().SetActive(true);
    if (TutorialManager::INSTANCE)
        TutorialManager::INSTANCE->IsPushAllowed = true;
    PlaceBot(*bot, *spawnPoint, *road);
}

}  // namespace Managers
