/*
 * Turns rows of the item table into pooled copies and then into timed spawns. Awake parses the
 * table into static row lists, makes inactive copies for the current level's entries and collects
 * the spawn points. StartSpawnItems starts a coroutine that walks the same rows and passes each
 * kind to SpawnItem, which takes a free copy from the pool, or makes one, and places it at a
 * random point. The tutorial item is kept outside the pool and needs InitTutorialItem to run
 * before SpawnTutorialItem.
 */
#include "items/item_spawner.h"
#include <cstdint>
#include "items/spawn_points.h"

#include "flow/game_manager.h"
#include "flow/text_table.h"
#include "items/item.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"

using Items::Item;

namespace Managers {

Ref<ItemSpawner> ItemSpawner::INSTANCE;
std::vector<std::string> ItemSpawner::ITEMS;
std::vector<std::vector<std::string>> ItemSpawner::ITEMS_BY_WAVES;

LK_REGISTER_COMPONENT(Managers::ItemSpawner, "ItemSpawner")
void ItemSpawner::Reflect(Reflector<ItemSpawner>& r) {
    r.Field("_tutorialSpawnPoint", &ItemSpawner::_tutorialSpawnPoint);
    r.Field("_tutorialItemTemplate", &ItemSpawner::_tutorialItemTemplate);
    r.Field("_itemsToSpawn", &ItemSpawner::_itemsToSpawn);
    r.Field("_plane", &ItemSpawner::_plane);
    r.Field("_itemParent", &ItemSpawner::_itemParent);
    r.Field("_delayBeforeSpawn", &ItemSpawner::_delayBeforeSpawn);
    r.Field("_spawnPointsParent", &ItemSpawner::_spawnPointsParent);
    r.Field("_idIndex", &ItemSpawner::_idIndex);
    r.Field("_spawnDelayIndex", &ItemSpawner::_spawnDelayIndex);
}

namespace {
// Without a game manager the level counts as 0, so just the rows marked with level 0 match.
int CurrentLevel() {
    return GameManager::INSTANCE ? GameManager::INSTANCE->Level_id() : 0;
}
}  // namespace

void ItemSpawner::Awake() {
    // The table must be read before InitItemsPool, which sizes the pool from ITEMS_BY_WAVES.
    ReadCsv();
    INSTANCE = this;
    InitItemsPool();
    InitSpawnPoints();
}

void ItemSpawner::ReadCsv() {
    ITEMS.clear();
    ITEMS_BY_WAVES.clear();
    std::optional<std::string> text = Resources::LoadText(_itemsData);
    if (!text) {
        Log::Warn("ITEMS CSV DIDN'T FOUND");
        // Both lists are already empty here, so the pool starts empty and the spawning coroutine
        // ends after its first delay.
        return;
    }
    ParseTable(*text, _levelIndex, _idIndex, _spawnDelayIndex);
}

void ItemSpawner::ParseTable(std::string_view text, int levelIndex, int idIndex, int spawnDelayIndex) {
    // Cleared here as well as in ReadCsv, because ParseTable is public and static: a direct call
    // must replace the old rows, not add to them.
    ITEMS.clear();
    ITEMS_BY_WAVES.clear();
    std::vector<std::string> rows = TextTable::SplitRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> fields = TextTable::SplitFields(rows[i]);
        // Every column that is read must hold an integer; a row that does not is left out whole.
        std::vector<size_t> read = {static_cast<size_t>(levelIndex)};
        // With the default columns, a row "3,7,2,5,1" has two entries, and columns 0, 1, 2, 3 and
        // 4 are checked: level 3, kind 7 with pause 2, then kind 5 with pause 1.
        int entries = EntriesInRow(fields);
        // Wide sums: a column field set far out in a level file must not wrap round; a column
        // before the first or past the last field makes the row fail the check below.
        for (int k = 0; k < entries; ++k) {
            read.push_back(static_cast<size_t>(static_cast<int64_t>(idIndex) + 2 * int64_t{k}));
            read.push_back(static_cast<size_t>(static_cast<int64_t>(spawnDelayIndex) + 2 * int64_t{k}));
        }
        if (!TextTable::RowHasIntegers(_itemsData, i, fields, read))
            continue;
        // Both lists grow together, so the same index means the same row in each. A skipped row
        // leaves no gap, so an index here can be lower than the row's place in the text.
        ITEMS.push_back(rows[i]);
        ITEMS_BY_WAVES.push_back(std::move(fields));
    }
}

