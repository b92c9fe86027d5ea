/*
 * Pairs a mesh with a material on one object, entering the active RenderModule's list while
 * enabled and leaving it when disabled.
 */
#include "engine/render/render_module.h"
#include "platform/rendering.h"

LK_REGISTER_COMPONENT(MeshRenderer, "MeshRenderer")

void MeshRenderer::Reflect(Reflector<MeshRenderer>& r) {
    r.Field("mesh", &MeshRenderer::_mesh)
        .Field("material", &MeshRenderer::_material)
        .Field("castShadows", &MeshRenderer::_castShadows)
        .Field("receiveShadows", &MeshRenderer::_receiveShadows);
}

const std::shared_ptr<Material>& MeshRenderer::GetMaterial() {
    // A material owned by another id is cloned once and stamped with this Id, so later calls
    // return the same copy and edits stay off the shared one.
    if (_material && !(_material->Owner() == Id())) {
        _material = _material->Clone();
        _material->SetOwner(Id());
    }
    return _material;
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
}

void MeshRenderer::OnEnable() {
    if (RenderModule* module = RenderModule::Active())
        module->Add(*this);
}
void MeshRenderer::OnDisable() {
    if (RenderModule* module = RenderModule::Active())
        module->Remove(*this);
}
