// Frame cost of a level-sized scene drawn offscreen: 60 bot figures of ten parts, 30 items, the
// platform and walls, a HUD canvas and a floating bar per bot. Reports the draw calls per frame.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/render/render_module.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace {

// Every call makes a new material, even for the same colour. Sharing is up to the caller: a
// pointer passed to several Part calls is one material, while a call written inside a loop gives
// each object its own.
std::shared_ptr<Material> Colored(float r, float g, float b) {
    auto material = std::make_shared<Material>();
    material->SetColor(Color(r, g, b));
    return material;
}

// Position and scale are local to the parent; with a null parent the object is a root, so they are
// world values.
MeshRenderer* Part(Transform* parent, const char* mesh, const Vector3& position, const Vector3& scale,
                   const std::shared_ptr<Material>& material) {
    GameObject* object = GameObject::Create("Part", parent);
    object->GetTransform().SetLocalPosition(position);
    object->GetTransform().SetLocalScale(scale);
    MeshRenderer* renderer = object->AddComponent<MeshRenderer>();
    renderer->SetMesh(Mesh::Primitive(mesh));
    renderer->SetMaterial(material);
    return renderer;
}

// Part runs 635 times here: 1 platform, 4 walls, 600 bot parts and 30 items. Only the bot roots go
// into the output vector, since turning a root carries its parts and its bar along.
void BuildLevel(std::vector<Transform*>& bots) {
    GameObject* camera = GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->GetTransform().SetPosition({0, 18, -16});
    camera->GetTransform().SetEulerAngles({45, 0, 0});
    camera->AddComponent<Camera>();
    GameObject* sun = GameObject::Create("Sun");
    sun->GetTransform().SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    RenderSettings::SetFog(true);

    Part(nullptr, "Box", {0, -0.5f, 0}, {16, 1, 16}, Colored(0.55f, 0.8f, 0.45f));
    for (int side = 0; side < 4; ++side) {
        Transform* wall = &GameObject::Create("Wall")->GetTransform();
        // The parent stays at the origin and only turns, so the one local offset of 8.5 along z
        // puts a wall on each of the four sides, just outside the platform's half width of 8.
        wall->SetEulerAngles({0, 90.0f * side, 0});
        auto fogged = Colored(0.9f, 0.85f, 0.75f);
        fogged->SetFloat("_HeightFogStart", -9.9f);
        fogged->SetFloat("_HeightFogEnd", -2.93f);
        Part(wall, "Box", {0, -6, 8.5f}, {16, 12, 1}, fogged);
    }
    // Created once outside the loop, so all 60 bots share these three materials.
    auto body = Colored(0.85f, 0.3f, 0.3f), limb = Colored(0.3f, 0.3f, 0.35f),
         head = Colored(0.95f, 0.8f, 0.6f);
    for (int i = 0; i < 60; ++i) {
        Transform* bot = &GameObject::Create("Bot")->GetTransform();
        // Rows of ten: bot 37 has column 7 and row 3, so it stands at x = 7 * 1.5 - 7 = 3.5 and z
        // = 3 * 2 - 6 = 0.
        bot->SetPosition({static_cast<float>(i % 10) * 1.5f - 7, 0, static_cast<float>(i / 10) * 2.0f - 6});
        Part(bot, "Box", {0, 1.2f, 0}, {0.6f, 0.7f, 0.35f}, body);
        Part(bot, "Sphere", {0, 1.85f, 0}, {0.45f, 0.45f, 0.45f}, head);
        // Four capsules per side make eight limbs, ten parts with the body and head.
        for (float x : {-0.4f, 0.4f}) {
            Part(bot, "Capsule", {x, 1.3f, 0}, {0.18f, 0.2f, 0.18f}, limb);
            Part(bot, "Capsule", {x, 0.95f, 0}, {0.16f, 0.18f, 0.16f}, limb);
            Part(bot, "Capsule", {x * 0.4f, 0.65f, 0}, {0.2f, 0.2f, 0.2f}, limb);
            Part(bot, "Capsule", {x * 0.4f, 0.25f, 0}, {0.18f, 0.2f, 0.18f}, limb);
        }
        // The floating hit-point bar.
        GameObject* bar = GameObject::Create("Bar", bot);
        bar->GetTransform().SetLocalPosition({0, 2.4f, 0});
        // Scales the 100 by 15 canvas down to 1 by 0.15 world units.
        bar->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
        bar->AddComponent<Canvas>()->SetRenderMode(CanvasRenderMode::WorldSpace, {100, 15});
        bar->AddComponent<CanvasGroup>();
        GameObject* fill = GameObject::Create("Fill", &bar->GetTransform());
        fill->AddComponent<RectTransform>()->SetSizeDelta({100, 15});
        Image* image = fill->AddComponent<Image>();
        image->SetColor(Color(1, 0.2f, 0.2f));
        image->SetType(ImageType::Filled);
        image->SetFillAmount(0.7f);
        bots.push_back(bot);
    }
    for (int i = 0; i < 30; ++i) {
        const char* mesh = i % 3 == 0 ? "Cylinder" : "Box";
        // Unlike the bot parts, each item gets a material of its own, equal in colour to the
        // others.
        Part(nullptr, mesh,
             {static_cast<float>(i % 6) * 2.5f - 6, 0.5f, static_cast<float>(i / 6) * 2.5f + 2}, {1, 1, 1},
             Colored(0.6f, 0.45f, 0.3f));
    }
    GameObject* hud = GameObject::Create("Hud");
    hud->AddComponent<Canvas>();
    for (int i = 0; i < 4; ++i) {
        GameObject* label = GameObject::Create("Label", &hud->GetTransform());
        auto* rect = label->AddComponent<RectTransform>();
        rect->SetSizeDelta({500, 120});
        rect->SetAnchoredPosition({0, 800.0f - 150.0f * i});
        label->AddComponent<Text>()->SetText("LEVEL 7");
    }
}

void BM_LevelFrame(benchmark::State& state) {
    // The last argument 0 keeps a driver already set in the environment. This has to precede
    // Engine::Init to affect how the engine starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EngineConfig config;
    config.display = Display::Offscreen;
    config.assetsDir = LK_DEFAULT_ASSETS_DIR;
    config.virtualFrameTime = 1.0f / 60.0f;
    Engine::Init(config);
    std::vector<Transform*> bots;
    BuildLevel(bots);
    // One frame before the loop keeps first-frame work out of the timing.
    Engine::RunFrame();
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        // Each iteration turns every bot by 0.016 * 90 = 1.44 degrees, so no measured frame
        // repeats the previous transforms.
        for (size_t i = 0; i < bots.size(); ++i)
            bots[i]->SetEulerAngles({0, t * 90 + static_cast<float>(i), 0});
        Engine::RunFrame();
    }
    // Read before Shutdown, while the engine is still up. The draw calls are those of the last
    // frame, not an average, and both counters are 0 without an active module.
    RenderModule* render = RenderModule::Active();
    state.counters["draw_calls"] = render ? render->LastDrawCalls() : 0;
    state.counters["renderers"] = render ? static_cast<double>(render->Renderers().size()) : 0;
    Engine::Shutdown();
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
