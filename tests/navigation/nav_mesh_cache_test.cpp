#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/navigation/nav_mesh_cache.h"
#include "engine/navigation/navigation_module.h"
#include "engine_fixture.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace {

void AddQuad(std::vector<Vector3>& triangles, float x0, float x1, float z0, float z1, float y) {
    triangles.insert(triangles.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}});
    triangles.insert(triangles.end(), {{x0, y, z0}, {x1, y, z1}, {x1, y, z0}});
}

struct BakeInput {
    std::vector<Vector3> triangles;
    std::vector<uint8_t> walkable;
    NavMeshBakeSettings settings;
};

/// Two floors at different heights and a block on the first.
BakeInput TwoFloors() {
    BakeInput input;
    AddQuad(input.triangles, -10, 0, -10, 10, 0);
    AddQuad(input.triangles, 2, 10, -10, 10, 1);
    input.walkable.assign(input.triangles.size() / 3, 1);
    AddQuad(input.triangles, -6, -4, -1, 1, 2);
    input.walkable.resize(input.triangles.size() / 3, 0);
    return input;
}

std::vector<unsigned char> Bake(const BakeInput& input) {
    std::string error;
    std::vector<unsigned char> tile =
        NavMeshBuilder::BakeTile(input.triangles, input.walkable, input.settings, error);
    EXPECT_FALSE(tile.empty()) << error;
    return tile;
}

class NavMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ledgekick-navcache-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _folder = pattern;
        cache.SetFolder(_folder / "navmesh");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    bool Finds(const BakeInput& input, std::vector<unsigned char>& tile) {
        return cache.Find(input.triangles, input.walkable, input.settings, tile);
    }
    void Store(const BakeInput& input, const std::vector<unsigned char>& tile) {
        cache.Store(input.triangles, input.walkable, input.settings, tile);
    }

    NavMeshCache cache;
    std::filesystem::path _folder;
};

