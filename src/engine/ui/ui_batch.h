#pragma once
/// Collects UI triangles in draw order and draws them with as few calls as the textures allow:
/// neighbouring triangles with the same texture share one call.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/shader_program.h"
#include "engine/ui/ui_geometry.h"

class RenderModule;

class UiBatch {
public:
    bool Create(bool gles, std::string& error);
    void Destroy();
    bool IsReady() const { return _program.IsValid(); }

    /// Starts collecting for one canvas (or overlay) drawn with `transform` (world to clip space).
    void Begin(const Matrix4& transform);
    /// The vertex list to append the next element's triangles to, drawn with `texture`.
    std::vector<UiVertex>& Target(uint32_t texture);
    /// Draws what was collected; `depthTest` for canvases placed in the world.
    void End(bool depthTest, RenderModule& module);

private:
    struct Run {
        uint32_t texture;
        size_t first;
    };
    ShaderProgram _program;
    int _uTransform = -1;
    int _uTexture = -1;
    uint32_t _vao = 0;
    uint32_t _buffer = 0;
    size_t _capacity = 0;
    Matrix4 _transform{1.0f};
    std::vector<UiVertex> _vertices;
    std::vector<Run> _runs;
};
