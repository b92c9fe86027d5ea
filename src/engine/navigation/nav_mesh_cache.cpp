#include "engine/navigation/nav_mesh_cache.h"

#include <DetourNavMesh.h>
#include <Recast.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;
// Far beyond one level's tile; a larger file is not one of ours.
constexpr off_t MAX_TILE_BYTES = 64 << 20;
constexpr const char* FILE_PREFIX = "navmesh-";

uint64_t Hash(const void* data, size_t size, uint64_t hash = FNV_OFFSET) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= FNV_PRIME;
    }
    return hash;
}

bool AppendFileIdentity(std::string& out, const char* path) {
    struct stat info {};
    if (!path || ::stat(path, &info) != 0)
        return false;
    out += std::string(path) + ":" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ";";
    return true;
}

bool AppendLibraryOf(std::string& out, const void* function) {
    Dl_info info{};
    return AppendFileIdentity(out, dladdr(function, &info) ? info.dli_fname : nullptr);
}

// What baked a tile besides its input: this program and the Recast and Detour it runs with. A
// rebuilt program or an updated library may bake differently, so either makes every kept tile
// a stranger. Empty when one of them cannot be told apart: then nothing is kept or used.
const std::string& BakerIdentity() {
    static const std::string identity = [] {
        std::string out;
        bool known = AppendFileIdentity(out, "/proc/self/exe") &&
                     AppendLibraryOf(out, reinterpret_cast<const void*>(&rcAllocHeightfield)) &&
                     AppendLibraryOf(out, reinterpret_cast<const void*>(&dtAllocNavMesh));
        return known ? out : std::string();
    }();
    return identity;
}

template <class T>
void AppendBytes(std::string& out, const T* data, size_t count) {
    out.append(reinterpret_cast<const char*>(data), count * sizeof(T));
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(const std::filesystem::path& file, std::vector<char>& out, size_t least) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= static_cast<off_t>(least) &&
              info.st_size <= static_cast<off_t>(least) + MAX_TILE_BYTES;
    if (ok) {
        out.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

const std::string& NavMeshCache::Key(const std::vector<Vector3>& triangles,
                                     const std::vector<uint8_t>& walkable,
                                     const NavMeshBakeSettings& settings) {
    _key = "ledgekick nav-mesh tile 1\n";
    _key += BakerIdentity();
    _key += '\n';
    _inputOffset = _key.size();
    const float fields[] = {settings.cellSize,    settings.cellHeight, settings.agentRadius,
                            settings.agentHeight, settings.agentClimb, settings.maxSlope};
    AppendBytes(_key, fields, std::size(fields));
    const uint64_t counts[] = {triangles.size(), walkable.size()};
    AppendBytes(_key, counts, std::size(counts));
    AppendBytes(_key, triangles.data(), triangles.size());
    AppendBytes(_key, walkable.data(), walkable.size());
    return _key;
}

// "navmesh-<input>-<baker>.bin": each build keeps its own file for a level, so builds run side by
// side (a comparison of two) do not bake over each other's files; Store keeps a few per level.
std::filesystem::path NavMeshCache::FileFor(const std::vector<Vector3>& triangles,
                                            const std::vector<uint8_t>& walkable,
                                            const NavMeshBakeSettings& settings) {
    const std::string& key = Key(triangles, walkable, settings);
    const std::string& baker = BakerIdentity();
    char name[64];
    std::snprintf(name, sizeof name, "%s%016llx-%016llx.bin", FILE_PREFIX,
                  static_cast<unsigned long long>(Hash(key.data() + _inputOffset, key.size() - _inputOffset)),
                  static_cast<unsigned long long>(Hash(baker.data(), baker.size())));
    return _folder / name;
}

// A kept file is the key, the tile, then a hash of both: a file cut short or changed in any byte
// fails the hash or the key and is baked over.
bool NavMeshCache::Find(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                        const NavMeshBakeSettings& settings, std::vector<unsigned char>& tile) {
    if (!Enabled() || BakerIdentity().empty())
        return false;
    std::filesystem::path file = FileFor(triangles, walkable, settings);
    const size_t keySize = _key.size();
    if (!ReadAll(file, _file, keySize + 1 + sizeof(uint64_t)))
        return false;
    const size_t bodySize = _file.size() - sizeof(uint64_t);
    uint64_t stored = 0;
    std::memcpy(&stored, _file.data() + bodySize, sizeof stored);
    if (std::memcmp(_file.data(), _key.data(), keySize) != 0 || Hash(_file.data(), bodySize) != stored)
        return false;
    tile.assign(_file.begin() + static_cast<std::ptrdiff_t>(keySize),
                _file.begin() + static_cast<std::ptrdiff_t>(bodySize));
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);  // used now: kept over the files used longest ago
    return true;
}

void NavMeshCache::Store(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                         const NavMeshBakeSettings& settings, const std::vector<unsigned char>& tile) {
    if (!Enabled() || tile.empty() || BakerIdentity().empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(_folder, ignored);
    std::filesystem::path file = FileFor(triangles, walkable, settings);
    // Named by process, so runs side by side never write into each other's file.
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    uint64_t hash = Hash(tile.data(), tile.size(), Hash(_key.data(), _key.size()));
    bool ok = WriteAll(fd, _key.data(), _key.size()) && WriteAll(fd, tile.data(), tile.size()) &&
              WriteAll(fd, &hash, sizeof hash);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    ForgetOldBuilds(file);
}

void NavMeshCache::ForgetOldBuilds(const std::filesystem::path& kept) {
    // Files of the same level by other builds share the name up to the baker's part.
    const std::string name = kept.filename().string();
    const std::string level = name.substr(0, name.rfind('-') + 1);
    using Dated = std::pair<std::filesystem::file_time_type, std::filesystem::path>;
    std::vector<Dated> sameLevel;
    std::vector<Dated> all;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(_folder, error)) {
        const std::string other = entry.path().filename().string();
        if (other == name || other.rfind(FILE_PREFIX, 0) != 0)
            continue;
        std::error_code ignored;
        if (other.find(".bin.tmp-") != std::string::npos) {
            // Left by a run that ended while writing; a writer finishes well within the hour.
            if (entry.last_write_time(ignored) <
                std::filesystem::file_time_type::clock::now() - std::chrono::hours(1))
                std::filesystem::remove(entry.path(), ignored);
            continue;
        }
        if (entry.path().extension() != ".bin")
            continue;
        Dated dated{entry.last_write_time(ignored), entry.path()};
        all.push_back(dated);
        if (other.size() == name.size() && other.rfind(level, 0) == 0)
            sameLevel.push_back(dated);
    }
    auto removeAllButNewest = [](std::vector<Dated>& files, size_t keep) {
        if (files.size() <= keep)
            return;
        std::sort(files.begin(), files.end(),
                  [](const Dated& a, const Dated& b) { return a.first > b.first; });
        for (size_t i = keep; i < files.size(); ++i) {
            std::error_code ignored;
            std::filesystem::remove(files[i].second, ignored);
        }
    };
    removeAllButNewest(sameLevel, KEPT_BUILDS - 1);
    // Levels change as they are made, and every shape a level took has its file: the folder keeps
    // the ones used last (a kept tile that is used is touched) and forgets the rest.
    removeAllButNewest(all, KEPT_FILES - 1);
}
