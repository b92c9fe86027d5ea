/*
 * Uploads meshes and pictures to GL on first use and finds them again through the handle and
 * generation stored on the asset itself. A stored copy counts only while its generation equals
 * GlDevice's, so a new context leads to fresh uploads without visiting the assets. Mesh handles
 * are positions in a list kept here, while picture handles are the GL texture names. The calls
 * that create or delete need a current context.
 */
#include "engine/render/gpu_resources.h"

#include <epoxy/gl.h>

#include <vector>

#include "engine/render/gl_device.h"
#include "platform/rendering.h"

namespace {
std::vector<GpuMesh> g_meshes;  // handle = index + 1
uint32_t g_white = 0;
uint32_t g_whiteGeneration = 0;
}  // namespace

namespace GpuResources {

// The returned reference points into g_meshes, and a later upload may move that list, so use it
// before asking for another mesh.
const GpuMesh& MeshFor(const Mesh& mesh) {
    uint32_t generation = GlDevice::Generation();
    // Handle 0 means never uploaded. The size check turns away a handle that points past the end
    // of the list, as after Clear has emptied it.
    if (GpuCopy::Handle(mesh) != 0 && GpuCopy::Generation(mesh) == generation &&
        GpuCopy::Handle(mesh) <= g_meshes.size()) {
        return g_meshes[GpuCopy::Handle(mesh) - 1];
    }
    GpuMesh gpu;
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Mesh::Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.indexBuffer);
    // The vertex array records this index buffer binding, so the array must be bound first and
    // stay bound until the attributes are set.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    GLsizei stride = sizeof(Mesh::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, uv)));
    // Unbinding keeps later index buffer bindings from changing this mesh's array.
    glBindVertexArray(0);
    gpu.indexCount = static_cast<int>(mesh.indices.size());
    g_meshes.push_back(gpu);
    GpuCopy::Handle(mesh) = static_cast<uint32_t>(g_meshes.size());
    GpuCopy::Generation(mesh) = generation;
    return g_meshes.back();
}

// A first upload leaves the texture bound on the active unit; a cached hit leaves the binding
// alone.
uint32_t TextureFor(const Sprite& sprite) {
    uint32_t generation = GlDevice::Generation();
    if (GpuCopy::Handle(sprite) != 0 && GpuCopy::Generation(sprite) == generation)
        return GpuCopy::Handle(sprite);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite.width, sprite.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 sprite.Pixels().data());
    // The minifying filter below reads the smaller levels, so they are built once the full picture
    // is in place.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GpuCopy::Handle(sprite) = texture;
    GpuCopy::Generation(sprite) = generation;
    return texture;
}

uint32_t WhiteTexture() {
    if (g_white && g_whiteGeneration == GlDevice::Generation())
        return g_white;
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &g_white);
    glBindTexture(GL_TEXTURE_2D, g_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_whiteGeneration = GlDevice::Generation();
    return g_white;
}

// GL may reuse the same number in a new context, so deleting a name from an older one could
// destroy an unrelated texture.
void ReleaseTexture(uint32_t handle, uint32_t generation) {
    if (handle == 0 || generation != GlDevice::Generation())
        return;
    GLuint texture = handle;
    glDeleteTextures(1, &texture);
}

// Run this while the context is current. Picture textures aren't listed here; they go through
// ReleaseTexture or with their context.
void Clear() {
    for (GpuMesh& mesh : g_meshes) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    g_meshes.clear();
    if (g_white && g_whiteGeneration == GlDevice::Generation())
        glDeleteTextures(1, &g_white);
    // Zero makes the next WhiteTexture call build a new one.
    g_white = 0;
}

}  // namespace GpuResources