int ItemSpawner::EntriesInRow(const std::vector<std::string>& row) {
    // The empty test comes first because size() - 1 is unsigned and would wrap round. Division
    // drops an unpaired last column: 6 fields give (6 - 1) / 2 = 2 entries.
    return row.empty() ? 0 : static_cast<int>((row.size() - 1) / 2);
}

int ItemSpawner::Column(const std::vector<std::string>& row, int column) {
    // A column outside the row reads as 0, as does a field that is no integer, so callers can't
    // tell these from a real 0.
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return 0;
    return TextTable::ParseInt(row[static_cast<size_t>(column)]).value_or(0);
}

Item* ItemSpawner::MakeCopy(const Item& itemTemplate) {
    Item* copy = Instantiate(itemTemplate, _itemParent.Get());
    // Copies made during play join the pool too, so GetFreeItem can hand them out again later.
    if (copy)
        _itemsPool.push_back(copy);
    return copy;
}

void ItemSpawner::InitItemsPool() {
    _itemsPool.clear();
    int level = CurrentLevel();
    // One copy is made per entry, not per distinct kind: a level that lists kind 7 three times
    // gets three copies of it, so they can lie on the platform together.
    for (const auto& row : ITEMS_BY_WAVES) {
        if (Column(row, _levelIndex) != level)
            continue;
        int entries = EntriesInRow(row);
        for (int k = 0; k < entries; ++k) {
            Item* itemTemplate = GetItemTemplateById(Column(row, _idIndex + 2 * k));
            if (!itemTemplate)
                continue;
            if (Item* copy = MakeCopy(*itemTemplate)) {
                // Two separate states: GetFreeItem looks at IsActive, while SetActive switches the
                // scene object.
                copy->IsActive = false;
                copy->GetGameObject().SetActive(false);
            }
        }
    }
}

void ItemSpawner::InitSpawnPoints() {
    SpawnPoints::Collect(_spawnPointsParent.Get(), _spawnPoints);
}

Item* ItemSpawner::GetItemTemplateById(int id) const {
    for (const Ref<Item>& itemTemplate : _itemsToSpawn) {
        if (itemTemplate && itemTemplate->GetId() == id)
            return itemTemplate.Get();
    }
    // An unknown id falls back to the first template, which may itself be an unset reference.
    // GetFreeItem has no such fallback and matches ids exactly.
    return _itemsToSpawn.empty() ? nullptr : _itemsToSpawn.front().Get();
}

Item* ItemSpawner::GetFreeItem(int id) {
    for (const Ref<Item>& pooled : _itemsPool) {
        Item* item = pooled.Get();
        // A copy is free when it is not active and, if it is fracturable, has not been used once.
        // A fracturable copy that was used is passed over, and a new one is made if no other is
        // free.
        if (item && item->GetId() == id && !item->IsActive && (!item->IsFracturable || !item->IsUsedOnce))
            return item;
    }
    Item* made = nullptr;
    for (const Ref<Item>& itemTemplate : _itemsToSpawn) {
        if (itemTemplate && itemTemplate->GetId() == id)
            made = MakeCopy(*itemTemplate);
    }
    return made;
}

