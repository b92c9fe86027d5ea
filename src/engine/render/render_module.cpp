/*
 * Drives the frame of an engine run: Init opens the device and creates the scene renderer and
 * effects pass, components such as MeshRenderer enter and leave the lists, and Render walks the
 * cameras in depth order. Within a frame, instances are collected and shadows drawn once, then
 * each camera runs its hooks, the scene and the passes, and overlays come last. The lists hold
 * plain pointers and own nothing, so whatever is added has to be removed before it dies. Without a
 * device or scene renderer the hooks still run, but no camera is drawn.
 */
#include "engine/render/render_module.h"
#include "engine/core/insertion_sort.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>

#include "engine/render/effects_pass.h"
#include "engine/render/gpu_resources.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_settings_state.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/view_math.h"
#include "platform/log.h"
#include "platform/rendering.h"

namespace {
// Set in Init and cleared in Shutdown. MeshRenderer tests it for null, so it can be enabled or
// disabled outside a run.
RenderModule* g_active = nullptr;
constexpr size_t RESERVED_RENDERERS = 2048;

template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
    // Erasing keeps the order of the rest, which matters for passes as they draw in list order. An
    // item not in the list is ignored.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

CameraView MakeView(const Camera& camera, int width, int height) {
    CameraView view;
    view.camera = &camera;
    const Transform& t = camera.GetTransform();
    view.position = t.Position();
    Quaternion rotation = t.Rotation();
    view.right = rotation * Math::RIGHT;
    view.up = rotation * Math::UP;
    view.forward = rotation * Math::FORWARD;
    view.view = camera.ViewMatrix();
    view.projection = camera.ProjectionMatrix();
    // Matrices apply right to left: a world position goes through view first, then projection.
    view.viewProjection = view.projection * view.view;
    view.width = width;
    view.height = height;
    return view;
}
}  // namespace

RenderModule::RenderModule() = default;
RenderModule::~RenderModule() = default;

RenderModule* RenderModule::Active() {
    return g_active;
}

void RenderModule::Init(const EngineConfig& config) {
    RenderAssets::RegisterLoaders();
    RenderSettingsState::Reset();
    _width = std::max(1, config.screenWidth);
    _height = std::max(1, config.screenHeight);
    _renderers.reserve(RESERVED_RENDERERS);
    _cameras.reserve(16);
    _ordered.reserve(16);
    _hookTargets.reserve(16);
    _drawCalls = _lastDrawCalls = 0;
    _framesDrawn = 0;
    g_active = this;
    // Drawing is optional. A failed device, scene renderer or effects pass is logged and left out,
    // and the run goes on with what remains.
    if (config.display != Display::None) {
        std::string error;
        if (_device.Open(config, error)) {
            _width = _device.Width();
            _height = _device.Height();
            _scene = std::make_unique<SceneRenderer>();
            if (!_scene->Create(_device.IsGles(), error)) {
                Log::Error("rendering: " + error + "; frames will stay empty");
                _scene.reset();
            }
            _effects = std::make_unique<EffectsPass>();
            if (_effects->Create(_device.IsGles(), error)) {
                _passes.push_back(_effects.get());
            } else {
                Log::Error("rendering: " + error + "; lines and particles will not be drawn");
                _effects.reset();
            }
        } else {
            Log::Error("rendering: " + error + "; running without drawing");
        }
    }
    _initialised = true;
}

void RenderModule::Shutdown() {
    if (!_initialised)
        return;
    // GL objects go first, while the device is still open; after Close there is no context left to
    // delete them in.
    if (_scene)
        _scene->Destroy();
    _scene.reset();
    if (_effects)
        _effects->Destroy();
    _effects.reset();
    if (_device.IsOpen())
        GpuResources::Clear();
    _device.Close();
    _cameras.clear();
    _ordered.clear();
    _lights.clear();
    _renderers.clear();
    _passes.clear();
    g_active = nullptr;
    _initialised = false;
}

void RenderModule::Resize(int width, int height) {
    if (_device.IsOpen()) {
        _device.Resize(width, height);
        _width = _device.Width();
        _height = _device.Height();
    } else {
        _width = std::max(1, width);
        _height = std::max(1, height);
    }
}

