#pragma once
/// Loads libepoxy, through which the renderer calls OpenGL, the first time a GL context opens.

#include <string>

/// True once libepoxy is loaded; false with `error` set when it cannot be.
bool LoadGlLibrary(std::string& error);