/// A kept tile comes back byte for byte for the same input, and for no input that differs in any
/// way the bake could notice, even when the other input's file sits under its name: a point nudged by the
/// least a float can move, a floor turned into an obstacle, one more triangle, a zero of the other sign,
/// other agent settings.
TEST_F(NavMeshCacheTest, GivesBackTheBakeOnlyForTheSameInput) {
    const BakeInput input = TwoFloors();
    const std::vector<unsigned char> baked = Bake(input);
    std::vector<unsigned char> found;
    EXPECT_FALSE(Finds(input, found)) << "nothing is kept before the first store";
    Store(input, baked);
    ASSERT_TRUE(Finds(input, found));
    EXPECT_EQ(found, baked);

    const std::pair<const char*, std::function<void(BakeInput&)>> changes[] = {
        {"point nudged",
         [](BakeInput& in) { in.triangles[4].x = std::nextafter(in.triangles[4].x, 100.0f); }},
        {"floor made an obstacle", [](BakeInput& in) { in.walkable[1] = 0; }},
        {"obstacle made a floor", [](BakeInput& in) { in.walkable.back() = 1; }},
        {"triangle added",
         [](BakeInput& in) {
             in.triangles.insert(in.triangles.end(), {{0, 3, 0}, {0, 3, 1}, {1, 3, 1}});
             in.walkable.push_back(0);
         }},
        {"zero of the other sign", [](BakeInput& in) { in.triangles[0].y = -0.0f; }},
        {"wider agents", [](BakeInput& in) { in.settings.agentRadius = 0.5f; }},
        {"finer cells", [](BakeInput& in) { in.settings.cellSize = 0.05f; }},
    };
    const std::filesystem::path kept = cache.FileFor(input.triangles, input.walkable, input.settings);
    for (const auto& [what, change] : changes) {
        BakeInput changed = input;
        change(changed);
        std::vector<unsigned char> tile;
        EXPECT_FALSE(Finds(changed, tile)) << what;
        // Even the first input's file under this input's name (as if their names collided).
        std::filesystem::copy_file(kept, cache.FileFor(changed.triangles, changed.walkable, changed.settings),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_FALSE(Finds(changed, tile)) << what << ", under its name";
    }
    // The kept tile of the first input is still there for it.
    ASSERT_TRUE(Finds(input, found));
    EXPECT_EQ(found, baked);
}

/// A kept file that was cut short, changed in any part or replaced by something else is never
/// used; storing again makes it good.
TEST_F(NavMeshCacheTest, RefusesDamagedFilesAndStoresOverThem) {
    const BakeInput input = TwoFloors();
    const std::vector<unsigned char> baked = Bake(input);
    const std::filesystem::path file = cache.FileFor(input.triangles, input.walkable, input.settings);
    auto damage = [&](const std::function<void(std::string&)>& edit) {
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        edit(bytes);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    };
    const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
        {"cut to the key", [](std::string& b) { b.resize(b.size() / 3); }},
        {"emptied", [](std::string& b) { b.clear(); }},
        {"key byte changed", [](std::string& b) { b[2] ^= 1; }},
        {"tile byte changed", [](std::string& b) { b[b.size() - 20] ^= 0x40; }},
        {"hash changed", [](std::string& b) { b.back() ^= 1; }},
        {"byte added", [](std::string& b) { b.push_back('x'); }},
    };
    for (const auto& [what, edit] : damages) {
        Store(input, baked);
        damage(edit);
        std::vector<unsigned char> found;
        EXPECT_FALSE(Finds(input, found)) << what;
        Store(input, baked);
        EXPECT_TRUE(Finds(input, found)) << what << ", stored again";
        EXPECT_EQ(found, baked) << what;
    }
    // A folder where the file should be: not read, and no store can replace it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    std::vector<unsigned char> found;
    EXPECT_FALSE(Finds(input, found));
    Store(input, baked);
    EXPECT_FALSE(Finds(input, found));
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

/// Each build keeps its own file of a level, so two builds run in turn do not bake over each
/// other; of other builds' files of the level only the latest few stay, and other levels' files
/// are left alone.
TEST_F(NavMeshCacheTest, KeepsTheLatestFewBuildsOfALevel) {
    const BakeInput input = TwoFloors();
    const std::filesystem::path ours = cache.FileFor(input.triangles, input.walkable, input.settings);
    const std::string name = ours.filename().string();
    const std::string level = name.substr(0, name.rfind('-') + 1);
    std::filesystem::create_directories(ours.parent_path());
    auto otherBuild = [&](int i) {
        return ours.parent_path() / (level + "00000000000000" + std::to_string(10 + i) + ".bin");
    };
    const std::filesystem::path otherLevel =
        ours.parent_path() / ("navmesh-0000000000000000-" + name.substr(level.size()));
    const auto now = std::filesystem::file_time_type::clock::now();
    const int others = 6;
    for (int i = 0; i < others; ++i) {
        std::ofstream(otherBuild(i)) << "another build's bake";
        std::filesystem::last_write_time(otherBuild(i), now - std::chrono::hours(others - i));
    }
    std::ofstream(otherLevel) << "another level's bake";
    std::filesystem::last_write_time(otherLevel, now - std::chrono::hours(100));

    Store(input, Bake(input));
    std::vector<unsigned char> found;
    EXPECT_TRUE(Finds(input, found));
    for (int i = 0; i < others; ++i) {
        bool latest = i >= others - static_cast<int>(NavMeshCache::KEPT_BUILDS - 1);
        EXPECT_EQ(std::filesystem::exists(otherBuild(i)), latest) << "build " << i;
    }
    EXPECT_TRUE(std::filesystem::exists(otherLevel));
}

/// The folder keeps the files stored or used last, up to a bound, whatever levels they are of; a
/// file that is used counts as new; a temporary file a run left while writing goes after an hour.
TEST_F(NavMeshCacheTest, KeepsTheFilesUsedLastUpToABound) {
    const BakeInput input = TwoFloors();
    const std::vector<unsigned char> baked = Bake(input);
    Store(input, baked);
    const std::filesystem::path ours = cache.FileFor(input.triangles, input.walkable, input.settings);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(ours, now - std::chrono::hours(1000));
    std::vector<unsigned char> found;
    ASSERT_TRUE(Finds(input, found));
    EXPECT_GT(std::filesystem::last_write_time(ours), now - std::chrono::hours(1))
        << "a used file is touched";

    const int others = static_cast<int>(NavMeshCache::KEPT_FILES) + 10;
    auto level = [&](int i) {
        char name[64];
        std::snprintf(name, sizeof name, "navmesh-%016x-%016x.bin", i + 1, 7);
        return ours.parent_path() / name;
    };
    for (int i = 0; i < others; ++i) {
        std::ofstream(level(i)) << "a bake of another level";
        std::filesystem::last_write_time(level(i), now - std::chrono::hours(others - i));
    }
    std::ofstream(ours.parent_path() / "notes.txt") << "not a bake";
    const std::filesystem::path staleTemp = level(0).string() + ".tmp-99";
    const std::filesystem::path freshTemp = level(1).string() + ".tmp-98";
    std::ofstream(staleTemp) << "half a bake";
    std::filesystem::last_write_time(staleTemp, now - std::chrono::hours(2));
    std::ofstream(freshTemp) << "a bake being written";
    std::filesystem::remove(ours);
    Store(input, baked);
    EXPECT_TRUE(Finds(input, found));
    size_t bakes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ours.parent_path()))
        bakes += entry.path().extension() == ".bin" ? 1 : 0;
    EXPECT_EQ(bakes, NavMeshCache::KEPT_FILES);
    for (int i = 0; i < others; ++i) {
        bool latest = i >= others - static_cast<int>(NavMeshCache::KEPT_FILES - 1);
        EXPECT_EQ(std::filesystem::exists(level(i)), latest) << "level " << i;
    }
    EXPECT_TRUE(std::filesystem::exists(ours.parent_path() / "notes.txt")) << "only bakes are removed";
    EXPECT_FALSE(std::filesystem::exists(staleTemp)) << "left by a run that ended while writing";
    EXPECT_TRUE(std::filesystem::exists(freshTemp)) << "another run may be writing it";
}

