#pragma once
/// Drops the level's batteries onto the platform one at a time, after weighted random pauses,
/// above spawn points that avoid the last battery's and the last item's, from a pool of copies.

#include <vector>

#include "bear/spawn_range.h"
#include "platform/routine.h"
#include "platform/scene.h"

class Battery;

namespace Managers {

class BatterySpawner : public Component {
    LK_COMPONENT(BatterySpawner)
public:
    static Ref<BatterySpawner> INSTANCE;
    /// Draws of a pause range before the last draw is taken whatever its repeat count.
    static constexpr int MAX_RANGE_DRAWS = 300;
    /// Tries of a spawn point before the first point is taken.
    static constexpr int MAX_POINT_TRIES = 200;
    /// Largest _copyCount and _copyCountInTutorial; a count outside 0..this is logged on creation
    /// and brought inside, so a typo cannot fill the memory with batteries.
    static constexpr int MAX_COPIES = 1000;

    void Awake() override;

    /// How many batteries the regular drop gives in all (the bear's full charge).
    void SetBatteryCount(int count) { _needBatteries = count; }
    /// Starts the regular drop after the configured delay; a second call starts nothing.
    void StartSpawnBattery();
    /// Drops the tutorial batteries, which count towards the regular drop's number.
    void StartSpawnTutorialBatteries();
    /// Stops the regular drop for good (the level is being won).
    void StopSpawning();
    /// Drops one battery now above a spawn point.
    void SpawnBattery();

    /// A pause in seconds from a weighted choice of the ranges; see the source for the rules.
    float RandomizeDelay();

    const std::vector<Ref<Battery>>& BatteriesPool() const { return _batteriesPool; }
    const std::vector<Ref<Transform>>& SpawnPoints() const { return _spawnPoints; }
    std::vector<SpawnRange>& Ranges() { return _ranges; }
    int LastSpawnPointIndex() const { return _lastSpawnPointIndex; }
    int NeedBatteries() const { return _needBatteries; }
    int CurrentSpawnedBatteries() const { return _currentSpawnedBatteries; }
    bool IsSpawning() const { return _isSpawning; }

private:
    void InitItems();
    void InitSpawnPoints();
    Battery* GetFreeBattery();
    Battery* MakeCopy();
    Vector3 GetRandomSpawnPoint();
    Routine SpawningBatteries(int delay);
    Routine SpawnTutorialBatteries(int delay);
    /// Shows the tutorial's pointer at the bear with the first tutorial battery.
    static void ShowBearPointer();

    Ref<Battery> _battery;
    Ref<Transform> _heightPoint;
    Ref<Transform> _batteryParent;
    int _delayBeforeSpawn = 1;
    Ref<Transform> _spawnPointsParent;
    std::vector<SpawnRange> _ranges;
    std::vector<Ref<Transform>> _spawnPoints;
    std::vector<Ref<Battery>> _batteriesPool;
    RoutineHandle _spawningRoutine;
    int _copyCount = 5;
    int _copyCountInTutorial = 3;
    int _lastSpawnPointIndex = -1;
    int _currentSpawnedBatteries = 0;
    int _needBatteries = 0;
    bool _isSpawning = false;
    bool _reportedNoRange = false;
    bool _reportedNoPoint = false;
    bool _reportedNoTemplate = false;
};

}  // namespace Managers
