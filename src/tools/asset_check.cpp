/*
 * Checks the game's assets against each other and prints what does not fit. CheckFiles reads the
 * JSON and the text tables without the engine: templates are expanded into object trees, each
 * level's road, bot and item kinds are gathered from its tree, and the table rows are then held
 * against those kinds. CheckGeometry uses the spawn points gathered on the way, placing each level
 * in the engine to look for walkable floor and nav mesh under them. Findings collect in the two
 * lists behind Problem and Note, and RunCheckCommand turns them into output and an exit code. The
 * order matters, since each stage reads what the one before has filled in.
 */
#include "tools/asset_check.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "flow/game_manager.h"
#include "flow/text_table.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scene.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

// An object as it stands once its template and the overrides on it are merged. A parent owns its
// children through shared pointers, and file and path keep the place in the JSON that has to be
// edited when something is wrong with the object.
struct AssetCheck::Node {
    // A component after merging: the fields of the template's component with the placing entry's
    // values written over them.
    struct Comp {
        std::string type;
        Json fields = Json::object();
        std::string file, path;  // where its last value was written
        int rootUp = 0;          // "@/..." in it counts from this many objects up
    };
    std::string name, tag;
    int layer = 0;
    bool active = true;
    Json position = Json::array({0, 0, 0});
    std::string file, path;  // where the object was placed
    std::vector<Comp> comps;
    std::vector<std::shared_ptr<Node>> children;
    // A plain back link that owns nothing; a shared pointer here would form a cycle with children
    // and keep the tree alive forever. ExpandEntry and Clone set it after a child is built, so it
    // is null at the top of a tree.
    Node* parent = nullptr;

    // ExpandEntry merges components of the same type, so there is at most one match. The pointer
    // goes into comps and is lost once that vector grows.
    const Comp* Find(const std::string& type) const {
        for (const Comp& c : comps) {
            if (c.type == type)
                return &c;
        }
        return nullptr;
    }
    // Searches depth first and stops at the first match. includeSelf affects this object alone:
    // the recursion passes true, so each child counts itself.
    bool HasBelow(const std::string& type, bool includeSelf = true) const {
        if (includeSelf && Find(type))
            return true;
        for (const auto& child : children) {
            if (child->HasBelow(type, true))
                return true;
        }
        return false;
    }
    bool HasColliderBelow() const {
        for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider"}) {
            if (HasBelow(type))
                return true;
        }
        return false;
    }
    // Builds the path from the top by recursion, leaving out the name of root itself. For an
    // object C under B under root, B's call gets an empty string and gives "B", and C's gives
    // "B/C". CheckGeometry hands these paths to the placed level's root to find the same object in
    // the engine.
    std::string PathFrom(const Node* root) const {
        if (this == root || !parent)
            return "";
        std::string above = parent->PathFrom(root);
        return above.empty() ? name : above + "/" + name;
    }
    std::shared_ptr<Node> Clone() const {
        // The member-wise copy shares the source's child pointers, so they are dropped and cloned
        // one by one; otherwise an override on the copy would change the source too. The copy's
        // own parent link still comes from the source, and for children the loop below replaces
        // it.
        auto copy = std::make_shared<Node>(*this);
        copy->children.clear();
        for (const auto& child : children) {
            auto c = child->Clone();
            c->parent = copy.get();
            copy->children.push_back(c);
        }
        return copy;
    }
    /// The object an "@/A/B" reference in `comp` names, or nullptr.
    const Node* Resolve(const Comp& comp, const std::string& ref) const {
        // A reference without the "@/" prefix resolves to nothing, the same result as a name that
        // is not found.
        if (ref.rfind("@/", 0) != 0)
            return nullptr;
        const Node* at = this;
        // Climbs to the root of the file that wrote the reference. With rootUp 2 the search starts
        // two objects up; it stops early at the top of the tree.
        for (int i = 0; i < comp.rootUp && at->parent; ++i)
            at = at->parent;
        std::istringstream names(ref.substr(2));
        std::string segment;
        // Goes down one name at a time. Empty segments are skipped, so "@/" alone gives the
        // starting object. Among children of the same name the first is taken, with no return to a
        // later one if the rest of the path fails below it.
        while (std::getline(names, segment, '/')) {
            if (segment.empty())
                continue;
            const Node* next = nullptr;
            for (const auto& child : at->children) {
                if (child->name == segment) {
                    next = child.get();
                    break;
                }
            }
            if (!next)
                return nullptr;
            at = next;
        }
        return at;
    }
    template <class F>
    void Walk(F&& f) const {
        f(*this);
        for (const auto& child : children)
            child->Walk(f);
    }
};

