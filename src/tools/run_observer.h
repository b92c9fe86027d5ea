#pragma once
/// Watches a level run from outside, frame by frame, and sums up how it went: won or lost and
/// how (the last wave beaten, the bear's splash, the character's death), when, how far the waves
/// got, the hit points left, the batteries delivered, which bots died to a kicked item, to the
/// character's melee or to the bear, and how many items were kicked. It reads the scene as the
/// player sees it (PlayerView) and changes nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "tools/player_view.h"

struct RunSummary {
    int level = 0;
    std::string result = "unfinished";  // "win", "lose" or "unfinished"
    std::string cause;                  // "last_wave", "bear", "death" or "" while unfinished
    double startTime = -1;              // game seconds at the start of the run
    double endTime = -1;                // game seconds at the win or loss
    int wavesReached = 0;
    int wavesInLevel = 0;
    float hpLeft = 0;
    float hpMax = 0;
    int batteriesDelivered = 0;
    int killsByItem = 0;
    int killsByMelee = 0;
    int killsByBear = 0;
    int itemsKicked = 0;
    double gameSeconds = 0;  // the whole process, to the last frame

    double Duration() const { return endTime >= 0 && startTime >= 0 ? endTime - startTime : -1; }
};

class RunObserver {
public:
    /// Call after every frame with a look at the scene taken after it (PlayerView::Capture; the
    /// autoplayer's next Think can use the same look).
    void Observe(const PlayerView& view);
    const RunSummary& Summary() const { return _summary; }
    /// Seconds of game time since the run was won or lost; negative before.
    double SecondsSinceEnd(double gameTime) const;
    /// Writes the summary as JSON; false with `error` set when the file cannot be written.
    bool Write(const std::filesystem::path& file, std::string& error) const;

private:
    struct BotMemo {
        bool alive = false;
        bool onWall = false;
        uint64_t seenAt = 0;  // the look that last saw the bot
    };

    uint64_t _looks = 0;
    RunSummary _summary;
    int _lastCharge = 0;
    std::unordered_map<const void*, BotMemo> _bots;
    std::unordered_map<const void*, bool> _kicked;
};
