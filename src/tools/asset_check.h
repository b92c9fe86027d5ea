#pragma once
/// `ledgekick check`: reads the game's assets as the game would and checks them against each other,
/// listing every problem with its file and row or JSON path:
/// - the two tables: rows ending in line feeds instead of carriage returns, fields that are not
///   whole numbers, trailing fields that make no whole bot (or item entry), rows for a level the
///   game does not list, roads and kinds that the row's level does not have;
/// - levels without waves or without items;
/// - templates without the components the game relies on (levels, the character, bots, items,
///   batteries);
/// - layer masks with bits for layers that have no name;
/// - with the engine running: spawn points of items, batteries and the character that are off the
///   platform or off the nav mesh.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

struct AssetProblem {
    std::string file;   // relative to the assets folder
    std::string where;  // "row 3, field 5" or a JSON path like "/children/2/components/0/_roadId"
    std::string what;
};

class AssetCheck {
public:
    explicit AssetCheck(std::filesystem::path assets);
    ~AssetCheck();

    /// Everything that the files alone tell.
    void CheckFiles();
    /// Plays each listed level's first frames and checks its spawn points against what was built.
    /// `loadLevel` loads the game scene on level N and runs frames until the level stands.
    void CheckGeometry(const std::function<bool(int level, std::string& error)>& loadLevel);

    const std::vector<AssetProblem>& Problems() const { return _problems; }
    /// What is worth knowing but plays as intended (a table level played on the first template).
    const std::vector<AssetProblem>& Notes() const { return _notes; }
    /// Number of levels the game lists (known after CheckFiles).
    int LevelCount() const { return static_cast<int>(_levels.size()); }

    struct Node;
    struct Level;

private:
    void Problem(const std::string& file, const std::string& where, const std::string& what);
    void Note(const std::string& file, const std::string& where, const std::string& what);
    std::shared_ptr<Node> Expand(const std::string& templateName, const std::string& usedFrom);
    std::shared_ptr<Node> ExpandEntry(const nlohmann::json& entry, const std::string& file,
                                      const std::string& path, const Node* root);
    void ReadProject();
    void ReadGame();
    void CheckTable(const std::string& table, int stride, int firstEntry);
    void CheckTemplateKinds();
    void CheckLayerMasks(const Node& node);
    void CheckLayerMasksInFile(const std::string& file, const nlohmann::json& j, const std::string& path);

    std::filesystem::path _assets;
    std::vector<AssetProblem> _problems;
    std::vector<AssetProblem> _notes;
    std::set<int> _notedLevels;
    std::vector<std::string> _layerNames;
    std::map<std::string, std::shared_ptr<Node>> _templates;  // expanded, by name
    std::vector<std::unique_ptr<Level>> _levels;              // entry i is level i + 1
    std::string _playerTemplate;
    std::vector<float> _playerSpawn;
};

/// Runs the command line after "check"; returns 0 when the assets are sound, 1 with problems.
int RunCheckCommand(const std::vector<std::string>& arguments, const std::filesystem::path& defaultAssets,
                    const std::function<bool(const std::filesystem::path&, std::string&)>& startEngine,
                    const std::function<bool(int, std::string&)>& loadLevel,
                    const std::function<void()>& stopEngine);