Vector3 ItemSpawner::GetRandomSpawnPoint() {
    int count = static_cast<int>(_spawnPoints.size());
    // Random tries skip the previous point and inactive ones; the cap of 200 keeps the loop finite
    // when no point qualifies. With a single point, once its index 0 is the last one (also the
    // starting value), every try is skipped and the fallback below returns that same point.
    for (int attempt = 0; attempt < 200 && count > 0; ++attempt) {
        int i = Random::Range(0, count);
        if (i == _lastSpawnPointIndex)
            continue;
        Transform* point = _spawnPoints[static_cast<size_t>(i)].Get();
        if (!point || !point->GetGameObject().ActiveSelf())
            continue;
        _lastSpawnPointIndex = i;
        return point->Position();
    }
    // The fallback takes the first point even if it is inactive or was used last, and leaves
    // _lastSpawnPointIndex as it was. With no usable first point, the spawner's own position
    // serves.
    Transform* first = _spawnPoints.empty() ? nullptr : _spawnPoints.front().Get();
    return first ? first->Position() : GetTransform().Position();
}

void ItemSpawner::SpawnItem(int id) {
    Item* item = GetFreeItem(id);
    if (!item) {
        // Only possible when the scene lists no template of this kind: nothing to place.
        return;
    }
    Vector3 point = GetRandomSpawnPoint();
    // The plane, if set, decides the height and the point gives just x and z: point (4, 5, 6) with
    // the plane at y = 2 places the item at (4, 2, 6).
    float height = _plane ? _plane->Position().y : point.y;
    item->GetTransform().SetPosition({point.x, height, point.z});
    item->GetGameObject().SetActive(true);
    item->ResetItem();
}

void ItemSpawner::StartSpawnItems() {
    // While the handle tests true a second call does nothing, so two passes over the table don't
    // run side by side.
    if (_spawningRoutine)
        return;
    _spawningRoutine = StartRoutine(SpawningItems(_delayBeforeSpawn));
}

void ItemSpawner::StopSpawning() {
    StopAllRoutines();
}

Routine ItemSpawner::SpawningItems(int delay) {
    co_await Wait(static_cast<float>(delay));
    // Indexes, not iterators: a spawner made meanwhile replaces the table.
    for (size_t row = 0; row < ITEMS_BY_WAVES.size(); ++row) {
        // The level is asked again for each row, so a level change during the pass affects the
        // rows still to come.
        if (Column(ITEMS_BY_WAVES[row], _levelIndex) != CurrentLevel())
            continue;
        int entries = EntriesInRow(ITEMS_BY_WAVES[row]);
        // The row bound is tested again after each wait, since the table may have shrunk
        // meanwhile. For the same reason no reference to a row is held across co_await; if the new
        // row is shorter, Column gives 0 for the lost columns.
        for (int k = 0; k < entries && row < ITEMS_BY_WAVES.size(); ++k) {
            int kind = Column(ITEMS_BY_WAVES[row], _idIndex + 2 * k);
            int pause = Column(ITEMS_BY_WAVES[row], _spawnDelayIndex + 2 * k);
            SpawnItem(kind);
            co_await Wait(static_cast<float>(pause));
        }
    }
}

Item* ItemSpawner::InitTutorialItem() {
    Item* itemTemplate = _tutorialItemTemplate.Get();
    if (!itemTemplate)
        return nullptr;
    // Instantiated directly rather than through MakeCopy, so the copy stays out of _itemsPool and
    // GetFreeItem can't hand it out as an ordinary item.
    Item* copy = Instantiate(*itemTemplate, _itemParent.Get());
    if (copy) {
        copy->IsActive = false;
        copy->GetGameObject().SetActive(false);
    }
    _tutorialItem = copy;
    return copy;
}

void ItemSpawner::SpawnTutorialItem() {
    // Nothing happens if InitTutorialItem has not made a copy or the copy is gone.
    Item* item = _tutorialItem.Get();
    if (!item)
        return;
    Vector3 point = _tutorialSpawnPoint ? _tutorialSpawnPoint->Position() : GetTransform().Position();
    float height = _plane ? _plane->Position().y : point.y;
    item->GetTransform().SetPosition({point.x, height, point.z});
    item->GetGameObject().SetActive(true);
    item->ResetItem();
}

}  // namespace Managers