void RenderModule::Add(Camera& camera) {
    _cameras.push_back(&camera);
}
void RenderModule::Remove(Camera& camera) {
    RemoveFrom(_cameras, &camera);
}
void RenderModule::Add(Light& light) {
    _lights.push_back(&light);
}
void RenderModule::Remove(Light& light) {
    RemoveFrom(_lights, &light);
}
void RenderModule::Add(MeshRenderer& renderer) {
    _renderers.push_back(&renderer);
}
void RenderModule::Remove(MeshRenderer& renderer) {
    // Order does not matter to the renderer (it sorts), so removal swaps with the last.
    auto it = std::find(_renderers.begin(), _renderers.end(), &renderer);
    if (it == _renderers.end())
        return;
    *it = _renderers.back();
    // A renderer that is itself the last entry is assigned to its own place and then popped, so it
    // needs no special case.
    _renderers.pop_back();
}
void RenderModule::AddPass(RenderPass* pass) {
    _passes.push_back(pass);
}
void RenderModule::RemovePass(RenderPass* pass) {
    RemoveFrom(_passes, pass);
}

void RenderModule::Render() {
    // A copy is sorted, so _cameras keeps its own order and hooks that add or remove cameras do
    // not change the list being walked. Depth 0 draws before depth 10, which lands on top.
    _ordered.assign(_cameras.begin(), _cameras.end());
    InsertionSort(_ordered.begin(), _ordered.end(),
                  [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    _drawCalls = 0;
    if (_device.FollowWindow()) {
        _width = _device.Width();
        _height = _device.Height();
    }
    bool drawing = _device.IsOpen() && _scene;
    if (drawing) {
        _scene->Collect(_renderers);
        // One shadow map serves all cameras, placed by the main one or, failing that, the one with
        // the lowest depth. This comes before BeginFrame because it leaves its own framebuffer
        // bound.
        Camera* main = Camera::Main();
        if (!main && !_ordered.empty())
            main = _ordered.front();
        if (main)
            _scene->RenderShadows(Light::Sun(), MakeView(*main, _width, _height), *this);
        _device.BeginFrame();
        Color sky = _ordered.empty() ? Color(0, 0, 0, 1) : _ordered.front()->BackgroundColor();
        // glClear leaves depth alone while depth writes are masked, so they are turned on first.
        glDepthMask(GL_TRUE);
        glClearColor(sky.r, sky.g, sky.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* camera : _ordered)
        RenderCamera(*camera);
    if (drawing) {
        glViewport(0, 0, _width, _height);
        for (RenderPass* pass : _passes)
            pass->DrawOverlay(_width, _height);
        _device.EndFrame();
        ++_framesDrawn;
    }
    _lastDrawCalls = _drawCalls;
}

void RenderModule::RenderCamera(Camera& camera) {
    // The hooks go to every enabled component of the camera's object, before and after it renders.
    GameObject& object = camera.GetGameObject();
    // A copy of the component list is walked, so a hook that adds a component does not change it
    // midway.
    _hookTargets.clear();
    for (const auto& component : object.Components())
        _hookTargets.push_back(component.get());
    Ref<Camera> alive(camera);
    for (Component* c : _hookTargets) {
        if (c->IsActiveAndEnabled())
            c->OnPreRender(camera);
    }
    // A hook may have destroyed or disabled the camera. alive is tested first, because a destroyed
    // camera must not be asked anything.
    if (!alive || !camera.IsActiveAndEnabled())
        return;
    if (_device.IsOpen() && _scene) {
        CameraView view = MakeView(camera, _width, _height);
        glViewport(0, 0, _width, _height);
        // Render has already cleared for the first camera. A later one that clears wipes the
        // picture so far, while one that does not clear resets just depth, so its meshes cover
        // what is there.
        if (camera.ClearsBackground() && &camera != _ordered.front()) {
            const Color& sky = camera.BackgroundColor();
            glClearColor(sky.r, sky.g, sky.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (!camera.ClearsBackground()) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        _scene->Draw(view, Light::Sun(), *this);
        for (RenderPass* pass : _passes)
            pass->DrawInCamera(view);
    }
    // Listed again, since the pre-render hooks may have changed the components.
    _hookTargets.clear();
    for (const auto& component : object.Components())
        _hookTargets.push_back(component.get());
    for (Component* c : _hookTargets) {
        if (c->IsActiveAndEnabled())
            c->OnPostRender(camera);
    }
}

bool RenderModule::Screenshot(const std::filesystem::path& file) {
    if (!_device.IsOpen()) {
        Log::Error("screenshot " + file.string() +
                   ": nothing is drawn without a display; expected the offscreen or window display");
        return false;
    }
    if (_framesDrawn == 0)
        Render();
    std::vector<uint8_t> rgba;
    if (!_device.ReadPixels(rgba))
        return false;
    // The frame is opaque; alpha from blending would make the file see-through.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    // Rows are tightly packed at four bytes a pixel, hence the stride of width * 4.
    int ok = stbi_write_png(file.string().c_str(), _device.Width(), _device.Height(), 4, rgba.data(),
                            _device.Width() * 4);
    if (!ok) {
        Log::Error("screenshot " + file.string() + ": the file could not be written");
        return false;
    }
    return true;
}
