/*
 * Runs a pool of battery copies and the coroutines that drop them into the level. Awake bounds the
 * configured counts, fills the pool with inactive copies and collects the spawn points. After
 * that, the regular and the tutorial routine each alternate SpawnBattery with a pause from
 * RandomizeDelay. They share _needBatteries, which the tutorial lowers by its own share, and
 * _isSpawning, which keeps both loops going. SetBatteryCount overwrites that number, so it has to
 * come before the tutorial routine starts.
 */
#include "bear/battery_spawner.h"
#include "items/spawn_points.h"

#include <algorithm>

#include "bear/battery.h"
#include "bear/weights.h"
#include "items/item_spawner.h"
#include "platform/log.h"
#include "platform/random.h"
#include "tutorial/tutorial_manager.h"

namespace Managers {

Ref<BatterySpawner> BatterySpawner::INSTANCE;

LK_REGISTER_COMPONENT(Managers::BatterySpawner, "BatterySpawner")
void BatterySpawner::Reflect(Reflector<BatterySpawner>& r) {
    r.Field("_battery", &BatterySpawner::_battery);
    r.Field("_heightPoint", &BatterySpawner::_heightPoint);
    r.Field("_batteryParent", &BatterySpawner::_batteryParent);
    r.Field("_delayBeforeSpawn", &BatterySpawner::_delayBeforeSpawn);
    r.Field("_spawnPointsParent", &BatterySpawner::_spawnPointsParent);
    r.Field("_ranges", &BatterySpawner::_ranges);
    r.Field("_copyCount", &BatterySpawner::_copyCount);
    r.Field("_copyCountInTutorial", &BatterySpawner::_copyCountInTutorial);
}

namespace {
int BoundedCount(const std::string& owner, const char* field, int count) {
    if (count >= 0 && count <= BatterySpawner::MAX_COPIES)
        return count;
    int bounded = std::clamp(count, 0, BatterySpawner::MAX_COPIES);
    Log::Error("BatterySpawner on \"" + owner + "\": " + field + " " + std::to_string(count) +
               " is outside 0.." + std::to_string(BatterySpawner::MAX_COPIES) + "; using " +
               std::to_string(bounded));
    return bounded;
}
}  // namespace

void BatterySpawner::Awake() {
    INSTANCE = this;
    // Bounded before InitItems uses it: cast to size_t, a count of -20 would make reserve ask for
    // an enormous pool.
    _copyCount = BoundedCount(GetGameObject().Name(), "_copyCount", _copyCount);
    _copyCountInTutorial = BoundedCount(GetGameObject().Name(), "_copyCountInTutorial", _copyCountInTutorial);
    InitItems();
    InitSpawnPoints();
}

// Each copy joins the pool here, whether made on creation or later when no pooled battery is free.
// The caller sets IsActive.
Battery* BatterySpawner::MakeCopy() {
    Battery* source = _battery.Get();
    if (!source) {
        if (!_reportedNoTemplate) {
            _reportedNoTemplate = true;
            Log::Warn("BatterySpawner on \"" + GetGameObject().Name() +
                      "\": _battery must name a battery template; no batteries are dropped");
        }
        return nullptr;
    }
    Battery* copy = Instantiate(*source, _batteryParent.Get());
    if (copy)
        _batteriesPool.emplace_back(copy);
    return copy;
}

void BatterySpawner::InitItems() {
    _currentSpawnedBatteries = 0;
    _batteriesPool.clear();
    // Room for eight copies beyond the configured ones before the vector has to grow.
    _batteriesPool.reserve(static_cast<size_t>(_copyCount) + 8);
    for (int i = 0; i < _copyCount; ++i) {
        Battery* copy = MakeCopy();
        if (!copy)
            break;
        copy->GetGameObject().SetActive(false);
        copy->IsActive = false;
    }
}

void BatterySpawner::InitSpawnPoints() {
    SpawnPoints::Collect(_spawnPointsParent.Get(), _spawnPoints);
}

void BatterySpawner::StartSpawnBattery() {
    _isSpawning = true;
    if (_spawningRoutine)
        return;
    _spawningRoutine = StartRoutine(SpawningBatteries(_delayBeforeSpawn));
}

void BatterySpawner::StartSpawnTutorialBatteries() {
    // The handle is not kept, so StopSpawning does not reach this routine; it runs until its count
    // is reached or _isSpawning is cleared.
    StartRoutine(SpawnTutorialBatteries(0));
}

void BatterySpawner::StopSpawning() {
    if (!_spawningRoutine)
        return;
    // Stopping clears the handle it is given; ours stays set so that the drop never starts again.
    RoutineHandle running = _spawningRoutine;
    StopRoutine(running);
}

float BatterySpawner::RandomizeDelay() {
    SpawnRange* chosen = nullptr;
    // A range that has reached its MaxRepeats is drawn again. With a limit of 2, a third draw in a
    // row is refused because 2 < 2 is false. The last draw stands regardless, so a single range at
    // its limit cannot loop forever.
    for (int draw = 1; draw <= MAX_RANGE_DRAWS; ++draw) {
        chosen = Weights::Weights::GetRandomedRange(_ranges);
        if (!chosen || draw == MAX_RANGE_DRAWS || chosen->repeatCount < chosen->MaxRepeats())
            break;
    }
    if (!chosen) {
        if (!_reportedNoRange) {
            _reportedNoRange = true;
            Log::Warn("BatterySpawner on \"" + GetGameObject().Name() +
                      "\": _ranges must hold a range with a positive weight; pausing 1 s between batteries");
        }
        return 1.0f;
    }
    // repeatCount holds the current run of one range: choosing another sets it back to 0. Ranges
    // are matched by address, so chosen has to point into _ranges itself.
    for (SpawnRange& range : _ranges) {
        if (&range == chosen) {
            ++range.repeatCount;
        } else {
            range.repeatCount = 0;
        }
    }
    if (chosen->Range().x > chosen->Range().y)
        chosen->SwapRange();
    // The upper bound is widened by one second: a range of 2 to 4 gives pauses between 2 and 5.
    return Random::Range(chosen->Range().x, chosen->Range().y + 1.0f);
}

Vector3 BatterySpawner::GetRandomSpawnPoint() {
    int count = static_cast<int>(_spawnPoints.size());
    if (count == 0) {
        if (!_reportedNoPoint) {
            _reportedNoPoint = true;
            Log::Warn(
                "BatterySpawner on \"" + GetGameObject().Name() +
                "\": _spawnPointsParent must hold at least one active spawn point; dropping at the spawner");
        }
        return GetTransform().Position();
    }
    const ItemSpawner* items = ItemSpawner::INSTANCE.Get();
    for (int attempt = 0; attempt < MAX_POINT_TRIES; ++attempt) {
        int i = Random::Range(0, count);
        // The index starts at -1, which matches no point, so the first drop is not restricted by
        // it.
        if (i == _lastSpawnPointIndex)
            continue;
        // A level without an item spawner has no item point to keep clear of.
        if (items && i == items->LastSpawnPointIndex())
            continue;
        Transform* point = _spawnPoints[static_cast<size_t>(i)].Get();
        if (!point)
            continue;
        _lastSpawnPointIndex = i;
        return point->Position();
    }
    // Reached when every try was refused, for example with two points where one had the last
    // battery and the other the last item. _lastSpawnPointIndex keeps its old value here.
    Transform* first = _spawnPoints.front().Get();
    return first ? first->Position() : GetTransform().Position();
}

Battery* BatterySpawner::GetFreeBattery() {
    for (const Ref<Battery>& pooled : _batteriesPool) {
        Battery* battery = pooled.Get();
        if (battery && !battery->IsActive)
            return battery;
    }
    return MakeCopy();
}

void BatterySpawner::SpawnBattery() {
    Battery* battery = GetFreeBattery();
    if (!battery)
        return;
    battery->IsActive = true;
    Vector3 p = GetRandomSpawnPoint();
    float height = _heightPoint ? _heightPoint->Position().y : p.y;
    // The point gives x and z, and _heightPoint, if set, the height of the drop. ResetBattery then
    // reparents the battery where it stands, so the position is set first.
    battery->GetTransform().SetPosition({p.x, height, p.z});
    battery->GetGameObject().SetActive(true);
    battery->ResetBattery(_batteryParent.Get());
}

Routine BatterySpawner::SpawningBatteries(int delay) {
    _currentSpawnedBatteries = 0;
    co_await Wait(static_cast<float>(delay));
    while (_isSpawning) {
        co_await Wait(RandomizeDelay());
        if (_currentSpawnedBatteries < _needBatteries) {
            SpawnBattery();
            // Counted even if SpawnBattery had no battery to drop, so the loop still ends without
            // a template. After the last one, one more pause passes before the flag is cleared.
            ++_currentSpawnedBatteries;
        } else {
            _isSpawning = false;
        }
    }
}

void BatterySpawner::ShowBearPointer() {
    if (TutorialManager::INSTANCE)
        TutorialManager::INSTANCE->ActivateFingerBear();
}

Routine BatterySpawner::SpawnTutorialBatteries(int delay) {
    // Taken off the regular drop's number up front: with 10 needed and 3 in the tutorial, the
    // regular drop gives 7.
    _needBatteries -= _copyCountInTutorial;
    int count = 0;
    bool pointerShown = false;
    co_await Wait(static_cast<float>(delay));
    _isSpawning = true;
    while (_isSpawning && count < _copyCountInTutorial) {
        SpawnBattery();
        ++count;
        if (!pointerShown) {
            pointerShown = true;
            ShowBearPointer();
        }
        co_await Wait(RandomizeDelay());
    }
}

}  // namespace Managers
