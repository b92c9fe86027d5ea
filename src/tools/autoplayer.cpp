#include "tools/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double TAP_PAUSE = 1.0;        // between two taps on the same screen
constexpr float ALIGNED = 0.15f;         // metres from the lane that count as lined up with it
constexpr float ALIGNED_ENOUGH = 0.6f;   // near enough to the lane to hit its climbers
constexpr float LANE_HALF_WIDTH = 0.9f;  // climbers this far from the aim line still get hit
constexpr float FIGHT_RANGE = 4.0f;      // a bot over the top this near is dealt with first
constexpr float STRIKE_RANGE = 1.8f;     // where the character stands to let its melee work
constexpr float BEAR_RANGE = 1.2f;       // close enough for the bear to take batteries
constexpr float QUANTUM = 0.05f;         // stick values are rounded to this, so scripts stay short

float Quantize(float v) {
    return std::round(v / QUANTUM) * QUANTUM;
}

float FlatDistance(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    d.y = 0;
    return Math::Length(d);
}

Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
    Vector3 d = to - from;
    d.y = 0;
    return Math::IsZero(d) ? d : Math::Normalized(d);
}

}  // namespace

std::optional<AutoplayPolicy> ParseAutoplayPolicy(std::string_view name) {
    if (name == "idle")
        return AutoplayPolicy::Idle;
    if (name == "random")
        return AutoplayPolicy::Random;
    if (name == "greedy")
        return AutoplayPolicy::Greedy;
    return std::nullopt;
}

const char* AutoplayPolicyName(AutoplayPolicy policy) {
    switch (policy) {
        case AutoplayPolicy::Idle:
            return "idle";
        case AutoplayPolicy::Random:
            return "random";
        case AutoplayPolicy::Greedy:
            return "greedy";
    }
    return "greedy";
}

Autoplayer::Autoplayer(AutoplayPolicy policy, uint64_t seed)
    : _policy(policy), _state(seed ^ 0x6c6564676b69636bULL) {}

float Autoplayer::NextRandom() {
    // splitmix64, separate from the game's generator so watching never changes the game's draws
    uint64_t z = (_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1ULL << 24);
}

void Autoplayer::Tap(const char* button, std::vector<AutoplayInput>& out) {
    AutoplayInput tap;
    tap.kind = AutoplayInput::Kind::Tap;
    tap.button = button;
    out.push_back(tap);
    _lastTap = _view->gameTime;
}

void Autoplayer::Think(const PlayerView& view, std::vector<AutoplayInput>& out) {
    _view = &view;
    const double gameTime = view.gameTime;
    Move idle;
    if (_view->startScreen) {
        Steer(idle, out);
        if (gameTime - _lastTap >= TAP_PAUSE && gameTime >= 0.5)
            Tap("StartButton", out);
        return;
    }
    if (_view->won || _view->lost) {
        Steer(idle, out);
        if (_endSeen < 0)
            _endSeen = gameTime;
        // Only the greedy player goes on to the next run, as someone playing for real would.
        if (_policy == AutoplayPolicy::Greedy && gameTime - _endSeen >= 2.5 &&
            gameTime - _lastTap >= 2 * TAP_PAUSE && _view->HasButton("Continue"))
            Tap("Continue", out);
        return;
    }
    _endSeen = -1;
    if (!_view->running || !_view->hasPlayer) {
        Steer(idle, out);
        return;
    }
    switch (_policy) {
        case AutoplayPolicy::Idle:
            Steer(idle, out);
            return;
        case AutoplayPolicy::Random:
            ThinkRandom(out);
            return;
        case AutoplayPolicy::Greedy:
            Steer(ThinkGreedy(), out);
            return;
    }
}

void Autoplayer::ThinkRandom(std::vector<AutoplayInput>& out) {
    if (_view->gameTime >= _nextRandomChange) {
        _nextRandomChange = _view->gameTime + 0.5 + 1.5 * NextRandom();
        if (NextRandom() < 0.25f) {
            _randomStick = {0, 0};
        } else {
            float angle = NextRandom() * 2 * Math::PI;
            float length = 0.5f + 0.5f * NextRandom();
            _randomStick = {std::cos(angle) * length, std::sin(angle) * length};
        }
    }
    Vector2 stick{Quantize(_randomStick.x), Quantize(_randomStick.y)};
    if (stick.x == 0 && stick.y == 0) {
        Steer(Move{}, out);
        return;
    }
    if (!_stickHeld || stick.x != _stick.x || stick.y != _stick.y) {
        out.push_back({AutoplayInput::Kind::Stick, stick, {}});
        _stick = stick;
        _stickHeld = true;
    }
}

