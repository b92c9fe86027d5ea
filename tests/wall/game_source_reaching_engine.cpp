// A game source that reaches behind the wall. It must not compile: the game sees only
// src/platform and its own folders.
#include "engine/core/engine.h"
