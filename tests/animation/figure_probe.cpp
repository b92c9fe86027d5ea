/*
 * Records the game time of each Strike and Tick event, and lets a test change the animator from
 * inside a strike.
 */
#include "figure_probe.h"

#include "platform/animation.h"
#include "platform/time.h"

LK_REGISTER_COMPONENT(FigureProbe, "FigureProbe")

void FigureProbe::Reflect(Reflector<FigureProbe>& r) {
    r.Method("Strike", &FigureProbe::Strike);
    r.Method("Tick", &FigureProbe::Tick);
}

void FigureProbe::Strike() {
    // Recorded first, so the strike counts whatever happens to the animator next.
    strikes.push_back(Time::GameTime());
    if (disableAnimatorOnStrike)
        GetComponent<Animator>()->SetEnabled(false);
    if (controllerAfterStrike)
        GetComponent<Animator>()->SetController(controllerAfterStrike);
}

void FigureProbe::Tick() {
    ticks.push_back(Time::GameTime());
}