const SeenRoad* Autoplayer::RoadById(int id) const {
    for (const SeenRoad& road : _view->roads) {
        if (road.id == id)
            return &road;
    }
    return nullptr;
}

int Autoplayer::ClimbersNear(const SeenRoad& road, float lateral) const {
    int count = 0;
    for (const SeenBot& bot : _view->bots) {
        if (!bot.onWall)
            continue;
        // On this wall (its face lies in the road's plane) and within the lane of the aim line.
        Vector3 d = bot.position - road.position;
        if (std::fabs(Math::Dot(d, road.outward)) > 1.5f)
            continue;
        if (std::fabs(Math::Dot(d, road.lateral) - lateral) <= LANE_HALF_WIDTH)
            ++count;
    }
    return count;
}

const SeenRoad* Autoplayer::AimedRoad() const {
    // The aim line runs straight at one wall; of the roads on that wall, the busiest one.
    const SeenRoad* best = nullptr;
    int bestClimbers = 0;
    for (const SeenRoad& road : _view->roads) {
        if (Math::Dot(road.outward, _view->aim) < 0.9f)
            continue;
        int climbers = ClimbersNear(road, 0);
        if (!best || climbers > bestClimbers) {
            best = &road;
            bestClimbers = climbers;
        }
    }
    return best;
}

bool Autoplayer::DefendFromBots(Move& move) {
    const SeenBot* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::max();
    int close = 0;
    for (const SeenBot& bot : _view->bots) {
        if (!bot.onPlatform)
            continue;
        float d = FlatDistance(bot.position, _view->playerPosition);
        close += d <= FIGHT_RANGE + 1;
        if (d < nearestDistance) {
            nearest = &bot;
            nearestDistance = d;
        }
    }
    if (!nearest || nearestDistance > FIGHT_RANGE)
        return false;
    // The melee strikes by itself, but never while an item is held: let the item go (a kick).
    if (_view->holding) {
        move = Move{};
        return true;
    }
    // One bot is a fair fight; two or more, or too few hit points left, and the character runs
    // (it is faster than any bot) to where the bots are farthest.
    bool outnumbered = close >= 1 || _view->hp <= _view->maxHp * 0.34f;
    if (outnumbered || _view->gameTime < _hurtUntil) {
        move.hold = true;
        move.direction = Escape();
        if (Math::IsZero(move.direction))
            move.direction = FlatDirection(nearest->position, _view->playerPosition);
        return true;
    }
    if (nearestDistance > STRIKE_RANGE) {
        move.hold = true;
        move.direction = _floor.WayTo(_view->playerPosition, nearest->position);
        return true;
    }
    move = Move{};
    return true;
}

