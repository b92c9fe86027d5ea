#pragma once
/// Puts what the autoplayer decided for a frame into the input script the engine plays, stamped
/// with the frame's time: the one input path, so that `--record` writes exactly what was played.

#include <vector>

#include "engine/input/input_script.h"
#include "tools/autoplayer.h"

inline void AddToScript(double time, const std::vector<AutoplayInput>& inputs, InputScript& script) {
    for (const AutoplayInput& input : inputs) {
        switch (input.kind) {
            case AutoplayInput::Kind::Stick:
                script.AddStick(time, input.stick);
                break;
            case AutoplayInput::Kind::Release:
                script.AddRelease(time);
                break;
            case AutoplayInput::Kind::Tap:
                script.AddTap(time, input.button);
                break;
        }
    }
}
