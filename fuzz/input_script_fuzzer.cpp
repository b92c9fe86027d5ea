// Input scripts: the input is read as a --input file; a script that loads is played over a few
// seconds of game time into the frame's input.
#include <cmath>

#include "engine/input/input_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Fuzz::QuietLog(), true);
    (void)quiet;
    std::filesystem::path file = Fuzz::Scratch() / "script.json";
    Fuzz::WriteFile(file, data, size);
    InputScript script;
    std::string error;
    if (!script.Load(file, error)) {
        if (error.empty())
            __builtin_trap();  // a refused script always says why
        return 0;
    }
    InputState input;
    for (int frame = 0; frame < 600 && !script.Finished(); ++frame) {
        script.Apply(frame / 60.0, input);
        if (!std::isfinite(input.stickValue.x) || !std::isfinite(input.stickValue.y) ||
            std::abs(input.stickValue.x) > 1 || std::abs(input.stickValue.y) > 1)
            __builtin_trap();
    }
    return 0;
}