Vector3 Autoplayer::Escape() const {
    Vector3 best{0, 0, 0};
    float bestScore = -std::numeric_limits<float>::max();
    for (int k = 0; k < 16; ++k) {
        float angle = 2 * Math::PI * k / 16;
        Vector3 d{std::cos(angle), 0, std::sin(angle)};
        // The way out must stay on the floor all along.
        bool open = true;
        for (float r = 0.75f; r <= 3.0f && open; r += 0.75f)
            open = _floor.IsOpen(_view->playerPosition + d * r);
        if (!open)
            continue;
        Vector3 to = _view->playerPosition + d * 3.0f;
        float nearestBot = std::numeric_limits<float>::max();
        for (const SeenBot& bot : _view->bots) {
            if (bot.onPlatform)
                nearestBot = std::min(nearestBot, FlatDistance(bot.position, to));
        }
        // Batteries on the way are worth a little detour.
        float battery = 0;
        for (const SeenBattery& b : _view->batteries)
            battery = std::max(battery, 1.5f - FlatDistance(b.position, to) * 0.5f);
        float score = nearestBot + battery;
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

Autoplayer::Move Autoplayer::CarryToClimbers() {
    Move move;
    move.hold = true;
    const SeenItem* held = nullptr;
    for (const SeenItem& item : _view->items) {
        if (item.held)
            held = &item;
    }
    Vector3 from = held ? held->position : _view->playerPosition;
    if (_view->tutorial && _view->tutorialStep >= 2)
        return CarryToPushZone();
    const SeenRoad* road = Math::IsZero(_view->aim) ? nullptr : AimedRoad();
    bool climbers = false;
    for (const SeenBot& bot : _view->bots)
        climbers = climbers || bot.onWall;
    if (!road || !climbers) {
        // Wait with the item, the stick deflected a little (letting go would kick it), drifting
        // to and fro toward the middle so the aim line shows where it would go.
        if (_view->gameTime >= _wiggleFlip) {
            _wiggleFlip = _view->gameTime + 0.4;
            _wiggleSign = -_wiggleSign;
        }
        Vector3 toCenter = FlatDirection(_view->playerPosition, _view->levelCenter);
        if (Math::IsZero(toCenter))
            toCenter = {1, 0, 0};
        move.direction = toCenter * _wiggleSign;
        move.strength = 0.2f;
        return move;
    }
    float offset = Math::Dot(from - road->position, road->lateral);
    bool slides = _floor.SlidesToEdge(from, _view->aim);
    // Lined up closely enough with climbers (the item is a metre wide): let go, the kick sends the
    // item over the edge and down the lane.
    if (slides && std::fabs(offset) <= ALIGNED_ENOUGH && ClimbersNear(*road, offset) > 0)
        return Move{};
    if (!slides) {
        // Something stands between the item and the edge: carry it to the lane's end by the edge.
        Vector3 stage = road->position - road->outward * 1.2f;
        stage.y = _view->playerPosition.y;
        for (int k = 0; k < 8 && !_floor.IsOpen(stage); ++k)
            stage -= road->outward * 0.5f;
        move.direction = _floor.WayTo(_view->playerPosition, stage);
        move.strength = std::clamp(FlatDistance(_view->playerPosition, stage), 0.35f, 1.0f);
        if (!Math::IsZero(move.direction))
            return move;
    }
    if (std::fabs(offset) > ALIGNED) {
        Vector3 side = road->lateral * (offset > 0 ? -1.0f : 1.0f);
        move.direction = side;
        move.strength = std::clamp(std::fabs(offset) * 1.5f, 0.35f, 1.0f);
        // The character's own way sideways is blocked (a pillar beside it): first step on toward
        // the edge, while the item still has floor ahead.
        if (!_floor.IsOpen(_view->playerPosition + side * 0.6f) && _floor.IsOpen(from + _view->aim * 1.0f))
            move.direction = _view->aim;
        return move;
    }
    if (_view->gameTime >= _wiggleFlip) {
        _wiggleFlip = _view->gameTime + 0.3;
        _wiggleSign = -_wiggleSign;
    }
    move.direction = road->lateral * _wiggleSign;
    move.strength = 0.15f;
    return move;
}

Autoplayer::Move Autoplayer::CarryToPushZone() {
    // The tutorial kicks only from its push zone, once its bot climbs: go there and wait for it.
    Move move;
    move.hold = true;
    if (_view->inPushZone) {
        bool climbers = false;
        for (const SeenBot& bot : _view->bots)
            climbers = climbers || bot.onWall;
        if (_view->pushAllowed && climbers)
            return Move{};
        if (_view->gameTime >= _wiggleFlip) {
            _wiggleFlip = _view->gameTime + 0.3;
            _wiggleSign = -_wiggleSign;
        }
        Vector3 toZone = FlatDirection(_view->playerPosition, _view->pushZone);
        move.direction = Math::IsZero(toZone) ? Vector3{_wiggleSign, 0, 0} : toZone;
        move.strength = 0.15f;
        return move;
    }
    float distance = FlatDistance(_view->playerPosition, _view->pushZone);
    move.direction = FlatDirection(_view->playerPosition, _view->pushZone);
    move.strength = std::clamp(distance, 0.35f, 1.0f);
    return move;
}

Autoplayer::Move Autoplayer::ThinkGreedy() {
    if (_view->hp < _lastHp)
        _hurtUntil = _view->gameTime + 0.6;
    _lastHp = _view->hp;

    if (_view->running)
        _floor.Survey(_view->levelCenter);
    Move move;
    if (DefendFromBots(move))
        return move;
    if (_view->holding)
        return CarryToClimbers();

    bool climbers = false;
    for (const SeenBot& bot : _view->bots)
        climbers = climbers || bot.onWall;

    const SeenItem* item = nullptr;
    float itemDistance = std::numeric_limits<float>::max();
    for (const SeenItem& seen : _view->items) {
        if (!seen.landed || seen.kicked || seen.falling || !seen.movable || seen.held ||
            !_floor.Reaches(_view->playerPosition, seen.position))
            continue;
        float d = FlatDistance(seen.position, _view->playerPosition);
        if (d < itemDistance) {
            item = &seen;
            itemDistance = d;
        }
    }
    const SeenBattery* battery = nullptr;
    float batteryDistance = std::numeric_limits<float>::max();
    for (const SeenBattery& seen : _view->batteries) {
        if (!_floor.Reaches(_view->playerPosition, seen.position))
            continue;
        float d = FlatDistance(seen.position, _view->playerPosition);
        if (d < batteryDistance) {
            battery = &seen;
            batteryDistance = d;
        }
    }
    // The bear wins the level: batteries come first unless bots climb and an item is at hand.
    // What is carried goes to the bear when it completes the charge, when a few are stacked, or
    // when nothing else is to do.
    bool canCharge = _view->hasBear && !_view->bearActive && _view->batteriesCarried > 0;
    bool completes = canCharge && _view->batteryShare > 0 &&
                     _view->charge + _view->batteriesCarried * _view->batteryShare >= _view->fullCharge;
    enum class Goal { None, Bear, Battery, Item } goal = Goal::None;
    if (completes)
        goal = Goal::Bear;
    else if (battery && batteryDistance <= 5)
        goal = Goal::Battery;
    else if (canCharge && _view->batteriesCarried >= 3)
        goal = Goal::Bear;
    else if (item && climbers)
        goal = Goal::Item;
    else if (battery)
        goal = Goal::Battery;
    else if (canCharge)
        goal = Goal::Bear;
    else if (item)
        goal = Goal::Item;
    Vector3 target;
    switch (goal) {
        case Goal::None:
            return Move{};
        case Goal::Bear:
            if (FlatDistance(_view->playerPosition, _view->bearPosition) <= BEAR_RANGE)
                return Move{};
            target = _view->bearPosition;
            break;
        case Goal::Battery:
            target = battery->position;
            break;
        case Goal::Item:
            target = item->position;
            break;
    }
    move.hold = true;
    move.direction = _floor.WayTo(_view->playerPosition, target);
    if (Math::IsZero(move.direction))
        move.direction = {0, 0, 1};
    return move;
}

void Autoplayer::Steer(const Move& wanted, std::vector<AutoplayInput>& out) {
    Move move = wanted;
    if (move.hold && _view->hasPlayer) {
        // Something in the way (an obstacle, a fence corner): step aside for a moment.
        if (_view->gameTime >= _stuckCheck) {
            bool stuck = move.strength >= 0.9f && FlatDistance(_view->playerPosition, _lastPosition) < 0.1f;
            _lastPosition = _view->playerPosition;
            _stuckCheck = _view->gameTime + 0.75;
            if (stuck && !_view->holding) {
                _sidestepUntil = _view->gameTime + 0.5;
                float side = NextRandom() < 0.5f ? -1.0f : 1.0f;
                _sidestep = Vector3{-move.direction.z, 0, move.direction.x} * side;
            }
        }
        if (_view->gameTime < _sidestepUntil)
            move.direction = _sidestep;
    }
    if (!move.hold || Math::IsZero(move.direction)) {
        if (_stickHeld) {
            out.push_back({AutoplayInput::Kind::Release, {0, 0}, {}});
            _stickHeld = false;
            _stick = {0, 0};
        }
        return;
    }
    // The stick's axes turn with the camera's heading: undo that turn for a world direction.
    Vector3 local = Math::AngleAxis(-_view->cameraYaw, Math::UP) * move.direction;
    float strength = std::clamp(move.strength, 0.0f, 1.0f);
    Vector2 stick{Quantize(local.x * strength), Quantize(local.z * strength)};
    if (stick.x == 0 && stick.y == 0) {
        // Too small to survive the rounding: the smallest step along the larger axis.
        if (std::fabs(local.x) > std::fabs(local.z))
            stick.x = local.x > 0 ? QUANTUM : -QUANTUM;
        else
            stick.y = local.z > 0 ? QUANTUM : -QUANTUM;
    }
    stick.x = std::clamp(stick.x, -1.0f, 1.0f);
    stick.y = std::clamp(stick.y, -1.0f, 1.0f);
    if (!_stickHeld || stick.x != _stick.x || stick.y != _stick.y) {
        out.push_back({AutoplayInput::Kind::Stick, stick, {}});
        _stick = stick;
        _stickHeld = true;
    }
}