namespace {

// A place to be tested in the engine. It is either an object, found again by objectPath, or a bare
// point in offset; file and path say where a problem with it is reported.
struct SpawnPoint {
    std::string objectPath;  // below the level's root
    std::string file, path;
    std::string what;
    Json offset;  // a point relative to the level's root instead of an object, when set
};

// Takes the name out of a "template:" string, whose prefix is 9 characters long: "template:Level2"
// gives "Level2". Other strings and other JSON types give an empty name, which callers treat as no
// template.
std::string TemplateName(const Json& value) {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (s.rfind("template:", 0) == 0)
            return s.substr(9);
    }
    return "";
}

// A field that is missing or is not stored as an integer gives the fallback; 2.0 counts as a
// floating-point number in JSON here, so it falls back as well.
int IntField(const AssetCheck::Node::Comp& comp, const char* field, int fallback) {
    auto it = comp.fields.find(field);
    return it != comp.fields.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// The set keeps the numbers sorted and free of repeats: 3, 1, 3 comes out as "1, 3".
std::string JoinInts(const std::set<int>& values) {
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : ", ") + std::to_string(v);
    return text.empty() ? "none" : text;
}

bool ReadJson(const fs::path& file, Json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns parse exceptions off, so broken JSON comes back as a discarded value
    // and is reported like any other problem instead of ending the whole check.
    out = Json::parse(text.str(), nullptr, false);
    if (out.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    return true;
}

bool IsMaskField(const std::string& key) {
    // The game names its layer-mask fields so: _wallLayerMask, _endFloorMask, _checkHitLayers,
    // _floorLayers, _interactionMasks.
    return key.find("Mask") != std::string::npos || key.find("mask") != std::string::npos ||
           (key.size() > 6 && key.compare(key.size() - 6, 6, "Layers") == 0);
}

}  // namespace

// What is known of one level. ReadGame fills the id, names and tree, CheckTemplateKinds the sets
// and points, and CheckTable the two row counts. The sets hold the ids that a table row for this
// level may use.
struct AssetCheck::Level {
    int id = 0;
    std::string templateName;
    std::string file;
    std::shared_ptr<Node> root;
    std::set<int> roads, botKinds, itemKinds;
    // Numbers of table rows that name this level itself; zero after both tables are read means the
    // level has nothing to play.
    int waves = 0, itemRows = 0;
    std::vector<SpawnPoint> points;
};

AssetCheck::AssetCheck(fs::path assets) : _assets(std::move(assets)) {}
// Defaulted here, after Level is defined, because destroying levels held by unique pointers needs
// the complete type.
AssetCheck::~AssetCheck() = default;

// Adds a finding that makes the command fail with exit code 1.
void AssetCheck::Problem(const std::string& file, const std::string& where, const std::string& what) {
    _problems.push_back({file, where, what});
}

// Adds a remark that is printed but leaves the exit code alone.
void AssetCheck::Note(const std::string& file, const std::string& where, const std::string& what) {
    _notes.push_back({file, where, what});
}

// Gives the tree of a template, reading its file on the first request only. The tree is shared by
// all who ask, so a caller that wants to change it must clone it first, as ExpandEntry does. A
// null result means that the template cannot be used.
std::shared_ptr<AssetCheck::Node> AssetCheck::Expand(const std::string& name, const std::string& usedFrom) {
    // A stored null is returned as well. A file that failed to load is thus reported once, naming
    // its first user, and not again for each later use.
    if (auto it = _templates.find(name); it != _templates.end())
        return it->second;
    _templates[name] = nullptr;  // a template that holds itself stops here
    std::string file = "templates/" + name + ".json";
    Json j;
    std::string error;
    if (!ReadJson(_assets / file, j, error)) {
        Problem(file, "", error + " (used by " + usedFrom + ")");
        return nullptr;
    }
    auto node = ExpandEntry(j, file, "", nullptr);
    // Looked up afresh, not through an iterator kept from above: expanding the entry can add
    // further templates to the map in the meantime.
    _templates[name] = node;
    if (node)
        CheckLayerMasksInFile(file, j, "");
    return node;
}

