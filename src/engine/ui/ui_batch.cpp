/*
 * Gathers the vertices of a canvas in memory, then uploads and draws them in one go. Create comes
 * first, then Begin, any number of Target calls with vertices appended, and End for each batch. A
 * run stores only its first vertex and lasts until the next run starts, so vertices must be
 * appended before Target is called for another texture.
 */
#include "engine/ui/ui_batch.h"

#include <epoxy/gl.h>

#include "engine/render/render_module.h"

namespace {
// A full screen of dialogs and labels; more grows the buffer once.
constexpr size_t RESERVED_VERTICES = 1 << 16;
}  // namespace

bool UiBatch::Create(bool gles, std::string& error) {
    if (!_program.Load("ui", gles, error))
        return false;
    _uTransform = _program.Location("u_transform");
    _uTexture = _program.Location("u_texture");
    _vertices.reserve(RESERVED_VERTICES);
    _runs.reserve(256);
    glGenVertexArrays(1, &_vao);
    glBindVertexArray(_vao);
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    _capacity = RESERVED_VERTICES;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * sizeof(UiVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    return true;
}

void UiBatch::Destroy() {
    _program.Destroy();
    if (_buffer)
        glDeleteBuffers(1, &_buffer);
    if (_vao)
        glDeleteVertexArrays(1, &_vao);
    // Zeroed names keep a second call from deleting the buffers again.
    _buffer = _vao = 0;
}

void UiBatch::Begin(const Matrix4& transform) {
    _transform = transform;
    _vertices.clear();
    _runs.clear();
}

std::vector<UiVertex>& UiBatch::Target(uint32_t texture) {
    // Only the last run is compared, because joining an earlier one would change what covers what:
    // textures A, B, A make three runs.
    if (_runs.empty() || _runs.back().texture != texture)
        _runs.push_back({texture, _vertices.size()});
    return _vertices;
}

void UiBatch::End(bool depthTest, RenderModule& module) {
    if (_vertices.empty())
        return;
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    // Doubling leaves room for growth: 70000 vertices raise the capacity to 140000.
    if (_vertices.size() > _capacity)
        _capacity = _vertices.size() * 2;
    // New storage on each draw lets the driver keep the old block for draws still reading it,
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * sizeof(UiVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(UiVertex)),
                    _vertices.data());
    _program.Use();
    _program.Set(_uTransform, _transform);
    _program.Set(_uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    // World canvases are drawn mirrored, which reverses the winding of their triangles, so culling
    // could drop them.
    glDisable(GL_CULL_FACE);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 leaves 0.75, where the
    // colour factors would leave 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < _runs.size(); ++i) {
        size_t end = i + 1 < _runs.size() ? _runs[i + 1].first : _vertices.size();
        // A run is empty when its element appended nothing, such as an image with a fill amount of
        // zero.
        if (end == _runs[i].first)
            continue;
        glBindTexture(GL_TEXTURE_2D, _runs[i].texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(_runs[i].first),
                     static_cast<GLsizei>(end - _runs[i].first));
        module.CountDrawCall();
    }
    // Depth writes must come back on, or a later clear of the depth buffer would have no effect.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}
