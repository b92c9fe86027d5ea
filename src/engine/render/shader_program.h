#pragma once
/// One linked GL program built from a vertex and a fragment source in assets/shaders. The sources
/// carry no #version line: the desktop gets "330 core", GLES gets "300 es", so one text serves both.

#include <cstdint>
#include <string>

#include "platform/math.h"

class ShaderProgram {
public:
    /// Reads `<name>.vert` and `<name>.frag`; false with `error` (file, GL log) on failure.
    bool Load(const std::string& name, bool gles, std::string& error);
    void Destroy();
    void Use() const;
    bool IsValid() const { return _program != 0; }

    /// The location of a uniform, or -1 (then the setters do nothing).
    int Location(const char* name) const;
    void Set(int location, float value) const;
    void Set(int location, int value) const;
    void Set(int location, const Vector2& value) const;
    void Set(int location, const Vector3& value) const;
    void Set(int location, const Vector4& value) const;
    void Set(int location, const Matrix4& value) const;

private:
    uint32_t _program = 0;
};

/// Where the engine's shaders are: the run's assets folder, else the repository's.
std::string ReadShaderSource(const std::string& file, std::string& error);