// Builds the tree of one JSON entry and the entries below it. The path grows with each level, as
// in "/children/0/children/2", and serves both for reports and for counting depth. An entry that
// is no object, or whose template cannot be expanded, gives null and is left out of its parent.
std::shared_ptr<AssetCheck::Node> AssetCheck::ExpandEntry(const Json& entry, const std::string& file,
                                                          const std::string& path, const Node* fileRoot) {
    if (!entry.is_object()) {
        Problem(file, path.empty() ? "/" : path, "expected an object");
        return nullptr;
    }
    std::shared_ptr<Node> node;
    if (auto t = entry.find("template"); t != entry.end() && t->is_string()) {
        auto source = Expand(t->get<std::string>(), file + " " + (path.empty() ? "/" : path));
        if (!source)
            return nullptr;
        // The overrides below are written into this copy. Writing them into the shared template
        // would carry them over to each later use of it.
        node = source->Clone();
    } else {
        node = std::make_shared<Node>();
    }
    // Only the placed object itself is moved to the placing file. Objects further down that came
    // with the template keep the template's file, as that is where they are written.
    node->file = file;
    node->path = path;
    if (entry.contains("name") && entry["name"].is_string())
        node->name = entry["name"];
    if (entry.contains("tag") && entry["tag"].is_string())
        node->tag = entry["tag"];
    if (entry.contains("layer") && entry["layer"].is_number_integer())
        node->layer = entry["layer"];
    if (entry.contains("active") && entry["active"].is_boolean())
        node->active = entry["active"];
    if (entry.contains("position"))
        node->position = entry["position"];
    // Depth of this object below the root of the file being read: "@/" counts from there.
    int depth = 0;
    (void)fileRoot;
    // Each "/children/" in the path is one step down, so "/children/0/children/2" gives 2 and the
    // file's root, with its empty path, gives 0.
    for (size_t at = path.find("/children/"); at != std::string::npos; at = path.find("/children/", at + 1))
        ++depth;
    if (auto comps = entry.find("components"); comps != entry.end() && comps->is_array()) {
        for (size_t i = 0; i < comps->size(); ++i) {
            const Json& c = (*comps)[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                continue;
            Node::Comp* target = nullptr;
            // Looks for a component of this type that came with the template or stood earlier in
            // the same list; its fields are then overridden rather than a second component added.
            for (Node::Comp& existing : node->comps) {
                if (existing.type == c["type"])
                    target = &existing;
            }
            bool fresh = !target;
            if (fresh) {
                node->comps.push_back({c["type"], Json::object(), "", "", 0});
                // Taken only after the push, which may move the whole vector and leave older
                // pointers into it dangling.
                target = &node->comps.back();
            }
            bool namesObjects = false;
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type")
                    continue;
                // A value is replaced whole: an override of an array or object field does not
                // merge with the template's elements.
                target->fields[it.key()] = it.value();
                namesObjects |= it.value().is_string() && it.value().get<std::string>().rfind("@/", 0) == 0;
            }
            // A component that only overrides some values of a placed template's one keeps the
            // template's frame for its "@/" references, unless the override names objects itself.
            if (fresh || namesObjects) {
                target->file = file;
                target->path = path + "/components/" + std::to_string(i);
                // Counted relative to this object, the frame still fits when the tree is cloned
                // under another one. An entry at "/children/3" gets 1, and one step up from any
                // clone of it is the clone of that file's root.
                target->rootUp = depth;
            }
        }
    }
    if (auto children = entry.find("children"); children != entry.end() && children->is_array()) {
        for (size_t i = 0; i < children->size(); ++i) {
            auto child = ExpandEntry((*children)[i], file, path + "/children/" + std::to_string(i), fileRoot);
            if (child) {
                child->parent = node.get();
                // Children of the entry are added after those that the template brought, and do
                // not replace them, even when the names match.
                node->children.push_back(child);
            }
        }
    }
    return node;
}

// Must run before templates or the scene are read, since the mask check on those files looks into
// _layerNames.
void AssetCheck::ReadProject() {
    Json j;
    std::string error;
    if (!ReadJson(_assets / "project.json", j, error)) {
        Problem("project.json", "", error);
        return;
    }
    if (!j.contains("layers") || !j["layers"].is_array()) {
        Problem("project.json", "/layers", "expected the array of the 32 layer names");
        return;
    }
    // The position in the array is the layer number. An entry that is not a string is kept as an
    // empty name, as skipping it would shift all layers after it.
    for (const Json& name : j["layers"])
        _layerNames.push_back(name.is_string() ? name.get<std::string>() : "");
}

// Walks the whole JSON of one file and tests the mask fields of objects that have a "type". It
// works on the file as written, not on the expanded tree, so a mask in a template is reported
// once, where it stands, however often the template is placed.
void AssetCheck::CheckLayerMasksInFile(const std::string& file, const Json& j, const std::string& path) {
    if (j.is_object()) {
        bool component = j.contains("type");
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string at = path + "/" + it.key();
            if (component && IsMaskField(it.key()) && it->is_number_integer()) {
                int value = it->get<int>();
                // -1 has all 32 bits set and stands for every layer, so unnamed ones among them
                // are no mistake.
                if (value == -1)
                    continue;
                for (int bit = 0; bit < 32; ++bit) {
                    // The shift is done on the unsigned value, so bit 31 of a negative mask is
                    // tested like the others. A mask of 1088 is 1024 + 64, which asks for names of
                    // layers 10 and 6.
                    bool set = (static_cast<unsigned>(value) >> bit & 1u) != 0;
                    bool named = bit < static_cast<int>(_layerNames.size()) && !_layerNames[bit].empty();
                    if (set && !named)
                        Problem(file, at,
                                "layer mask " + std::to_string(value) + " has bit " + std::to_string(bit) +
                                    ", a layer with no name in project.json");
                }
            } else {
                CheckLayerMasksInFile(file, it.value(), at);
            }
        }
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i)
            CheckLayerMasksInFile(file, j[i], path + "/" + std::to_string(i));
    }
}

