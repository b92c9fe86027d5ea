// The "Levels" wave table: whatever the text, every kept row has whole numbers in the columns the
// waves read, and the schedule of every wave can be worked out without overflow.
#include <string_view>

#include "enemies/enemy_spawner.h"
#include "fuzz_support.h"

using Managers::EnemySpawner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Fuzz::QuietLog(), true);
    (void)quiet;
    EnemySpawner::ParseTable(std::string_view(reinterpret_cast<const char*>(data), size));
    if (EnemySpawner::LEVELS.size() != EnemySpawner::WAVES.size())
        __builtin_trap();
    for (const auto& row : EnemySpawner::WAVES) {
        int bots = EnemySpawner::BotsInRow(row);
        if (bots < 0 || row.size() < 2)
            __builtin_trap();
        (void)EnemySpawner::Column(row, EnemySpawner::_levelIndex);
        (void)EnemySpawner::Column(row, EnemySpawner::_waveDelayIndex);
        int start = 0;
        for (int k = 0; k < bots; ++k) {
            int delay = EnemySpawner::Column(row, EnemySpawner::_botDelayIndex + 3 * k);
            int next = EnemySpawner::NextBotStart(start, delay);
            if ((delay >= 0) != (next >= start))
                __builtin_trap();  // the schedule never wraps round
            start = next;
        }
    }
    return 0;
}
