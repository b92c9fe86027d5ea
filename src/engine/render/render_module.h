#pragma once
/// The rendering facility of one engine run: the GL device (window, offscreen or none), the lists
/// of cameras, lights and mesh renderers, the frame (scene, passes of other modules, overlay) and
/// PNG captures.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/gl_device.h"
#include "engine/render/render_pass.h"

class Camera;
class Light;
class MeshRenderer;
class SceneRenderer;
class EffectsPass;

class RenderModule final : public EngineModule {
public:
    RenderModule();
    ~RenderModule() override;
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static RenderModule* Active();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Renders every camera, then the passes of other modules and the overlays.
    void Render();
    /// Writes the last frame as a PNG (rendering one first if none was drawn).
    bool Screenshot(const std::filesystem::path& file);

    int ScreenWidth() const { return _width; }
    int ScreenHeight() const { return _height; }
    /// A window resize in drawable pixels.
    void Resize(int width, int height);
    GlDevice& Device() { return _device; }
    bool HasDevice() const { return _device.IsOpen(); }

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(Light& light);
    void Remove(Light& light);
    void Add(MeshRenderer& renderer);
    void Remove(MeshRenderer& renderer);
    const std::vector<Camera*>& Cameras() const { return _cameras; }
    const std::vector<Light*>& Lights() const { return _lights; }
    const std::vector<MeshRenderer*>& Renderers() const { return _renderers; }

    void AddPass(RenderPass* pass);
    void RemovePass(RenderPass* pass);

    /// Draw calls issued by the last frame (all passes).
    int LastDrawCalls() const { return _lastDrawCalls; }
    /// Counted by every pass for each draw call it makes.
    void CountDrawCall() { ++_drawCalls; }
    /// Frames drawn since Init.
    uint64_t FramesDrawn() const { return _framesDrawn; }

private:
    void RenderCamera(Camera& camera);

    GlDevice _device;
    std::unique_ptr<SceneRenderer> _scene;
    std::unique_ptr<EffectsPass> _effects;
    std::vector<Camera*> _cameras;
    std::vector<Camera*> _ordered;
    std::vector<Light*> _lights;
    std::vector<MeshRenderer*> _renderers;
    std::vector<RenderPass*> _passes;
    std::vector<Component*> _hookTargets;
    int _width = 0;
    int _height = 0;
    int _drawCalls = 0;
    int _lastDrawCalls = 0;
    uint64_t _framesDrawn = 0;
    bool _initialised = false;
};