// Finds the GameManager in the scene and takes from it the character's template, its spawn
// position and the list of levels, whose templates are expanded right away.
void AssetCheck::ReadGame() {
    const std::string file = "scenes/Game.json";
    Json j;
    std::string error;
    if (!ReadJson(_assets / file, j, error)) {
        Problem(file, "", error);
        return;
    }
    CheckLayerMasksInFile(file, j, "");
    const Json* manager = nullptr;
    std::string managerPath;
    if (j.contains("objects") && j["objects"].is_array()) {
        // The search ends with the first object that holds a GameManager; managerPath keeps its
        // place for the reports below.
        for (size_t i = 0; i < j["objects"].size() && !manager; ++i) {
            const Json& o = j["objects"][i];
            if (!o.is_object() || !o.contains("components") || !o["components"].is_array())
                continue;
            for (size_t c = 0; c < o["components"].size(); ++c) {
                if (o["components"][c].value("type", "") == "GameManager") {
                    manager = &o["components"][c];
                    managerPath = "/objects/" + std::to_string(i) + "/components/" + std::to_string(c);
                }
            }
        }
    }
    if (!manager) {
        Problem(file, "/objects", "no GameManager: the game has no levels");
        return;
    }
    _playerTemplate = TemplateName(manager->value("_player", Json()));
    if (manager->contains("_localPlayerSpawnPos"))
        _playerSpawn = (*manager)["_localPlayerSpawnPos"].get<std::vector<float>>();
    else
        _playerSpawn = {0, 0, 0};
    if (!manager->contains("_levels") || !(*manager)["_levels"].is_array() || (*manager)["_levels"].empty()) {
        Problem(file, managerPath + "/_levels", "the GameManager lists no level templates");
        return;
    }
    const Json& levels = (*manager)["_levels"];
    for (size_t i = 0; i < levels.size(); ++i) {
        auto level = std::make_unique<Level>();
        // Levels are numbered from 1, in the order of the list.
        level->id = static_cast<int>(i) + 1;
        level->templateName = TemplateName(levels[i]);
        level->file = "templates/" + level->templateName + ".json";
        if (level->templateName.empty())
            Problem(file, managerPath + "/_levels/" + std::to_string(i), "expected \"template:LevelN\"");
        else
            level->root = Expand(level->templateName, file);
        // A level whose template is missing is kept too, with a null root. Dropping it would break
        // the rule that level N is at index N - 1, on which CheckTable relies.
        _levels.push_back(std::move(level));
    }
}

