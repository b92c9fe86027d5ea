// libepoxy (the GL function loader) is loaded when the first window or offscreen context opens, not
// when the program starts: a headless run draws nothing, and mapping and relocating the library
// costs about a millisecond of every start. Each GL function the engine calls is a pointer that
// starts out at a forwarder here; the forwarder's first call looks up libepoxy's own pointer (which
// resolves the real function for the current context), calls it, and keeps what it resolved to.
// A new GL call in the engine needs its line below (the link says which one is missing).

#include "engine/render/gl_library.h"

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

constexpr const char* LIBRARY = "libepoxy.so.0";

void* g_library = nullptr;

template <class F>
struct Forwarder;

template <class R, class... A>
struct Forwarder<R (*)(A...)> {
    using Pointer = R (*)(A...);

    template <Pointer* Slot, const char* Name>
    static R First(A... args) {
        auto* theirs = g_library ? static_cast<Pointer*>(dlsym(g_library, Name)) : nullptr;
        if (!theirs) {
            // Only reachable by a GL call without a context, which the renderer never makes.
            std::fprintf(stderr, "GL call %s without libepoxy loaded\n", Name);
            std::abort();
        }
        if constexpr (std::is_void_v<R>) {
            (*theirs)(args...);
            *Slot = *theirs;
        } else {
            R result = (*theirs)(args...);
            *Slot = *theirs;
            return result;
        }
    }
};

}  // namespace

bool LoadGlLibrary(std::string& error) {
    if (g_library)
        return true;
    g_library = dlopen(LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (g_library)
        return true;
    const char* why = dlerror();
    error = std::string("OpenGL could not be loaded: ") + (why ? why : LIBRARY);
    return false;
}

// Each pointer has the type libepoxy's header declares; its first value is its forwarder. The
// pointers are hidden: were the program to export them (it would, for a libepoxy linked at start,
// as the sanitizer test builds do), libepoxy's own code would use them in place of its pointers.
#define LK_GL(NAME)                                                                       \
    namespace {                                                                           \
    constexpr char NAME##_symbol[] = "epoxy_" #NAME;                                      \
    }                                                                                     \
    extern "C" __attribute__((visibility("hidden"))) decltype(epoxy_##NAME) epoxy_##NAME; \
    decltype(epoxy_##NAME) epoxy_##NAME =                                                 \
        &Forwarder<decltype(epoxy_##NAME)>::First<&epoxy_##NAME, NAME##_symbol>;

LK_GL(glActiveTexture)
LK_GL(glAttachShader)
LK_GL(glBindBuffer)
LK_GL(glBindFramebuffer)
LK_GL(glBindRenderbuffer)
LK_GL(glBindTexture)
LK_GL(glBindVertexArray)
LK_GL(glBlendFunc)
LK_GL(glBlendFuncSeparate)
LK_GL(glBlitFramebuffer)
LK_GL(glBufferData)
LK_GL(glBufferSubData)
LK_GL(glClear)
LK_GL(glClearColor)
LK_GL(glCompileShader)
LK_GL(glCreateProgram)
LK_GL(glCreateShader)
LK_GL(glCullFace)
LK_GL(glDeleteBuffers)
LK_GL(glDeleteFramebuffers)
LK_GL(glDeleteProgram)
LK_GL(glDeleteRenderbuffers)
LK_GL(glDeleteShader)
LK_GL(glDeleteTextures)
LK_GL(glDeleteVertexArrays)
LK_GL(glDepthFunc)
LK_GL(glDepthMask)
LK_GL(glDisable)
LK_GL(glDrawArrays)
LK_GL(glDrawBuffers)
LK_GL(glDrawElementsInstanced)
LK_GL(glEnable)
LK_GL(glEnableVertexAttribArray)
LK_GL(glFramebufferRenderbuffer)
LK_GL(glFramebufferTexture2D)
LK_GL(glFrontFace)
LK_GL(glGenBuffers)
LK_GL(glGenFramebuffers)
LK_GL(glGenRenderbuffers)
LK_GL(glGenTextures)
LK_GL(glGenVertexArrays)
LK_GL(glGenerateMipmap)
LK_GL(glGetIntegerv)
LK_GL(glGetProgramInfoLog)
LK_GL(glGetProgramiv)
LK_GL(glGetShaderInfoLog)
LK_GL(glGetShaderiv)
LK_GL(glGetUniformLocation)
LK_GL(glLinkProgram)
LK_GL(glPixelStorei)
LK_GL(glReadBuffer)
LK_GL(glReadPixels)
LK_GL(glRenderbufferStorage)
LK_GL(glRenderbufferStorageMultisample)
LK_GL(glShaderSource)
LK_GL(glTexImage2D)
LK_GL(glTexParameteri)
LK_GL(glUniform1f)
LK_GL(glUniform1i)
LK_GL(glUniform2f)
LK_GL(glUniform3f)
LK_GL(glUniform4f)
LK_GL(glUniformMatrix4fv)
LK_GL(glUseProgram)
LK_GL(glVertexAttribDivisor)
LK_GL(glVertexAttribPointer)
LK_GL(glViewport)
