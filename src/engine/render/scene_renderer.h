#pragma once
/// Draws the mesh renderers: collects one instance per renderer, sorts them so that renderers
/// with the same mesh and texture are neighbours, and draws each run with one instanced call —
/// first into the sun's shadow map, then into the camera's view (opaque, then transparent).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/render_pass.h"
#include "engine/render/shader_program.h"
#include "platform/math.h"

class MeshRenderer;
class Light;
class RenderModule;

class SceneRenderer {
public:
    bool Create(bool gles, std::string& error);
    void Destroy();

    /// Gathers the frame's instances (once per frame, shared by the shadow and camera passes).
    void Collect(const std::vector<MeshRenderer*>& renderers);
    /// Renders the shadow map of the sun around the view of `view`'s camera.
    void RenderShadows(const Light* sun, const CameraView& view, RenderModule& module);
    void Draw(const CameraView& view, const Light* sun, RenderModule& module);

    size_t InstanceCount() const { return _instances.size(); }

private:
    struct Instance {
        Matrix4 model;
        Vector4 color;
        Vector4 emission;
        Vector4 params;
    };
    struct Item {
        uint64_t key;
        uint32_t index;
        float depth;
    };
    struct Run {
        const void* mesh;
        uint32_t texture;
        uint32_t first;
        uint32_t count;
        bool transparent;
        bool casts;
    };
    void BuildRuns(const Vector3& cameraPosition);
    void Upload();
    void DrawRun(const Run& run, RenderModule& module);

    ShaderProgram _lit;
    ShaderProgram _shadow;
    int _uViewProjection = -1, _uLightViewProjection = -1, _uLightDirection = -1, _uLightColor = -1;
    int _uAmbientSky = -1, _uAmbientGround = -1, _uCameraPosition = -1, _uFog = -1, _uFogColor = -1;
    int _uHeightFogColor = -1, _uShadowMap = -1, _uShadowStrength = -1, _uShadowTexel = -1, _uTexture = -1;
    int _uShadowLightViewProjection = -1;

    uint32_t _instanceBuffer = 0;
    size_t _instanceCapacity = 0;
    uint32_t _shadowFbo = 0;
    uint32_t _shadowTexture = 0;
    int _shadowSize = 2048;
    Matrix4 _lightViewProjection{1.0f};
    bool _hasShadows = false;

    std::vector<Instance> _instances;
    std::vector<const void*> _meshes;  // per instance
    std::vector<uint32_t> _textures;   // per instance
    std::vector<uint8_t> _flags;       // per instance: 1 transparent, 2 casts shadows
    std::vector<Item> _items;
    std::vector<Instance> _sorted;
    std::vector<Run> _runs;
};