// Checks that the templates have the components and layers the game looks for and, in the same
// walk over each level, gathers the ids and spawn points that CheckTable and CheckGeometry need
// later.
void AssetCheck::CheckTemplateKinds() {
    // Types in own must be on the root object itself, while those in below may be on it or
    // anywhere under it.
    auto require = [&](const Node& root, const std::string& role, const std::vector<std::string>& own,
                       const std::vector<std::string>& below) {
        for (const std::string& type : own) {
            if (!root.Find(type))
                Problem(root.file, root.path.empty() ? "/components" : root.path + "/components",
                        role + " without a " + type + " on its root object");
        }
        for (const std::string& type : below) {
            if (!root.HasBelow(type))
                Problem(root.file, root.path.empty() ? "/" : root.path, role + " without a " + type);
        }
    };
    auto requireLayer = [&](const Node& root, const std::string& role, int layer) {
        if (root.layer != layer)
            Problem(root.file, root.path + "/layer",
                    role + " on layer " + std::to_string(root.layer) + ", expected " + std::to_string(layer));
    };

    if (!_playerTemplate.empty()) {
        if (auto player = Expand(_playerTemplate, "scenes/Game.json")) {
            require(*player, "the character",
                    {"Rigidbody", "PlayerMovement", "PlayerInteractionController", "Inventory"},
                    {"HealthSystem", "PlayerAttack"});
            requireLayer(*player, "the character", 6);
            if (player->tag != "Player")
                Problem(player->file, "/tag", "the character is not tagged \"Player\"");
        }
    } else {
        Problem("scenes/Game.json", "", "the GameManager names no character template (_player)");
    }

    // Collected over all levels, so a bot or item template that several levels use is checked
    // once.
    std::set<std::string> bots, items, batteries;
    for (auto& level : _levels) {
        if (!level->root)
            continue;
        const Node& root = *level->root;
        bool walkable = false, resetZone = false, enemySpawner = false, itemSpawner = false;
        // One pass over the level's tree. The flags note that something was seen anywhere in it,
        // and what is missing can only be reported after the walk.
        root.Walk([&](const Node& n) {
            for (const Node::Comp& c : n.comps) {
                if (c.fields.value("_walkable", false))
                    walkable = true;
                if (c.type == "Road") {
                    // A road without an integer _roadId counts as road 0.
                    level->roads.insert(IntField(c, "_roadId", 0));
                    if (n.tag != "Road")
                        Problem(n.file, n.path + "/tag",
                                "a road not tagged \"Road\": the enemy spawner never finds it");
                }
                if (c.type == "EnemySpawner") {
                    enemySpawner = true;
                    const Json& list = c.fields.value("_enemies", Json::array());
                    for (size_t i = 0; i < list.size(); ++i) {
                        std::string name = TemplateName(list[i]);
                        auto bot = name.empty() ? nullptr : Expand(name, c.file);
                        // Expand has already reported a template that fails to load, so it is
                        // passed over here.
                        if (!bot)
                            continue;
                        bots.insert(name);
                        // The kind is the _id on the bot's root component, and these are the
                        // numbers that rows of the Levels table are compared with. The entry's
                        // position in the list plays no part.
                        if (const Node::Comp* b = bot->Find("BotInteractionController"))
                            level->botKinds.insert(IntField(*b, "_id", 0));
                    }
                    if (list.empty())
                        Problem(c.file, c.path + "/_enemies", "an enemy spawner without bot templates");
                }
                if (c.type == "ItemSpawner") {
                    itemSpawner = true;
                    const Json& list = c.fields.value("_itemsToSpawn", Json::array());
                    for (size_t i = 0; i < list.size(); ++i) {
                        std::string name = TemplateName(list[i]);
                        auto item = name.empty() ? nullptr : Expand(name, c.file);
                        if (!item)
                            continue;
                        items.insert(name);
                        if (const Node::Comp* it = item->Find("Item"))
                            level->itemKinds.insert(IntField(*it, "_id", 0));
                    }
                    if (list.empty())
                        Problem(c.file, c.path + "/_itemsToSpawn", "an item spawner without item templates");
                }
                if (c.type == "BatterySpawner") {
                    std::string name = TemplateName(c.fields.value("_battery", Json()));
                    if (!name.empty())
                        batteries.insert(name);
                }
                // Where things are placed on the platform.
                auto addBelow = [&](const char* field, const char* what) {
                    if (!c.fields.contains(field) || !c.fields[field].is_string())
                        return;
                    // Resolved from the object that carries the component, because rootUp counts
                    // upward from there.
                    const Node* parent = n.Resolve(c, c.fields[field]);
                    if (!parent) {
                        Problem(c.file, c.path + "/" + field, "names no object of the level");
                        return;
                    }
                    // Walk begins with the parent itself, which only groups the points and is
                    // therefore left out. Points switched off are skipped, and points nested
                    // deeper count as well.
                    parent->Walk([&](const Node& point) {
                        if (&point != parent && point.active)
                            level->points.push_back(
                                {point.PathFrom(&root), point.file, point.path, what, Json()});
                    });
                };
                // Unlike addBelow, it takes the named object itself as the point, and a reference
                // that does not resolve adds nothing.
                auto addOne = [&](const char* field, const char* what) {
                    if (!c.fields.contains(field) || !c.fields[field].is_string())
                        return;
                    if (const Node* point = n.Resolve(c, c.fields[field]))
                        level->points.push_back(
                            {point->PathFrom(&root), point->file, point->path, what, Json()});
                };
                if (c.type == "ItemSpawner") {
                    addBelow("_spawnPointsParent", "item spawn point");
                    addOne("_tutorialSpawnPoint", "tutorial item point");
                }
                if (c.type == "BatterySpawner")
                    addBelow("_spawnPointsParent", "battery spawn point");
            }
            // The layer has to be on this object, while the collider may be on it or further down.
            if (n.layer == 15 && n.HasColliderBelow())
                resetZone = true;
        });
        std::string where = "/";
        if (level->roads.empty())
            Problem(level->file, where, "level " + std::to_string(level->id) + " has no road");
        if (!enemySpawner)
            Problem(level->file, where, "level " + std::to_string(level->id) + " has no EnemySpawner");
        if (!itemSpawner)
            Problem(level->file, where, "level " + std::to_string(level->id) + " has no ItemSpawner");
        if (!walkable)
            Problem(level->file, where,
                    "level " + std::to_string(level->id) +
                        " has no walkable collider: no nav mesh, bots never walk");
        if (!resetZone)
            Problem(level->file, where,
                    "level " + std::to_string(level->id) +
                        " has no reset zone (a collider on layer 15): what falls off is never taken back");
        // The character's place is a position in the scene's data and no object of the level, so
        // the path is empty and the offset carries the point.
        level->points.push_back({"", level->file, "/",
                                 "the character's spawn (GameManager _localPlayerSpawnPos)",
                                 Json(_playerSpawn)});
    }
    // A name enters this set only after its template was expanded, so the lookup finds the
    // finished tree.
    for (const std::string& name : bots) {
        if (auto bot = _templates[name]) {
            require(*bot, "a bot",
                    {"BotInteractionController", "RagdollSystem", "BotFollower", "NavMeshAgent"},
                    {"BotAttack", "HealthSystem"});
            requireLayer(*bot, "a bot", 13);
        }
    }
    for (const std::string& name : items) {
        if (auto item = _templates[name]) {
            require(*item, "an item", {"Item", "ItemPhysics"}, {"LineCaster"});
            requireLayer(*item, "an item", 10);
            if (!item->HasColliderBelow())
                Problem(item->file, "/", "an item without a collider");
        }
    }
    for (const std::string& name : batteries) {
        if (auto battery = _templates[name]) {
            require(*battery, "a battery", {"Battery"}, {});
            if (!battery->HasColliderBelow())
                Problem(battery->file, "/", "a battery without a collider");
        }
    }
}

