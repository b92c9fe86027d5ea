#pragma once
/// A component on an animated figure that records the animation events reaching it.

#include <memory>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

class FigureProbe : public Component {
    LK_COMPONENT(FigureProbe)
public:
    void Strike();
    void Tick();

    std::vector<double> strikes;  // game time of each call
    std::vector<double> ticks;
    bool disableAnimatorOnStrike = false;
    std::shared_ptr<AnimatorController> controllerAfterStrike;
};
