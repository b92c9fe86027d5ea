#pragma once
/// Plays the game as a person would, through the stick and taps alone, choosing from what it sees
/// (PlayerView). Three ways to play: `idle` taps Start and stands still, `random` wanders on a
/// seeded random stick, `greedy` grabs landed items, carries them to the wall the bots climb and
/// kicks them onto the climbers, collects batteries for the bear, backs off when hurt, and taps
/// through dialogs. The same seed gives the same play.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "tools/floor_map.h"
#include "tools/player_view.h"

enum class AutoplayPolicy { Idle, Random, Greedy };

std::optional<AutoplayPolicy> ParseAutoplayPolicy(std::string_view name);
const char* AutoplayPolicyName(AutoplayPolicy policy);

/// One thing the autoplayer does with its hands, in the vocabulary of an input script.
struct AutoplayInput {
    enum class Kind { Stick, Release, Tap } kind = Kind::Stick;
    Vector2 stick{0, 0};
    std::string button;  // the name of the tapped button
};

class Autoplayer {
public:
    Autoplayer(AutoplayPolicy policy, uint64_t seed);

    /// Thinks over a look at the scene after the last frame (PlayerView::Capture, the same look the
    /// run observer counts from) and appends what to do before the next one.
    void Think(const PlayerView& view, std::vector<AutoplayInput>& out);

    AutoplayPolicy Policy() const { return _policy; }

private:
    /// A goal of the greedy play for this frame.
    struct Move {
        bool hold = false;  // deflect the stick toward `direction` (world, horizontal)
        Vector3 direction{0, 0, 0};
        float strength = 1;
    };

    void ThinkRandom(std::vector<AutoplayInput>& out);
    Move ThinkGreedy();
    Move CarryToClimbers();
    Move CarryToPushZone();
    bool DefendFromBots(Move& move);
    /// The way that leads farthest from the bots on the platform, zero when none is open.
    Vector3 Escape() const;
    const SeenRoad* RoadById(int id) const;
    const SeenRoad* AimedRoad() const;
    int ClimbersNear(const SeenRoad& road, float lateral) const;
    /// Turns a goal into the stick and the frame's events (only changes are emitted).
    void Steer(const Move& move, std::vector<AutoplayInput>& out);
    void Tap(const char* button, std::vector<AutoplayInput>& out);
    /// A number from the autoplayer's own generator in 0..1 (the game's generator is left alone).
    float NextRandom();

    AutoplayPolicy _policy;
    uint64_t _state;
    const PlayerView* _view = nullptr;  // the look being thought over, during Think
    FloorMap _floor;

    Vector2 _stick{0, 0};
    bool _stickHeld = false;
    double _lastTap = -10;
    double _endSeen = -1;
    double _nextRandomChange = 0;
    Vector2 _randomStick{0, 0};

    // greedy memory
    float _lastHp = 0;
    double _hurtUntil = -1;
    double _wiggleFlip = 0;
    float _wiggleSign = 1;
    Vector3 _lastPosition{0, 0, 0};
    double _stuckCheck = 0;
    double _sidestepUntil = -1;
    Vector3 _sidestep{0, 0, 0};
};
