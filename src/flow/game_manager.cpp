/*
 * Awake reads the stored progress, and Start places the level and the character under LevelBase.
 * StartGame and EndGame bracket the run, and IncreaseLevel stores what the next Awake will read.
 * _level_id picks the level template and may be drawn at random, while _level_counter goes up by
 * one with each IncreaseLevel.
 */
#include "flow/game_manager.h"

#include "enemies/enemy_spawner.h"
#include "flow/constants.h"
#include "flow/counters.h"
#include "platform/prefs.h"
#include "platform/random.h"

using Managers::EnemySpawner;

Ref<GameManager> GameManager::INSTANCE;

LK_REGISTER_COMPONENT(GameManager, "GameManager")
void GameManager::Reflect(Reflector<GameManager>& r) {
    r.Field("_levelId", &GameManager::_levelId);
    r.Field("_levels", &GameManager::_levels);
    r.Field("_player", &GameManager::_player);
    r.Field("_localPlayerSpawnPos", &GameManager::_localPlayerSpawnPos);
    r.Field("_levelHeight", &GameManager::_levelHeight);
}

void GameManager::Awake() {
    Application::SetTargetFrameRate(120);
    _levelBase = &GameObject::Create("LevelBase")->GetTransform();
    INSTANCE = this;
    InitLevelData();
}

void GameManager::InitLevelData() {
    // A level of 1 or more set on the component wins over the stored one and leaves the stored
    // LEVEL_ID as it was.
    if (_levelId >= 1) {
        _level_id = _levelId;
    } else if (Prefs::HasKey(Constants::Prefs::LEVEL_ID) && Prefs::GetInt(Constants::Prefs::LEVEL_ID) >= 1) {
        _level_id = Prefs::GetInt(Constants::Prefs::LEVEL_ID);
    } else {
        // An absent key, or a stored level below 1 (never written by the game), starts at level 1.
        _level_id = 1;
        Prefs::SetInt(Constants::Prefs::LEVEL_ID, 1);
    }
    // RandomizeLevel reads this back so that it does not pick the same level twice in a row.
    Prefs::SetInt(Constants::Prefs::LAST_PLAYED_LEVEL_ID, _level_id);
    if (Prefs::HasKey(Constants::Prefs::LEVEL_COUNTER)) {
        _level_counter = Prefs::GetInt(Constants::Prefs::LEVEL_COUNTER);
    } else {
        _level_counter = 1;
        Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, 1);
    }
}

void GameManager::Start() {
    SpawnLevel();
}

void GameManager::SpawnLevel() {
    if (_levels.empty())
        return;
    // Level numbers begin at 1 and list places at 0: with three levels, level 3 takes place 2, and
    // level 4 lies past the end and takes place 0. InitLevelData keeps the number at 1 or more, so
    // the subtraction cannot go below zero.
    size_t index = static_cast<size_t>(_level_id) > _levels.size() ? 0 : static_cast<size_t>(_level_id - 1);
    GameObject* levelTemplate = _levels[index].Get();
    if (!levelTemplate)
        return;
    GameObject* level = Instantiate(*levelTemplate, _levelBase.Get());
    _spawnedLevel = level;
    level->GetTransform().SetLocalPosition(Math::ZERO);
    level->GetTransform().SetPosition({0, _levelHeight, 0});
    if (GameObject* playerTemplate = _player.Get()) {
        // As a child of the level, the character gets its spawn position measured from the level's
        // origin.
        GameObject* player = Instantiate(*playerTemplate, &level->GetTransform());
        player->GetTransform().SetLocalPosition(_localPlayerSpawnPos);
    }
}

void GameManager::StartGame() {
    _startTime = Time::LocalNow();
    // The counters stop at the largest int: a stored value there stays there instead of wrapping round.
    int tries = Prefs::HasKey(Constants::Prefs::LEVEL_TRIES_COUNTER)
                    ? Counters::Add(Prefs::GetInt(Constants::Prefs::LEVEL_TRIES_COUNTER), 1)
                    : 1;
    _total_play_attempts = tries;
    Prefs::SetInt(Constants::Prefs::LEVEL_TRIES_COUNTER, tries);
    _isGameRunning = true;
}

void GameManager::EndGame() {
    _isGameRunning = false;
}

// Compares the counter and not the level id, because RandomizeLevel pulls the id back while the
// counter keeps rising.
bool GameManager::IsLevelRandomed() const {
    // Without a wave table in the scene no level count is known, so no level counts as random.
    return EnemySpawner::INSTANCE && _level_counter > EnemySpawner::INSTANCE->GetMaxLevel();
}

double GameManager::GetlevelTotalSeconds() const {
    return Time::LocalNow().SecondsSince(_startTime);
}

// Level_id, Level_counter and IsLevelRandomed answer for the next level from here on, so anything
// reported about the finished level must be read before this call.
void GameManager::IncreaseLevel() {
    _level_id = Counters::Add(_level_id, 1);
    // With a highest level of 10, going on from 9 gives 10, which stays; going on from 10 gives
    // 11, which is replaced by a random level.
    if (EnemySpawner::INSTANCE && EnemySpawner::INSTANCE->GetMaxLevel() < _level_id)
        RandomizeLevel();
    Prefs::SetInt(Constants::Prefs::LEVEL_ID, _level_id);
    _level_counter = Counters::Add(_level_counter, 1);
    Prefs::SetInt(Constants::Prefs::LEVEL_COUNTER, _level_counter);
}

void GameManager::RandomizeLevel() {
    // The fallback 0 matches no draw, as draws start at 2.
    int last = Prefs::GetInt(Constants::Prefs::LAST_PLAYED_LEVEL_ID, 0);
    int maxLevel = EnemySpawner::INSTANCE ? EnemySpawner::INSTANCE->GetMaxLevel() : 1;
    int count = 0;
    for (;;) {
        // An empty range (highest level 2 or less) yields 2 every time.
        _level_id = Random::Range(2, maxLevel);
        count += 1;
        // Ends the loop when the draws cannot differ from the last level: with a highest level of
        // 2 and level 2 just played, the 301st draw gives up and takes level 1.
        if (count > 300) {
            _level_id = 1;
            return;
        }
        if (_level_id != last)
            return;
    }
}
