#pragma once
/// A drawing step that another module adds to every frame: inside each camera (after the scene's
/// meshes: lines, particles, world-space canvases) or over the finished frame (screen canvases,
/// the frame-time overlay).

#include "platform/math.h"

class Camera;

/// What a pass needs to draw in one camera's view.
struct CameraView {
    const Camera* camera = nullptr;
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    Matrix4 viewProjection{1.0f};
    Vector3 position{0, 0, 0};
    Vector3 right{1, 0, 0};
    Vector3 up{0, 1, 0};
    Vector3 forward{0, 0, 1};
    int width = 0;
    int height = 0;
};

class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void DrawInCamera(const CameraView&) {}
    /// Screen pixels, origin bottom-left.
    virtual void DrawOverlay(int /*width*/, int /*height*/) {}
};
