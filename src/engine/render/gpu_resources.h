#pragma once
/// GPU copies of meshes and pictures for the current GL context, made on first use and dropped
/// with the context. Assets remember their copy (handle + context generation), so a lookup is O(1).

#include <cstdint>

class Mesh;
class Sprite;

struct GpuMesh {
    uint32_t vao = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    int indexCount = 0;
};

/// The GPU copy an asset remembers: its handle and the context generation it was made under.
struct GpuCopy {
    template <class Asset>
    static uint32_t& Handle(const Asset& asset) {
        return asset._deviceHandle;
    }
    template <class Asset>
    static uint32_t& Generation(const Asset& asset) {
        return asset._deviceGeneration;
    }
};

namespace GpuResources {
/// The mesh's vertex array (vertex attributes 0..2 set; instance attributes are the caller's).
const GpuMesh& MeshFor(const Mesh& mesh);
/// The GL texture of a picture.
uint32_t TextureFor(const Sprite& sprite);
/// A 1x1 white texture for untextured drawing.
uint32_t WhiteTexture();
/// Frees a texture made under the current context (pictures call this when they go).
void ReleaseTexture(uint32_t handle, uint32_t generation);
/// Deletes everything (before the context closes).
void Clear();
}  // namespace GpuResources