// Checks one table. The first firstEntry fields of a row are its head, beginning with the level,
// and then come entries of stride fields each. In Levels, with 3 and 2, the row "1 5 2 1 3 4 1 3"
// holds two bots, starting at fields 2 and 5.
void AssetCheck::CheckTable(const std::string& table, int stride, int firstEntry) {
    const std::string file = "tables/" + table + ".txt";
    // Binary mode keeps the carriage returns as they are in the file; text mode would swallow them
    // on Windows, and each line end would look bare.
    std::ifstream in(_assets / file, std::ios::binary);
    if (!in) {
        Problem(file, "", "missing: the game plays without it");
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    int bareFeeds = 0, firstBare = 0, line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // The test for i == 0 comes first, so that a file starting with a line feed does not
            // read before its beginning.
            if (i == 0 || text[i - 1] != '\r') {
                if (!bareFeeds)
                    firstBare = line;
                ++bareFeeds;
            }
            ++line;
        }
    }
    if (bareFeeds)
        Problem(file, "line " + std::to_string(firstBare),
                std::to_string(bareFeeds) +
                    " line end(s) with a line feed and no carriage return: the tables end their rows with "
                    "carriage returns (the game reads either, but the files are kept byte for byte)");

    bool waves = table == "Levels";
    std::vector<std::string> rows = TextTable::SplitRows(text);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string where = "row " + std::to_string(r + 1);
        std::vector<std::string> fields;
        std::string field;
        // The added space closes the last field. Two spaces in a row, or one at the end, give an
        // empty field, which then fails as a number and is reported with its position.
        for (char c : rows[r] + ' ') {
            if (c == ' ') {
                fields.push_back(field);
                field.clear();
            } else if (c != '\n' && c != '\r') {
                field += c;
            }
        }
        if (fields.size() == 1 && fields[0].empty()) {
            Problem(file, where, "an empty row (a line break after the last row?)");
            continue;
        }
        std::vector<int> values;
        bool numbers = true;
        for (size_t f = 0; f < fields.size(); ++f) {
            try {
                size_t used = 0;
                int v = std::stoi(fields[f], &used);
                // stoi is content with a number at the start: "3x" gives 3 with one character
                // used. Comparing the lengths catches the rest, and the throw leads to the same
                // report as text that is no number or one too large for an int.
                if (used != fields[f].size())
                    throw std::invalid_argument("rest");
                values.push_back(v);
            } catch (const std::exception&) {
                Problem(file, where + ", field " + std::to_string(f),
                        "\"" + fields[f] + "\" is not a whole number" +
                            (fields[f].empty() ? " (two spaces in a row, or a trailing space?)" : ""));
                numbers = false;
            }
        }
        // Bad fields were not added to values, so later columns would be shifted. The row is given
        // up, but only after all its bad fields are reported.
        if (!numbers)
            continue;
        // The size is cast before subtracting, as an unsigned result would wrap on a short row.
        // Six values in Levels give (6 - 2) / 3 = 1 entry and a rest of 1, reported at field 5.
        // Rows shorter than the head leave below, before either number is used.
        int entries = (static_cast<int>(values.size()) - firstEntry) / stride;
        int rest = (static_cast<int>(values.size()) - firstEntry) % stride;
        if (values.size() < static_cast<size_t>(firstEntry)) {
            Problem(file, where, "a row needs at least " + std::to_string(firstEntry) + " fields");
            continue;
        }
        if (rest)
            Problem(file, where + ", field " + std::to_string(values.size() - rest),
                    std::to_string(rest) + " trailing field(s) that make no whole " +
                        (waves ? "bot (kind, road, pause)" : "item entry (kind, pause)") +
                        ": they are ignored");
        int levelId = values[0];
        // The test for an empty list also protects the uses of the first level further down.
        if (levelId < 1 || _levels.empty()) {
            Problem(file, where + ", field 0",
                    "level " + std::to_string(levelId) + " is below 1: never played");
            continue;
        }
        // A level past the GameManager's list plays on its first template, as the game does.
        if (levelId > LevelCount() && !_notedLevels.count(levelId)) {
            // The set is a member, so a level that is past the list in both tables is noted once.
            _notedLevels.insert(levelId);
            Note(file, where + ", field 0",
                 "level " + std::to_string(levelId) +
                     " has no template of its own in the GameManager's _levels; it "
                     "plays on " +
                     _levels.front()->templateName);
        }
        // With five levels, a row for level 3 is checked against index 2 and a row for level 7
        // against index 0.
        Level& level = *_levels[levelId > LevelCount() ? 0 : levelId - 1];
        // A row that merely borrows the first template is not counted, or it would hide that level
        // 1 has no rows of its own.
        if (levelId <= LevelCount())
            (waves ? level.waves : level.itemRows) += 1;
        // Without a tree the sets are empty and each entry would be reported as unknown, though
        // the real trouble, the missing template, is already on the list.
        if (!level.root)
            continue;
        for (int k = 0; k < entries; ++k) {
            // First column of entry k: for Levels, k = 1 gives 2 + 3 * 1 = 5.
            int col = firstEntry + stride * k;
            int kind = values[col];
            if (waves) {
                // A bot must be of a kind that this level's spawner lists and go to a road that
                // this level has; the third field, the pause, only has to be a whole number.
                int road = values[col + 1];
                if (!level.botKinds.count(kind))
                    Problem(file, where + ", field " + std::to_string(col),
                            "bot " + std::to_string(k + 1) + ": kind " + std::to_string(kind) +
                                " is no bot of level " + std::to_string(levelId) + " (kinds " +
                                JoinInts(level.botKinds) + ")");
                if (!level.roads.count(road))
                    Problem(file, where + ", field " + std::to_string(col + 1),
                            "bot " + std::to_string(k + 1) + ": road " + std::to_string(road) +
                                " is no road of level " + std::to_string(levelId) + " (roads " +
                                JoinInts(level.roads) + ")");
            } else if (!level.itemKinds.count(kind)) {
                Problem(file, where + ", field " + std::to_string(col),
                        "entry " + std::to_string(k + 1) + ": kind " + std::to_string(kind) +
                            " is no item of level " + std::to_string(levelId) + " (kinds " +
                            JoinInts(level.itemKinds) + ")");
            }
        }
    }
}

