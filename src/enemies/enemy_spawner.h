#pragma once
/// Owns the level's waves: reads the "Levels" wave table (one row per wave: level id, wave delay,
/// then kind, road and pause of each bot) and knows the highest level it lists.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace Managers {

class EnemySpawner : public Component {
    LK_COMPONENT(EnemySpawner)
public:
    static constexpr const char* LEVELS_DATA = "Levels";
    static Ref<EnemySpawner> INSTANCE;
    /// The table's rows as split, and each row's cleaned fields; replaced by every new spawner.
    static std::vector<std::string> LEVELS;
    static std::vector<std::vector<std::string>> WAVES;

    void Awake() override;
    /// Fills LEVELS and WAVES from the table's text; malformed rows are logged and left out.
    static void ParseTable(std::string_view text);

    /// The largest level id of the table, never less than 1.
    int GetMaxLevel() const;
    /// Bots listed in a row: whole triples after the level and delay columns.
    static int BotsInRow(const std::vector<std::string>& row);
    /// The integer in a column of a row (rows in the table were checked when read).
    static int Column(const std::vector<std::string>& row, int column);

    static constexpr int _levelIndex = 0;
    static constexpr int _waveDelayIndex = 1;
    static constexpr int _botIdIndex = 2;
    static constexpr int _botLineIndex = 3;
    static constexpr int _botDelayIndex = 4;

private:
    void ReadCsv();
};

}  // namespace Managers
