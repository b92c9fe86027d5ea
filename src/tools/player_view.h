#pragma once
/// What a player sees of the running level, gathered from the scene once per frame: the character
/// and its hit points, the items and how they lie, the bots and where they climb, the roads, the
/// batteries, the bear and its charge, and which screen is up. The autoplayer decides from it and
/// the run observer counts from it; neither ever calls into the game or changes its state.

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

struct SeenItem {
    const void* key = nullptr;  // the same item from frame to frame
    Vector3 position{0, 0, 0};
    bool landed = false;   // has touched the platform since it was placed
    bool held = false;     // on the character
    bool kicked = false;   // sliding or falling after a kick
    bool falling = false;  // off the platform
    bool movable = false;
    int hitsLeft = 0;
};

struct SeenBot {
    const void* key = nullptr;
    Vector3 position{0, 0, 0};
    bool alive = false;
    bool onWall = false;      // climbing its road's wall
    bool onPlatform = false;  // over the top, chasing the character
    int roadId = 0;
};

struct SeenRoad {
    int id = 0;
    Vector3 position{0, 0, 0};  // on the wall's face
    Vector3 outward{0, 0, 0};   // horizontal, from the wall out to where the bots come from
    Vector3 lateral{0, 0, 0};   // horizontal, along the wall
};

struct SeenBattery {
    const void* key = nullptr;
    Vector3 position{0, 0, 0};
};

struct PlayerView {
    double gameTime = 0;

    bool startScreen = false;  // the start screen waits for a tap
    bool running = false;      // the level run is on
    bool won = false;
    bool lost = false;

    bool hasPlayer = false;
    Vector3 playerPosition{0, 0, 0};
    float hp = 0;
    float maxHp = 0;
    bool holding = false;
    Vector3 aim{0, 0, 0};  // the held item's aim line, zero while none is drawn
    int batteriesCarried = 0;
    int batteryShare = 0;  // the charge one carried battery gives the bear

    bool hasBear = false;
    Vector3 bearPosition{0, 0, 0};
    bool bearActive = false;  // charged (or woken): the spawners have stopped
    int charge = 0;
    int fullCharge = 100;

    bool tutorial = false;  // the first level's tutorial is on and not yet done
    int tutorialStep = 0;   // 1 grab, 2 carry to the zone, 3 release there, 4 bring a battery
    Vector3 pushZone{0, 0, 0};
    bool inPushZone = false;
    bool pushAllowed = false;  // the tutorial's bot is on its wall: a release in the zone kicks

    int wavesStarted = 0;
    int levelId = 0;  // moves on to the next level as soon as a run is won

    float cameraYaw = 0;  // degrees; the stick turns by it
    Vector3 levelCenter{0, 0, 0};

    std::vector<SeenItem> items;
    std::vector<SeenBot> bots;
    std::vector<SeenRoad> roads;
    std::vector<SeenBattery> batteries;  // lying on the platform, free to collect
    std::vector<std::string> buttons;    // names of the buttons shown on the end screens

    bool HasButton(std::string_view name) const;
    /// Waves the wave table gives a level.
    static int WavesOf(int level);

    /// Looks at the scene as it stands now.
    void Capture(double time);
};