// Runs the checks that need no engine. The tables come after CheckTemplateKinds because they are
// compared with the ids it gathers, and the row counts are looked at once both tables are through.
void AssetCheck::CheckFiles() {
    ReadProject();
    ReadGame();
    CheckTemplateKinds();
    CheckTable("Levels", 3, 2);
    CheckTable("ItemsToSpawn", 2, 1);
    for (const auto& level : _levels) {
        if (!level->waves)
            Problem("tables/Levels.txt", "", "level " + std::to_string(level->id) + " has no waves");
        if (!level->itemRows)
            Problem("tables/ItemsToSpawn.txt", "", "level " + std::to_string(level->id) + " has no items");
    }
}

// Needs CheckFiles to have run, as the levels and their points come from there. loadLevel has to
// place the level with the given number, so that the GameManager can hand out its object; if that
// fails, the level is reported and the next one tried.
void AssetCheck::CheckGeometry(const std::function<bool(int, std::string&)>& loadLevel) {
    for (const auto& level : _levels) {
        if (!level->root)
            continue;
        std::string error;
        if (!loadLevel(level->id, error)) {
            Problem(level->file, "/", "level " + std::to_string(level->id) + " cannot be played: " + error);
            continue;
        }
        GameObject* placed = GameManager::INSTANCE ? GameManager::INSTANCE->SpawnedLevel() : nullptr;
        if (!placed) {
            Problem(level->file, "/", "level " + std::to_string(level->id) + " was not placed");
            continue;
        }
        Transform& root = placed->GetTransform();
        for (const SpawnPoint& point : level->points) {
            Vector3 p;
            if (point.offset.is_array() && point.offset.size() == 3) {
                // The offset is relative to the level's root and follows its position, rotation
                // and scale into the world.
                p = root.TransformPoint({point.offset[0].get<float>(), point.offset[1].get<float>(),
                                         point.offset[2].get<float>()});
            } else {
                // The path is looked up in the placed level, so an object that the files contain
                // but the running game does not have is found missing here.
                Transform* t = point.objectPath.empty() ? &root : root.Find(point.objectPath);
                if (!t) {
                    Problem(point.file, point.path, point.what + " \"" + point.objectPath + "\" is missing");
                    continue;
                }
                p = t->Position();
            }
            std::string where = point.path.empty() ? "/" : point.path;
            std::string named = point.what + (point.objectPath.empty() ? "" : " " + point.objectPath);
            // The floor under the point, looking past whatever stands on it (the character, the bear).
            static std::vector<RaycastHit> hits;
            // The ray starts 2 above the point and is 4 long, so it finds a floor up to 2 below
            // the point, and also one that the point has sunk into.
            Physics::RaycastAll(p + Vector3{0, 2, 0}, {0, -1, 0}, hits, 4, LayerMask::All(),
                                QueryTriggers::Ignore);
            RaycastHit hit;
            bool floor = false;
            for (const RaycastHit& h : hits) {
                if (!floor && h.collider && h.collider->IsWalkable()) {
                    hit = h;
                    floor = true;
                }
            }
            if (!floor) {
                Problem(point.file, where, named + " is off the platform: no walkable floor under it");
                continue;
            }
            Vector3 onMesh;
            // The search starts from the floor that was hit, not from the point, so a point
            // hovering above the floor is not held against the nav mesh.
            if (!NavMesh::SamplePosition(hit.point, onMesh, 2)) {
                Problem(point.file, where, named + " is off the nav mesh: none within 2 m");
                continue;
            }
            Vector3 d = onMesh - hit.point;
            // Only the sideways distance counts, as the mesh may lie a little above or below the
            // floor. Offsets of 0.3 in x and z make about 0.42 and pass; 0.4 in both make about
            // 0.57 and are reported.
            d.y = 0;
            if (Math::Length(d) > 0.5f)
                Problem(point.file, where,
                        named + " is off the nav mesh: its nearest point is " +
                            std::to_string(Math::Length(d)) + " m away");
        }
    }
}

