#pragma once
/// Baked nav-mesh tiles kept on disk between runs, so a level that starts again skips its bake.
/// A kept tile is used only when everything that made it is byte for byte the same: the triangles,
/// their walkable flags, the bake settings, and the program and Recast/Detour libraries that baked
/// it. A changed level, another build, a torn or foreign file: the level is baked anew.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/navigation/nav_mesh_builder.h"

class NavMeshCache {
public:
    /// Tiles live in `folder`; an empty folder keeps nothing (tests).
    void SetFolder(std::filesystem::path folder) { _folder = std::move(folder); }
    bool Enabled() const { return !_folder.empty(); }

    /// The tile kept for exactly this input, into `tile`; false when there is none that matches.
    bool Find(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
              const NavMeshBakeSettings& settings, std::vector<unsigned char>& tile);
    /// Keeps `tile` as the bake of this input (written whole under a temporary name, then renamed,
    /// so a reader never sees half a file). Failures only cost the next run its shortcut.
    void Store(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
               const NavMeshBakeSettings& settings, const std::vector<unsigned char>& tile);

    /// Files of one level kept for as many builds (this one and the latest others).
    static constexpr size_t KEPT_BUILDS = 4;
    /// Files the folder keeps in all, the ones stored or used last.
    static constexpr size_t KEPT_FILES = 64;

    /// The file that holds (or would hold) the tile of this input.
    std::filesystem::path FileFor(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                                  const NavMeshBakeSettings& settings);

private:
    // The whole input of a bake as bytes: what a kept file must repeat exactly.
    const std::string& Key(const std::vector<Vector3>& triangles, const std::vector<uint8_t>& walkable,
                           const NavMeshBakeSettings& settings);

    // Removes the files other builds kept for the level of `kept`, all but the latest few, and the
    // folder's files beyond the latest KEPT_FILES.
    void ForgetOldBuilds(const std::filesystem::path& kept);

    std::filesystem::path _folder;
    std::string _key;
    size_t _inputOffset = 0;  // where the level's own input starts in _key
    std::vector<char> _file;
};
