#include "enemies/enemy_spawner.h"

#include "flow/text_table.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace Managers {

Ref<EnemySpawner> EnemySpawner::INSTANCE;
std::vector<std::string> EnemySpawner::LEVELS;
std::vector<std::vector<std::string>> EnemySpawner::WAVES;

LK_REGISTER_COMPONENT(Managers::EnemySpawner, "EnemySpawner")
void EnemySpawner::Reflect(Reflector<EnemySpawner>&) {}

void EnemySpawner::Awake() {
    INSTANCE = this;
    ReadCsv();
}

void EnemySpawner::ReadCsv() {
    LEVELS.clear();
    WAVES.clear();
    std::optional<std::string> text = Resources::LoadText(LEVELS_DATA);
    if (!text) {
        Log::Warn("CSV DIDN'T FOUND");
        return;
    }
    ParseTable(*text);
}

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

int EnemySpawner::GetMaxLevel() const {
    int max = 1;
    for (const auto& row : WAVES)
        max = std::max(max, Column(row, _levelIndex));
    return max;
}

int EnemySpawner::BotsInRow(const std::vector<std::string>& row) {
    return row.size() < 2 ? 0 : static_cast<int>((row.size() - 2) / 3);
}

int EnemySpawner::Column(const std::vector<std::string>& row, int column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return 0;
    return TextTable::ParseInt(row[column]).value_or(0);
}

}  // namespace Managers
