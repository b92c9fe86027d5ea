#include "tools/run_observer.h"

#include <fstream>
#include <nlohmann/json.hpp>

void RunObserver::Observe(const PlayerView& view) {
    const double gameTime = view.gameTime;
    ++_looks;
    RunSummary& s = _summary;
    s.gameSeconds = gameTime;
    if (s.startTime < 0 && view.running) {
        s.startTime = gameTime;
        s.level = view.levelId;  // a win moves the level on; the run's level is the one it started on
        s.wavesInLevel = PlayerView::WavesOf(s.level);
    }
    if (s.startTime < 0)
        return;
    bool ended = s.result != "unfinished";

    if (!ended) {
        s.wavesReached = std::max(s.wavesReached, view.wavesStarted);
        if (view.hasPlayer) {
            s.hpLeft = view.hp;
            s.hpMax = view.maxHp;
        }
        if (view.hasBear && view.charge > _lastCharge)
            ++s.batteriesDelivered;
        _lastCharge = view.charge;

        for (const SeenBot& bot : view.bots) {
            BotMemo& memo = _bots[bot.key];
            if (memo.alive && !bot.alive) {
                // Once the bear is charged every death is its doing (its blows and its splash);
                // before that a bot dies on the wall only to an item, on the platform only to melee.
                if (view.bearActive)
                    ++s.killsByBear;
                else if (memo.onWall)
                    ++s.killsByItem;
                else
                    ++s.killsByMelee;
            }
            memo.alive = bot.alive;
            memo.onWall = bot.onWall;
            memo.seenAt = _looks;
        }
        // A pooled bot that left play while alive (taken back by the pool) is forgotten.
        for (auto& [key, memo] : _bots) {
            if (memo.seenAt != _looks)
                memo = BotMemo{};
        }
        for (const SeenItem& item : view.items) {
            bool& was = _kicked[item.key];
            if (item.kicked && !was)
                ++s.itemsKicked;
            was = item.kicked;
        }
    }

    if (!ended && (view.won || view.lost)) {
        s.endTime = gameTime;
        if (view.lost) {
            s.result = "lose";
            s.cause = "death";
        } else {
            s.result = "win";
            s.cause = view.bearActive ? "bear" : "last_wave";
        }
    }
}

double RunObserver::SecondsSinceEnd(double gameTime) const {
    return _summary.endTime < 0 ? -1 : gameTime - _summary.endTime;
}

bool RunObserver::Write(const std::filesystem::path& file, std::string& error) const {
    const RunSummary& s = _summary;
    nlohmann::ordered_json j;
    j["level"] = s.level;
    j["result"] = s.result;
    j["cause"] = s.cause;
    j["time"] = s.Duration();
    j["waves_reached"] = s.wavesReached;
    j["waves_in_level"] = s.wavesInLevel;
    j["hp_left"] = s.hpLeft;
    j["hp_max"] = s.hpMax;
    j["batteries_delivered"] = s.batteriesDelivered;
    j["kills_by_item"] = s.killsByItem;
    j["kills_by_melee"] = s.killsByMelee;
    j["kills_by_bear"] = s.killsByBear;
    j["items_kicked"] = s.itemsKicked;
    j["game_seconds"] = s.gameSeconds;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << j.dump(1) << "\n";
    out.close();
    if (!out) {
        error = "cannot write the run summary " + file.string();
        return false;
    }
    return true;
}
