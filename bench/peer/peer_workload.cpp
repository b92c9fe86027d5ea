// A generic busy-level physics workload, built through the engine's public API the way a game would
// build it: a floor on four walls, trigger strips along the wall tops and a reset zone far below,
// 60 capsule bots climbing the outer wall faces (put back at the bottom when over the top), 30 heavy
// boxes on the floor that each cast three rays and a box overlap every physics step, and 10 small
// boxes dropped again every 3 s. Runs 100 warm-up and 3000 measured physics steps at 50 Hz and
// prints the time per physics frame (split into the script with its queries, and the step), then
// the counts of hits and contact events, so that another engine's run of the same workload can be
// compared line by line (the same scene on Godot 3 lives in the shared peer folder).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/engine.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace {

constexpr int WARMUP = 100;
constexpr int MEASURE = 3000;
constexpr int BOTS = 60;  // 15 per wall
constexpr int ITEMS = 30;
constexpr int BATTERIES = 10;
constexpr int BATTERY_PERIOD = 150;  // frames: 3 s at 50 Hz
constexpr int OVERLAP_LIMIT = 8;
constexpr float BOT_RESET_Y = -15.0f;
constexpr float BOT_OFFSET = 0.29f;  // a bot's axis from the outer wall face: 1 cm into it
constexpr float STEP = 0.02f;

using Clock = std::chrono::steady_clock;

double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Stats {
    long botContacts = 0, itemContacts = 0, trigEnter = 0, trigExit = 0, resetEnter = 0, resetExit = 0;
    long botResets = 0, batteryDrops = 0, rayHits = 0, shapeHits = 0;
};
Stats g_stats;

class ContactCount : public Component {
    LK_COMPONENT(ContactCount)
public:
    void OnCollisionEnter(const Collision&) override { ++*counter; }
    long* counter = nullptr;
};
LK_REGISTER_COMPONENT(ContactCount, "PeerContactCount")
void ContactCount::Reflect(Reflector<ContactCount>&) {}

class ZoneCount : public Component {
    LK_COMPONENT(ZoneCount)
public:
    void OnTriggerEnter(Collider&) override { ++*enters; }
    void OnTriggerExit(Collider&) override { ++*exits; }
    long* enters = nullptr;
    long* exits = nullptr;
};
LK_REGISTER_COMPONENT(ZoneCount, "PeerZoneCount")
void ZoneCount::Reflect(Reflector<ZoneCount>&) {}

// The per-step script: bots, the items' probes, battery drops; and the clock around it.
class Driver : public Component {
    LK_COMPONENT(Driver)
public:
    struct Bot {
        Transform* transform;
        Rigidbody* body;
        Vector3 low;
    };
    struct Item {
        Transform* transform;
        Collider* collider;
    };
    struct Battery {
        Transform* transform;
        Rigidbody* body;
        Vector3 position;
        Quaternion rotation;
    };

    void FixedUpdate() override {
        Clock::time_point t0 = Clock::now();
        for (size_t i = 0; i < bots.size(); ++i) {
            Bot& bot = bots[i];
            if (bot.transform->Position().y > 0) {
                bot.transform->SetPositionAndRotation(bot.low, Math::IDENTITY);
                ++g_stats.botResets;
            }
            bot.body->SetVelocity(Math::UP);
        }
        Clock::time_point q0 = Clock::now();
        RaycastHit hit;
        for (const Item& item : items) {
            Vector3 p = item.transform->Position();
            g_stats.rayHits += Physics::Raycast(p, {0, -1, 0}, hit, 2);
            g_stats.rayHits += Physics::Raycast(p, {0, -1, 0}, hit, 15);
            g_stats.rayHits += Physics::Raycast(p, {1, 0, 0}, hit, 100);
            Physics::OverlapBox(p, {0.5f, 0.5f, 0.5f}, _found);
            long others = 0;
            for (Collider* c : _found)
                others += c != item.collider;
            g_stats.shapeHits += std::min<long>(others, OVERLAP_LIMIT);
        }
        Clock::time_point q1 = Clock::now();
        int f = frame % BATTERY_PERIOD;
        for (int k = 0; k < BATTERIES; ++k) {
            if (f != (k * 15) % BATTERY_PERIOD)
                continue;
            Battery& battery = batteries[static_cast<size_t>(k)];
            battery.transform->SetPositionAndRotation(battery.position, battery.rotation);
            battery.body->SetVelocity(Math::ZERO);
            battery.body->SetAngularVelocity(Math::ZERO);
            battery.body->WakeUp();
            ++g_stats.batteryDrops;
        }
        ++frame;
        Clock::time_point t1 = Clock::now();
        if (measuring) {
            scriptUs += Us(t0, t1);
            queryUs += Us(q0, q1);
        }
        _scriptEnd = t1;
    }

    // Update follows the physics step (and its contact hooks) of this frame.
    void Update() override {
        if (measuring)
            stepUs += Us(_scriptEnd, Clock::now());
    }

    std::vector<Bot> bots;
    std::vector<Item> items;
    std::vector<Battery> batteries;
    int frame = 0;
    bool measuring = false;
    double scriptUs = 0, queryUs = 0, stepUs = 0;

private:
    std::vector<Collider*> _found;
    Clock::time_point _scriptEnd;
};
LK_REGISTER_COMPONENT(Driver, "PeerDriver")
void Driver::Reflect(Reflector<Driver>&) {}

GameObject* StaticBox(const Vector3& size, const Vector3& position) {
    GameObject* object = GameObject::Create("Static");
    object->GetTransform().SetPosition(position);
    object->AddComponent<BoxCollider>()->SetSize(size);
    return object;
}