TEST(NavMeshCacheOff, WithoutAFolderKeepsNothing) {
    NavMeshCache cache;
    const BakeInput input = TwoFloors();
    cache.Store(input.triangles, input.walkable, input.settings, Bake(input));
    std::vector<unsigned char> found;
    EXPECT_FALSE(cache.Enabled());
    EXPECT_FALSE(cache.Find(input.triangles, input.walkable, input.settings, found));
}

std::vector<unsigned char> TileBytes(const dtNavMesh* mesh) {
    const dtNavMesh& m = *mesh;
    const dtMeshTile* tile = m.getTile(0);
    return {tile->data, tile->data + tile->dataSize};
}

/// Engine runs that share a cache folder: the second run of the same level takes the first run's
/// bake, byte for byte, and its agents walk the same way; a level whose floor changed bakes anew.
class NavMeshCacheRunTest : public EngineFixture {
protected:
    void StartRun(const std::filesystem::path& cacheDir, float floorSize) {
        Engine::Shutdown();
        config.cacheDir = cacheDir;
        Engine::Init(config);
        GameObject* floor = NewObject("Floor");
        floor->GetTransform().SetPosition({0, -0.5f, 0});
        auto* box = floor->AddComponent<BoxCollider>();
        box->SetSize({floorSize, 1, floorSize});
        box->SetWalkable(true);
        GameObject* pillar = NewObject("Pillar");
        pillar->GetTransform().SetPosition({0, 1, 0});
        pillar->AddComponent<BoxCollider>()->SetSize({2, 2, 6});
        GameObject* bot = NewObject("Bot");
        bot->GetTransform().SetPosition({-5, 0, 0});
        agent = bot->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.4f);
        agent->SetSpeed(3);
        RunFrames(1);
    }
    std::vector<Vector3> Walk() {
        std::vector<Vector3> path;
        EXPECT_TRUE(agent->SetDestination({5, 0, 1}));
        for (int i = 0; i < 120; ++i) {
            RunFrames(1);
            path.push_back(agent->GetTransform().Position());
        }
        return path;
    }
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavMeshCacheRunTest, LaterRunsOfTheSameLevelReuseTheBake) {
    const std::filesystem::path cacheDir = TempDir() / "cache";
    StartRun({}, 16);
    ASSERT_TRUE(NavMesh::IsBuilt());
    const std::vector<unsigned char> fresh = TileBytes(NavigationModule::Active()->Mesh());
    const std::vector<Vector3> freshWalk = Walk();

    StartRun(cacheDir, 16);
    ASSERT_TRUE(NavMesh::IsBuilt());
    EXPECT_FALSE(NavigationModule::Active()->MeshFromCache()) << "the first run with the folder bakes";
    StartRun(cacheDir, 16);
    ASSERT_TRUE(NavMesh::IsBuilt());
    EXPECT_TRUE(NavigationModule::Active()->MeshFromCache());
    EXPECT_EQ(TileBytes(NavigationModule::Active()->Mesh()), fresh);
    EXPECT_EQ(Walk(), freshWalk);

    StartRun(cacheDir, 18);
    ASSERT_TRUE(NavMesh::IsBuilt());
    EXPECT_FALSE(NavigationModule::Active()->MeshFromCache()) << "a wider floor is another level";
    EXPECT_NE(TileBytes(NavigationModule::Active()->Mesh()), fresh);
}

}  // namespace
