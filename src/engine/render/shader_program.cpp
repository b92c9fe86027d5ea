/*
 * Turns a pair of shader sources into one linked GL program and wraps its use. Load reads both
 * texts, puts the version header in front, compiles each stage and links; the program id is stored
 * only after the link succeeds, so a failed load leaves the object as it was. The setters write to
 * whichever program is current, so Use has to come before them.
 */
#include "engine/render/shader_program.h"

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

namespace {
// Returns a shader the caller must delete, or 0 with the GL log in `error`; the failed shader is
// already deleted then.
GLuint Compile(GLenum stage, const std::string& source, const std::string& file, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = file + ": does not compile: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

std::string ReadShaderSource(const std::string& file, std::string& error) {
    namespace fs = std::filesystem;
    fs::path candidates[] = {Engine::Config().assetsDir / "shaders" / file,
                             fs::path(LK_DEFAULT_ASSETS_DIR) / "shaders" / file};
    // The first file that opens wins, so a shader in the run's assets hides the default one.
    for (const fs::path& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    error = "shaders/" + file + ": not found in " + candidates[0].parent_path().string() + " or " +
            candidates[1].parent_path().string();
    return {};
}

bool ShaderProgram::Load(const std::string& name, bool gles, std::string& error) {
    std::string vertex = ReadShaderSource(name + ".vert", error);
    if (vertex.empty())
        return false;
    std::string fragment = ReadShaderSource(name + ".frag", error);
    if (fragment.empty())
        return false;
    const std::string header =
        gles ? "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n"
             : "#version 330 core\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, name + ".vert", error);
    if (!vs)
        return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment, name + ".frag", error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so the program keeps both until it is deleted
    // itself.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        error = name + ": does not link: " + log;
        glDeleteProgram(program);
        return false;
    }
    _program = program;
    return true;
}

void ShaderProgram::Destroy() {
    if (_program)
        glDeleteProgram(_program);
    // Zero makes IsValid false and a second Destroy harmless.
    _program = 0;
}

void ShaderProgram::Use() const {
    glUseProgram(_program);
}
int ShaderProgram::Location(const char* name) const {
    return glGetUniformLocation(_program, name);
}
void ShaderProgram::Set(int location, float value) const {
    glUniform1f(location, value);
}
void ShaderProgram::Set(int location, int value) const {
    glUniform1i(location, value);
}
void ShaderProgram::Set(int location, const Vector2& v) const {
    glUniform2f(location, v.x, v.y);
}
void ShaderProgram::Set(int location, const Vector3& v) const {
    glUniform3f(location, v.x, v.y, v.z);
}
void ShaderProgram::Set(int location, const Vector4& v) const {
    glUniform4f(location, v.x, v.y, v.z, v.w);
}
void ShaderProgram::Set(int location, const Matrix4& m) const {
    // GLM stores columns one after another, as GL expects, so no transpose is asked for.
    glUniformMatrix4fv(location, 1, GL_FALSE, &m[0][0]);
}
