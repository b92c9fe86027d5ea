/*
 * Builds camera-facing triangles on the CPU for lines and particles and hands them to one UiBatch,
 * grouped by texture. DrawInCamera runs between the batch's Begin and End and rebuilds the
 * geometry from the camera's position and axes, so nothing is kept from one camera to the next.
 * Create must have succeeded first; until then drawing does nothing.
 */
#include "engine/render/effects_pass.h"

#include "engine/render/gpu_resources.h"
#include "engine/render/render_module.h"
#include "platform/effects.h"

namespace {
void Corner(std::vector<UiVertex>& out, const Vector3& p, const Vector2& uv, const Vector4& color) {
    out.push_back({p, uv, color});
}

// Two triangles, a-b-c and a-c-d, with the shared corners repeated since there are no indices. The
// v coordinate is 0 at the top, so the first uploaded row of a picture appears there.
void Quad(std::vector<UiVertex>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
          const Vector4& color) {
    // a-b along the bottom edge, d-c along the top.
    Corner(out, a, {0, 1}, color);
    Corner(out, b, {1, 1}, color);
    Corner(out, c, {1, 0}, color);
    Corner(out, a, {0, 1}, color);
    Corner(out, c, {1, 0}, color);
    Corner(out, d, {0, 0}, color);
}

uint32_t TextureOf(const std::shared_ptr<Material>& material) {
    if (material && material->Texture())
        return GpuResources::TextureFor(*material->Texture());
    return GpuResources::WhiteTexture();
}

// Emission brightens the colour up to 1 (0.7 + 0.5 gives 1) and leaves alpha alone. No material
// means plain white, which keeps a particle's own colour.
Vector4 Tint(const std::shared_ptr<Material>& material) {
    if (!material)
        return {1, 1, 1, 1};
    const Color& c = material->GetColor();
    const Color& e = material->Emission();
    return {std::min(1.0f, c.r + e.r), std::min(1.0f, c.g + e.g), std::min(1.0f, c.b + e.b), c.a};
}
}  // namespace

bool EffectsPass::Create(bool gles, std::string& error) {
    _ready = _batch.Create(gles, error);
    return _ready;
}

void EffectsPass::Destroy() {
    if (_ready)
        _batch.Destroy();
    _ready = false;
}

void EffectsPass::DrawInCamera(const CameraView& view) {
    if (!_ready)
        return;
    RenderModule& module = *RenderModule::Active();
    _batch.Begin(view.viewProjection);
    for (LineRenderer* line : LineRenderer::All()) {
        if (!line->IsVisible())
            continue;
        Vector4 color = Tint(line->GetMaterial());
        std::vector<UiVertex>& out = _batch.Target(TextureOf(line->GetMaterial()));
        float half = line->Width() * 0.5f;
        for (int i = 0; i + 1 < line->PositionCount(); ++i) {
            Vector3 p0 = line->WorldPosition(i), p1 = line->WorldPosition(i + 1);
            Vector3 along = p1 - p0;
            // Points closer than 1e-6 give no direction to build a band along.
            if (glm::dot(along, along) < 1e-12f)
                continue;
            // The band turns about its own axis to face the camera.
            Vector3 toCamera = view.position - (p0 + p1) * 0.5f;
            Vector3 side = glm::cross(along, toCamera);
            float length = glm::length(side);
            // A segment pointing straight at the camera has a cross product near zero; dividing by
            // it would give unusable corners, so the camera's right axis stands in.
            side = length > 1e-6f ? side / length * half : view.right * half;
            Quad(out, p0 - side, p0 + side, p1 + side, p1 - side, color);
        }
    }
    for (ParticleEffect* effect : ParticleEffect::All()) {
        if (effect->Particles().empty())
            continue;
        Vector4 tint = Tint(effect->GetMaterial());
        std::vector<UiVertex>& out = _batch.Target(TextureOf(effect->GetMaterial()));
        for (const Particle& p : effect->Particles()) {
            // Half the size to either side makes p.size the full edge length.
            Vector3 r = view.right * (p.size * 0.5f), u = view.up * (p.size * 0.5f);
            Vector4 color{p.color.r * tint.x, p.color.g * tint.y, p.color.b * tint.z, p.color.a * tint.w};
            Quad(out, p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u, color);
        }
    }
    _batch.End(true, module);
}
