// The physics step of a crowded platform, where most pairs are triggers: 40 bots, each a kinematic
// body with box bones that are triggers and a sphere attack volume, wait around a character (a dynamic
// capsule with a sphere trigger that hears every stay) and among 30 crates resting on the floor. Every object
// carries a few components without contact hooks, as the game's do, and the crates and the character hear
// trigger enters. What it measures: the trigger pairs answered by the engine's own shape tests, the contact
// bookkeeping and the hook dispatch, beside Bullet's contacts of the crates on the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "heap_counter.h"
#include "platform/physics.h"

namespace {

constexpr int BOTS = 40;
constexpr int CRATES = 30;
constexpr int FILLERS = 5;  // components without contact hooks on each object
constexpr float STEP = 0.02f;
constexpr int LAYER_STATIC = 7, LAYER_PLAYER = 6, LAYER_ITEM = 10, LAYER_BOT = 13, LAYER_BOT_ATTACK = 16;

class Filler : public Component {
    LK_COMPONENT(Filler)
public:
    int value = 0;
};
LK_REGISTER_COMPONENT(Filler, "BenchFiller")
void Filler::Reflect(Reflector<Filler>&) {}

class EnterCounter : public Component {
    LK_COMPONENT(EnterCounter)
public:
    void OnTriggerEnter(Collider&) override { ++events; }
    long events = 0;
};
LK_REGISTER_COMPONENT(EnterCounter, "BenchEnterCounter")
void EnterCounter::Reflect(Reflector<EnterCounter>&) {}

class StayCounter : public Component {
    LK_COMPONENT(StayCounter)
public:
    void OnTriggerEnter(Collider&) override { ++events; }
    void OnTriggerStay(Collider&) override { ++events; }
    void OnTriggerExit(Collider&) override { ++events; }
    long events = 0;
};
LK_REGISTER_COMPONENT(StayCounter, "BenchStayCounter")
void StayCounter::Reflect(Reflector<StayCounter>&) {}

GameObject* NewObject(const char* name, int layer, Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent);
    object->SetLayer(layer);
    for (int i = 0; i < FILLERS; ++i)
        object->AddComponent<Filler>();
    return object;
}

void SetBox(GameObject* object, const Vector3& size, bool trigger) {
    auto* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
}

struct Scene {
    std::vector<EnterCounter*> enterCounters;
    StayCounter* character = nullptr;
    std::vector<Transform*> bots;
};

Scene Build() {
    Scene scene;
    GameObject* floor = NewObject("Floor", LAYER_STATIC);
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    SetBox(floor, {40, 1, 40}, false);
    for (int i = 0; i < 8; ++i) {  // low walls and kerbs the bots and crates brush against
        GameObject* wall = NewObject("Wall", LAYER_STATIC);
        float angle = static_cast<float>(i) * 0.785f;
        wall->GetTransform().SetPosition({9 * std::cos(angle), 0.5f, 9 * std::sin(angle)});
        SetBox(wall, {2, 1, 2}, false);
    }

    GameObject* player = NewObject("Player", LAYER_PLAYER);
    player->GetTransform().SetPosition({0, 1, 0});
    auto* capsule = player->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.4f);
    capsule->SetHeight(1.8f);
    auto* body = player->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* reach = NewObject("Reach", LAYER_PLAYER, &player->GetTransform());
    auto* sphere = reach->AddComponent<SphereCollider>();
    sphere->SetRadius(2.5f);
    sphere->SetIsTrigger(true);
    scene.character = reach->AddComponent<StayCounter>();

    for (int i = 0; i < CRATES; ++i) {
        GameObject* crate = NewObject("Crate", LAYER_ITEM);
        float angle = static_cast<float>(i) * 0.21f;
        float radius = 2.0f + static_cast<float>(i % 6);
        crate->GetTransform().SetPosition({radius * std::cos(angle), 0.5f, radius * std::sin(angle)});
        SetBox(crate, {0.9f, 0.9f, 0.9f}, false);
        auto* rb = crate->AddComponent<Rigidbody>();
        rb->SetMass(50);
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        scene.enterCounters.push_back(crate->AddComponent<EnterCounter>());
    }

    for (int i = 0; i < BOTS; ++i) {
        GameObject* bot = NewObject("Bot", LAYER_BOT);
        Vector3 centre(static_cast<float>(i % 8) * 2 - 7, 0, static_cast<float>(i / 8) * 2 - 4);
        bot->GetTransform().SetPosition(centre);
        bot->AddComponent<Rigidbody>()->SetIsKinematic(true);
        scene.bots.push_back(&bot->GetTransform());
        // Bones: trigger boxes riding on the bot's kinematic body.
        const Vector3 bones[3][2] = {{{0, 1.2f, 0}, {0.5f, 0.7f, 0.3f}},
                                     {{0, 0.5f, 0}, {0.4f, 0.6f, 0.3f}},
                                     {{0, 1.8f, 0}, {0.3f, 0.3f, 0.3f}}};
        for (const auto& bone : bones) {
            GameObject* part = NewObject("Bone", LAYER_BOT, &bot->GetTransform());
            part->GetTransform().SetLocalPosition(bone[0]);
            SetBox(part, bone[1], true);
        }
        GameObject* attack = NewObject("Attack", LAYER_BOT_ATTACK, &bot->GetTransform());
        attack->GetTransform().SetLocalPosition({0, 1, 0.6f});
        auto* volume = attack->AddComponent<SphereCollider>();
        volume->SetRadius(0.5f);
        volume->SetIsTrigger(true);
        scene.enterCounters.push_back(attack->AddComponent<EnterCounter>());
    }
    return scene;
}

void PhysicsStepOfACrowdOfTriggers(benchmark::State& state) {
    EngineConfig config;
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    Engine::Init(config);
    Scene scene = Build();
    auto* world = physics_detail::PhysicsWorld::Current();
    for (int step = 0; step < 200; ++step)  // settle the crates and warm every pool and vector
        world->Step(STEP);
    long before = scene.character->events;
    HeapCounter::Reset();
    int measured = 0;
    // Arg 0: the bots stand still, so nothing is pushed to Bullet: the step is about their pairs.
    // Arg 1: every bot sways a few centimetres a step, as an animation carries a bot's bones: its
    // body (all of whose colliders are triggers) and its trigger volumes move each step.
    bool sway = state.range(0) != 0;
    std::vector<Vector3> homes;
    for (Transform* bot : scene.bots)
        homes.push_back(bot->Position());
    for (auto _ : state) {
        if (sway) {
            float t = static_cast<float>(measured) * STEP;
            for (size_t i = 0; i < scene.bots.size(); ++i) {
                float phase = t * 3 + static_cast<float>(i);
                scene.bots[i]->SetPositionAndRotation(
                    homes[i] + Vector3(0.1f * std::sin(phase), 0, 0.1f * std::cos(phase)),
                    Math::AngleAxis(12 * std::sin(phase), {0, 1, 0}));
            }
        }
        world->Step(STEP);
        ++measured;
    }
    state.counters["allocs_per_step"] = static_cast<double>(HeapCounter::Count()) / std::max(measured, 1);
    state.counters["character_hooks_per_step"] =
        static_cast<double>(scene.character->events - before) / std::max(measured, 1);
    long enters = 0;
    for (EnterCounter* counter : scene.enterCounters)
        enters += counter->events;
    state.counters["enters"] = static_cast<double>(enters);
    Engine::Shutdown();
}
BENCHMARK(PhysicsStepOfACrowdOfTriggers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