void Zone(const Vector3& size, const Vector3& position, long* enters, long* exits) {
    GameObject* object = StaticBox(size, position);
    object->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* count = object->AddComponent<ZoneCount>();
    count->enters = enters;
    count->exits = exits;
}

Driver& BuildScene() {
    StaticBox({24, 1, 24}, {0, -0.5f, 0});
    StaticBox({24, 20, 1}, {0, -11, -11.5f});
    StaticBox({24, 20, 1}, {0, -11, 11.5f});
    StaticBox({1, 20, 24}, {-11.5f, -11, 0});
    StaticBox({1, 20, 24}, {11.5f, -11, 0});
    Zone({200, 2, 200}, {0, -40, 0}, &g_stats.resetEnter, &g_stats.resetExit);
    Zone({24, 1, 1}, {0, -1, -12}, &g_stats.trigEnter, &g_stats.trigExit);
    Zone({24, 1, 1}, {0, -1, 12}, &g_stats.trigEnter, &g_stats.trigExit);
    Zone({1, 1, 24}, {-12, -1, 0}, &g_stats.trigEnter, &g_stats.trigExit);
    Zone({1, 1, 24}, {12, -1, 0}, &g_stats.trigEnter, &g_stats.trigExit);

    auto* driver = GameObject::Create("Driver")->AddComponent<Driver>();
    float wall = 12.0f + BOT_OFFSET;
    for (int side = 0; side < 4; ++side) {
        for (int i = 0; i < BOTS / 4; ++i) {
            float s = -10.5f + 1.5f * static_cast<float>(i);
            float y = BOT_RESET_Y +
                      std::fmod(static_cast<float>(i) * 4.3f + static_cast<float>(side) * 1.7f, 15.0f);
            Vector3 p = side == 0   ? Vector3(s, y, -wall)
                        : side == 1 ? Vector3(s, y, wall)
                        : side == 2 ? Vector3(-wall, y, s)
                                    : Vector3(wall, y, s);
            GameObject* bot = GameObject::Create("Bot");
            bot->GetTransform().SetPosition(p);
            auto* capsule = bot->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.3f);
            capsule->SetHeight(1.6f);
            auto* body = bot->AddComponent<Rigidbody>();
            body->SetUseGravity(false);
            bot->AddComponent<ContactCount>()->counter = &g_stats.botContacts;
            driver->bots.push_back({&bot->GetTransform(), body, {p.x, BOT_RESET_Y, p.z}});
        }
    }
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 5; ++j) {
            GameObject* item = GameObject::Create("Item");
            item->GetTransform().SetPosition(
                {-7.5f + 3.0f * static_cast<float>(i), 0.5f, -6.0f + 3.0f * static_cast<float>(j)});
            auto* box = item->AddComponent<BoxCollider>();
            auto* body = item->AddComponent<Rigidbody>();
            body->SetMass(100);
            body->SetConstraints(RigidbodyConstraints::FreezeRotation);
            item->AddComponent<ContactCount>()->counter = &g_stats.itemContacts;
            driver->items.push_back({&item->GetTransform(), box});
        }
    }
    const float gx[5] = {-6, -3, 0, 3, 6};
    const float gz[2] = {-4.5f, 1.5f};
    for (int k = 0; k < BATTERIES; ++k) {
        Vector3 position(gx[k % 5], 8, gz[k / 5]);
        Quaternion rotation =
            glm::angleAxis(0.4f + 0.3f * static_cast<float>(k), Math::Normalized({1, 0, 0.3f}));
        GameObject* battery = GameObject::Create("Battery");
        battery->GetTransform().SetPositionAndRotation(position, rotation);
        battery->AddComponent<BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
        auto* body = battery->AddComponent<Rigidbody>();
        driver->batteries.push_back({&battery->GetTransform(), body, position, rotation});
    }
    return *driver;
}

}  // namespace

int main() {
    EngineConfig config;
    config.assetsDir = LK_ASSETS_DIR;
    config.fixedDeltaTime = STEP;
    config.virtualFrameTime = STEP;  // one physics step per frame
    Engine::Init(config);
    Physics::SetGravity({0, -9.8f, 0});
    Driver& driver = BuildScene();

    Clock::time_point begin{};
    for (int frame = 0; frame < WARMUP + MEASURE; ++frame) {
        if (frame == WARMUP) {
            begin = Clock::now();
            driver.measuring = true;
        }
        Engine::RunFrame();
    }
    Clock::time_point end = Clock::now();
    double n = MEASURE;
    double total = Us(begin, end) / 1000.0 / n;
    double script = driver.scriptUs / 1000.0 / n, step = driver.stepUs / 1000.0 / n;
    std::printf(
        "RESULT frames=%d ms_per_frame=%.4f script_ms=%.4f query_ms=%.4f step_ms=%.4f other_ms=%.4f\n",
        MEASURE, total, script, driver.queryUs / 1000.0 / n, step, total - script - step);
    std::printf(
        "STATS bot_contacts=%ld item_contacts=%ld trig_enter=%ld trig_exit=%ld reset_enter=%ld "
        "reset_exit=%ld "
        "bot_resets=%ld battery_drops=%ld ray_hits=%ld shape_hits=%ld\n",
        g_stats.botContacts, g_stats.itemContacts, g_stats.trigEnter, g_stats.trigExit, g_stats.resetEnter,
        g_stats.resetExit, g_stats.botResets, g_stats.batteryDrops, g_stats.rayHits, g_stats.shapeHits);
    Engine::Shutdown();
    return 0;
}
