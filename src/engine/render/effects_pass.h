#pragma once
/// Draws the effects of the scene inside each camera: line renderers as bands facing the camera
/// and particles as camera-facing quads, blended over the meshes.

#include <string>

#include "engine/render/render_pass.h"
#include "engine/ui/ui_batch.h"

class RenderModule;

class EffectsPass final : public RenderPass {
public:
    bool Create(bool gles, std::string& error);
    void Destroy();
    void DrawInCamera(const CameraView& view) override;

private:
    UiBatch _batch;
    bool _ready = false;
};
