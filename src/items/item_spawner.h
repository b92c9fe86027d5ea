#pragma once
/// Puts the level's items onto the platform one after another, in the order and with the pauses of
/// the "ItemsToSpawn" table, from a pool of copies made before play begins.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace Items {
class Item;
}

namespace Managers {

class ItemSpawner : public Component {
    LK_COMPONENT(ItemSpawner)
public:
    static constexpr const char* _itemsData = "ItemsToSpawn";
    static Ref<ItemSpawner> INSTANCE;
    /// The table's rows as split, and each row's cleaned fields; replaced by every new spawner.
    static std::vector<std::string> ITEMS;
    static std::vector<std::vector<std::string>> ITEMS_BY_WAVES;

    void Awake() override;

    int LastSpawnPointIndex() const { return _lastSpawnPointIndex; }
    void StartSpawnItems();
    void StopSpawning();
    void SpawnItem(int id);
    Items::Item* InitTutorialItem();
    void SpawnTutorialItem();

    /// Fills ITEMS and ITEMS_BY_WAVES from the table's text; a row whose read columns (level, then
    /// kind and pause of each entry) are not all whole numbers is logged and left out.
    static void ParseTable(std::string_view text, int levelIndex = 0, int idIndex = 1,
                           int spawnDelayIndex = 2);
    /// Entries in a row: whole (kind, pause) pairs after the level column.
    static int EntriesInRow(const std::vector<std::string>& row);
    /// The integer in a column of a row (rows in the table were checked when read).
    static int Column(const std::vector<std::string>& row, int column);

    const std::vector<Ref<Items::Item>>& ItemsPool() const { return _itemsPool; }
    const std::vector<Ref<Transform>>& SpawnPoints() const { return _spawnPoints; }

private:
    void ReadCsv();
    void InitItemsPool();
    void InitSpawnPoints();
    Items::Item* GetItemTemplateById(int id) const;
    Items::Item* GetFreeItem(int id);
    Vector3 GetRandomSpawnPoint();
    Routine SpawningItems(int delay);
    Items::Item* MakeCopy(const Items::Item& itemTemplate);

    int _lastSpawnPointIndex = 0;
    Ref<Transform> _tutorialSpawnPoint;
    Ref<Items::Item> _tutorialItemTemplate;
    std::vector<Ref<Items::Item>> _itemsToSpawn;
    Ref<Transform> _plane;
    Ref<Transform> _itemParent;
    int _delayBeforeSpawn = 1;
    Ref<Transform> _spawnPointsParent;
    Ref<Items::Item> _tutorialItem;
    std::vector<Ref<Transform>> _spawnPoints;
    std::vector<Ref<Items::Item>> _itemsPool;
    RoutineHandle _spawningRoutine;
    int _levelIndex = 0;
    int _idIndex = 1;
    int _spawnDelayIndex = 2;
};

}  // namespace Managers