// Runs the check from the command line and gives the exit code: 0 when no problem was found, 1
// when there are some, 2 when the engine does not start. The engine comes in through three
// callbacks, none of which is called with --no-geometry.
int RunCheckCommand(const std::vector<std::string>& arguments, const fs::path& defaultAssets,
                    const std::function<bool(const fs::path&, std::string&)>& startEngine,
                    const std::function<bool(int, std::string&)>& loadLevel,
                    const std::function<void()>& stopEngine) {
    fs::path assets = defaultAssets;
    bool noGeometry = false;
    CLI::App app{"ledgekick check: checks the game's assets against each other"};
    app.add_option("--assets", assets, "Folder of the game's assets")->check(CLI::ExistingDirectory);
    app.add_flag("--no-geometry", noGeometry, "Skip the checks that place each level in the engine");
    try {
        // CLI11 takes a vector of arguments from its back, so they are passed in reverse order.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // A request for help arrives as an exception too; exit prints the text or the error and
        // gives the fitting code.
        return app.exit(e);
    }
    AssetCheck check(assets);
    check.CheckFiles();
    if (!noGeometry) {
        std::string error;
        if (!startEngine(assets, error)) {
            // This leaves before the lists are printed, so findings from the files do not appear
            // in this case.
            std::cerr << "ledgekick check: cannot start the engine: " << error << "\n";
            return 2;
        }
        check.CheckGeometry(loadLevel);
        stopEngine();
    }
    // Notes come first and have no say in the result, which depends on the problems alone.
    for (const AssetProblem& p : check.Notes())
        std::cout << "note: " << p.file << (p.where.empty() ? "" : ": " + p.where) << ": " << p.what << "\n";
    for (const AssetProblem& p : check.Problems())
        std::cout << p.file << (p.where.empty() ? "" : ": " + p.where) << ": " << p.what << "\n";
    if (check.Problems().empty()) {
        std::cout << "The assets in " << assets.string() << " are consistent (" << check.LevelCount()
                  << " levels).\n";
        return 0;
    }
    std::cout << check.Problems().size() << " problem(s) in " << assets.string() << ".\n";
    return 1;
}
