// The "ItemsToSpawn" table, with its column fields at their defaults and at odd values a level
// file could set: kept rows always hold whole numbers where the spawner reads them.
#include <string_view>

#include "fuzz_support.h"
#include "items/item_spawner.h"

using Managers::ItemSpawner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Fuzz::QuietLog(), true);
    (void)quiet;
    if (size < 1)
        return 0;
    // The first byte picks the columns: the defaults, or a shifted or hostile layout.
    static constexpr int layouts[][3] = {
        {0, 1, 2}, {1, 2, 3}, {0, -1, 2}, {0, 2147483647, 2}, {0, 1, -2147483647}};
    const int* columns = layouts[data[0] % 5];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ItemSpawner::ParseTable(text, columns[0], columns[1], columns[2]);
    if (ItemSpawner::ITEMS.size() != ItemSpawner::ITEMS_BY_WAVES.size())
        __builtin_trap();
    for (const auto& row : ItemSpawner::ITEMS_BY_WAVES) {
        int entries = ItemSpawner::EntriesInRow(row);
        if (entries < 0)
            __builtin_trap();
        (void)ItemSpawner::Column(row, columns[0]);
    }
    return 0;
}
