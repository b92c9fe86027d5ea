#pragma once
/// Owns one level run and the progression between runs: which level to play (from the settings
/// store, or at random once the wave table is exhausted), placing the level and the character, and
/// whether the level is being played.

#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

class GameManager : public Component {
    LK_COMPONENT(GameManager)
public:
    static Ref<GameManager> INSTANCE;

    void Awake() override;
    void Start() override;

    bool IsGameRunning() const { return _isGameRunning; }
    int Level_id() const { return _level_id; }
    int Level_counter() const { return _level_counter; }
    int Total_play_attempts() const { return _total_play_attempts; }

    void StartGame();
    void EndGame();
    /// Advances and stores the progression for the next load; the running scene keeps its level.
    void IncreaseLevel();
    bool IsLevelRandomed() const;
    /// Seconds since StartGame, with fraction.
    double GetlevelTotalSeconds() const;
    void RandomizeLevel();

    /// The spawned level copy (empty before the first frame).
    GameObject* SpawnedLevel() const { return _spawnedLevel.Get(); }

private:
    void InitLevelData();
    void SpawnLevel();

    bool _isGameRunning = false;
    int _level_id = 0;
    int _level_counter = 0;
    int _total_play_attempts = 0;

    int _levelId = 0;
    std::vector<Ref<GameObject>> _levels;
    Ref<GameObject> _player;
    Vector3 _localPlayerSpawnPos{0, 0, 0};
    float _levelHeight = -52;
    Ref<Transform> _levelBase;
    DateTime _startTime;
    Ref<GameObject> _spawnedLevel;
};
