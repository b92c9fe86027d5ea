/*
 * Runs the program's check command and judges its exit code and output. The shipped assets and a
 * harmless level override must pass. For the failures, a parameterised test takes an entry of
 * FAULTS, copies the assets, plants the fault in the copy, runs the check and looks for place and
 * message on one reported line. Templates are edited as JSON trees, tables as rows that are split
 * at carriage returns and joined again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "case_name.h"
#include "engine_fixture.h"
#include "game_program.h"

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

Json ReadJson(const fs::path& file) {
    // Text that is not valid JSON, including the empty string ReadFile gives for an unreadable
    // file, makes parse throw and so fails the test.
    return Json::parse(ReadFile(file));
}
void WriteJson(const fs::path& file, const Json& j) {
    WriteFile(file, j.dump(1));
}

/// The object named `name` anywhere in a template tree.
Json* FindObject(Json& node, const std::string& name) {
    // The node itself is tried before its children, depth first, so the first match in document
    // order wins. The pointer leads into the caller's tree, and edits through it change that tree.
    if (node.value("name", "") == name)
        return &node;
    if (node.contains("children")) {
        for (Json& child : node["children"]) {
            if (Json* found = FindObject(child, name))
                return found;
        }
    }
    return nullptr;
}

// Gives the first component of the type, or null when there is none; the pointer leads into
// `object` and must not outlive a change to its component array.
Json* FindComponent(Json& object, const std::string& type) {
    for (Json& c : object["components"]) {
        if (c.value("type", "") == type)
            return &c;
    }
    return nullptr;
}

/// Rows of a table as the game splits them (at carriage returns).
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::string row;
    for (char c : text) {
        // The carriage return is dropped but a line feed after it stays: "1 a\r\n1 b" becomes "1
        // a" and "\n1 b".
        if (c == '\r') {
            rows.push_back(row);
            row.clear();
        } else {
            row += c;
        }
    }
    // The last row is kept even when empty, so Join(Rows(text)) gives back exactly the same text.
    rows.push_back(row);
    return rows;
}
std::string Join(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i)
        text += (i ? "\r" : "") + rows[i];
    return text;
}
/// Index of the first row of level 1 (rows keep the line feed that follows each carriage return).
size_t FirstRowOfLevelOne(const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // An empty row is no problem here: index 0 of an empty std::string reads as the null
        // character.
        std::string r = rows[i][0] == '\n' ? rows[i].substr(1) : rows[i];
        // The space after the 1 keeps out level 10, whose rows start with "10".
        if (r.rfind("1 ", 0) == 0)
            return i;
    }
    return 0;
}
// The callback changes the rows in place, and whatever it leaves is written back over the file.
void EditTable(const fs::path& file, const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> rows = Rows(ReadFile(file));
    edit(rows);
    WriteFile(file, Join(rows));
}

class AssetCheckTest : public EngineFixture {
protected:
    /// A copy of the shipped assets to plant a fault in.
    fs::path FixtureAssets(const std::string& name) {
        fs::path dir = TempDir() / name;
        // Each test edits its own copy, so a planted fault reaches neither the shipped files nor
        // another test.
        fs::copy(ShippedAssets(), dir, fs::copy_options::recursive);
        return dir;
    }
    ProgramResult Check(const fs::path& assets) {
        return RunGameProgram("check --assets " + assets.string());
    }
};

TEST_F(AssetCheckTest, TheShippedAssetsPass) {
    ProgramResult result = RunGameProgram("check");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("consistent"), std::string::npos) << result.output;
}

TEST_F(AssetCheckTest, APlacedTemplateWhoseOverrideSetsOnlyValuesKeepsItsOwnReferences) {
    // The battery set placed in the first level keeps its spawn points and parents, named from the
    // template's own root, when the level changes only its pauses.
    fs::path assets = FixtureAssets("override");
    fs::path level = assets / "templates" / "Level1.json";
    std::string text = ReadFile(level);
    const std::string placed = "\"template\": \"LevelBatteries\"";
    size_t at = text.find(placed);
    ASSERT_NE(at, std::string::npos);
    // Inserted straight after the template's name, the override becomes a sibling member in the
    // same JSON object. It sets `_ranges` and nothing else, so a passing check shows that the
    // references it leaves out still hold.
    text.insert(
        at + placed.size(),
        R"(, "components": [{"type": "BatterySpawner", "_ranges": [{"_range": [10, 13], "_weight": 1, "_maxRepeats": 3}]}])");
    WriteFile(level, text);
    ProgramResult result = Check(assets);
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

struct PlantedFault {
    const char* name;
    std::function<void(const fs::path& assets)> plant;
    const char* expected;  // the start of the reported line: file and place, then part of the message
    const char* message;
};

class PlantedFaultTest : public AssetCheckTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaultTest, IsReportedWithItsFileAndPlace) {
    const PlantedFault& fault = GetParam();
    fs::path assets = FixtureAssets(fault.name);
    fault.plant(assets);
    ProgramResult result = Check(assets);
    // Exactly 1 is asked for, since a crash by signal gives -1 and must not pass as a reported
    // fault.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    size_t at = result.output.find(fault.expected);
    ASSERT_NE(at, std::string::npos) << "expected \"" << fault.expected << "\" in:\n" << result.output;
    // Cuts the output down to the matched line, so that a message belonging to another report
    // cannot satisfy the test. Without a closing line feed the count is very large and substr
    // stops at the end of the output.
    std::string line = result.output.substr(at, result.output.find('\n', at) - at);
    EXPECT_NE(line.find(fault.message), std::string::npos) << line;
}

// Fields are numbered from 0, so field 0 is the level number itself.
void SetFirstRowField(const fs::path& assets, const char* table, size_t field, const std::string& value) {
    EditTable(assets / "tables" / table, [&](std::vector<std::string>& rows) {
        std::string& row = rows[FirstRowOfLevelOne(rows)];
        std::vector<std::string> fields;
        std::string f;
        // The added space flushes the last field: "1 2 3" gives three fields, where without it the
        // 3 would be lost.
        for (char c : row + ' ') {
            if (c == ' ') {
                fields.push_back(f);
                f.clear();
            } else {
                f += c;
            }
        }
        // A first field carries the line feed of its row, which has to survive the replacement.
        // `at` throws when the row has no such field.
        fields.at(field) = (fields[field][0] == '\n' ? "\n" : "") + value;
        row.clear();
        for (size_t i = 0; i < fields.size(); ++i)
            row += (i ? " " : "") + fields[i];
    });
}

void DropRowsOfLevelOne(const fs::path& table) {
    EditTable(table, [](std::vector<std::string>& rows) {
        std::vector<std::string> kept;
        for (const std::string& r : rows) {
            std::string plain = r[0] == '\n' ? r.substr(1) : r;
            // A row that becomes the first one loses its line feed, as nothing precedes it any
            // more: "1 a", "\n1 b", "\n2 c" leaves just "2 c".
            if (plain.rfind("1 ", 0) != 0)
                kept.push_back(kept.empty() && r[0] == '\n' ? plain : r);
        }
        rows = kept;
    });
}

void MovePoint(const fs::path& assets, const char* templateName, const char* parent, const char* point,
               Json position) {
    fs::path file = assets / "templates" / (std::string(templateName) + ".json");
    Json level = ReadJson(file);
    Json* group = FindObject(level, parent);
    // A failed ASSERT returns from this helper only, before the file is written; the calling test
    // carries on with the unchanged copy.
    ASSERT_NE(group, nullptr) << parent;
    // The search starts at the parent, so a point of the same name elsewhere in the template is
    // not moved by mistake.
    Json* p = FindObject(*group, point);
    ASSERT_NE(p, nullptr) << point;
    (*p)["position"] = position;
    WriteJson(file, level);
}

// Each entry's name also names its copy of the assets, so names must be unique and fit for a
// directory. The field numbers in the expected text count from 0, like those passed to
// SetFirstRowField.
const PlantedFault FAULTS[] = {
    {"UnknownRoad", [](const fs::path& a) { SetFirstRowField(a, "Levels.txt", 3, "9"); },
     "tables/Levels.txt: row 1, field 3", "road 9 is no road of level 1"},
    {"UnknownBotKind", [](const fs::path& a) { SetFirstRowField(a, "Levels.txt", 2, "7"); },
     "tables/Levels.txt: row 1, field 2", "kind 7 is no bot of level 1"},
    {"UnknownItemKind", [](const fs::path& a) { SetFirstRowField(a, "ItemsToSpawn.txt", 1, "42"); },
     "tables/ItemsToSpawn.txt: row 1, field 1", "kind 42 is no item of level 1"},
    {"TrailingWaveFields",
     [](const fs::path& a) {
         // Rows hold no carriage return, so the text lands at the end of the row's last field,
         // ahead of the separator Join puts back.
         EditTable(a / "tables" / "Levels.txt", [](auto& rows) { rows[FirstRowOfLevelOne(rows)] += " 1 2"; });
     },
     "tables/Levels.txt: row 1, field", "2 trailing field(s) that make no whole bot"},
    {"TrailingItemField",
     [](const fs::path& a) {
         EditTable(a / "tables" / "ItemsToSpawn.txt",
                   [](auto& rows) { rows[FirstRowOfLevelOne(rows)] += " 1"; });
     },
     "tables/ItemsToSpawn.txt: row 1, field", "1 trailing field(s) that make no whole item entry"},
    {"NotANumber", [](const fs::path& a) { SetFirstRowField(a, "Levels.txt", 1, "x"); },
     "tables/Levels.txt: row 1, field 1", "\"x\" is not a whole number"},
    {"LineFeedsForCarriageReturns",
     [](const fs::path& a) {
         std::string text = ReadFile(a / "tables" / "Levels.txt");
         std::string fed;
         for (size_t i = 0; i < text.size(); ++i) {
             // A lone carriage return turns into a line feed, and one already followed by a line
             // feed is dropped, so "a\r\nb" and "a\rb" both end as "a\nb" and no carriage return
             // is left.
             if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
                 fed += '\n';
             else if (text[i] != '\r')
                 fed += text[i];
         }
         WriteFile(a / "tables" / "Levels.txt", fed);
     },
     "tables/Levels.txt: line 1", "line feed and no carriage return"},
    {"LevelWithoutWaves", [](const fs::path& a) { DropRowsOfLevelOne(a / "tables" / "Levels.txt"); },
     "tables/Levels.txt: level 1", "has no waves"},
    {"LevelWithoutItems", [](const fs::path& a) { DropRowsOfLevelOne(a / "tables" / "ItemsToSpawn.txt"); },
     "tables/ItemsToSpawn.txt: level 1", "has no items"},
    {"ItemWithoutPhysics",
     [](const fs::path& a) {
         fs::path file = a / "templates" / "ItemCrate.json";
         Json crate = ReadJson(file);
         Json& comps = crate["components"];
         for (size_t i = 0; i < comps.size(); ++i) {
             if (comps[i]["type"] == "ItemPhysics")
                 comps.erase(i);
         }
         WriteJson(file, crate);
     },
     "templates/ItemCrate.json: /components", "an item without a ItemPhysics"},
    {"BotWithoutNavigation",
     [](const fs::path& a) {
         fs::path file = a / "templates" / "Bot.json";
         Json bot = ReadJson(file);
         Json& comps = bot["components"];
         for (size_t i = 0; i < comps.size(); ++i) {
             if (comps[i]["type"] == "NavMeshAgent")
                 comps.erase(i);
         }
         WriteJson(file, bot);
     },
     "templates/Bot.json: /components", "a bot without a NavMeshAgent"},
    {"MaskOfAnUnnamedLayer",
     [](const fs::path& a) {
         // The new mask sets bit 8 (256) and bit 20; the report has to name bit 20.
         fs::path file = a / "templates" / "ItemCrate.json";
         Json crate = ReadJson(file);
         (*FindComponent(crate, "ItemPhysics"))["_wallLayerMask"] = 256 | (1 << 20);
         WriteJson(file, crate);
     },
     "templates/ItemCrate.json: /components/", "has bit 20, a layer with no name"},
    {"ItemPointOffThePlatform",
     [](const fs::path& a) {
         MovePoint(a, "Level1", "ItemSpawnPoints", "Point0", {9, 0, 9});
     },
     "templates/Level1.json: /children/", "item spawn point ItemSpawnPoints/Point0 is off the platform"},
    {"BatteryPointOffTheNavMesh",
     // On the platform, but at its very corner: the nav mesh keeps an agent's radius from the edge.
     [](const fs::path& a) {
         MovePoint(a, "LevelBatteries", "SpawnPoints", "Point0", {5.95, 0, 5.95});
     },
     "templates/LevelBatteries.json: /children/",
     "battery spawn point LevelBatteries/SpawnPoints/Point0 is off the nav mesh"},
};

INSTANTIATE_TEST_SUITE_P(Assets, PlantedFaultTest, ::testing::ValuesIn(FAULTS), CaseName());

}  // namespace
