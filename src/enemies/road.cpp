/*
 * Keeps a lane's look in step with the bots on it and with the side being shown. Awake sets up the
 * default and the highlighted material, and the bot count decides which of them the renderer
 * wears. Fog changes fade both materials and the wall's, whichever look is on. Start derives the
 * side from the road's rotation and hides the grab wall.
 */
#include "enemies/road.h"

#include "platform/math.h"

namespace LevelParts {

LK_REGISTER_COMPONENT(LevelParts::Road, "Road")
void Road::Reflect(Reflector<Road>& r) {
    r.Field("_spawnPoint", &Road::_spawnPoint);
    r.Field("_climbOverPoint", &Road::_climbOverPoint);
    r.Field("_roadId", &Road::_roadId);
    r.Field("_highlightedMat", &Road::_highlightedMat);
    r.Field("_wallMeshRenderer", &Road::_wallMeshRenderer);
    r.Field("_grabWall", &Road::_grabWall);
    r.Field("_VisibleHeightFogStart", &Road::_VisibleHeightFogStart);
    r.Field("_VisibleHeightFogEnd", &Road::_VisibleHeightFogEnd);
    r.Field("_fogChangeTime", &Road::_fogChangeTime);
    r.Field("_NonVisibleHeightFogStart", &Road::_NonVisibleHeightFogStart);
    r.Field("_NonVisibleHeightFogEnd", &Road::_NonVisibleHeightFogEnd);
}

void Road::Awake() {
    _enemiesOnRoad = 0;
    _meshRenderer = GetComponent<MeshRenderer>();
    if (MeshRenderer* renderer = _meshRenderer.Get()) {
        _defaultMaterial = renderer->GetMaterial();
        // The highlight gets a copy of its own that this renderer owns, so that swapping the two
        // looks never copies a material again and both keep the road's fog band.
        if (_highlightedMat) {
            _highlightedMat = _highlightedMat->Clone();
            _highlightedMat->SetOwner(renderer->Id());
        }
    }
}

void Road::Start() {
    SetSideId();
    if (GameObject* wall = _grabWall.Get())
        wall->SetActive(false);
}

void Road::SetSideId() {
    Vector3 down = GetTransform().Up() * -1.0f;
    // The cast drops the fraction before the division: 89.9 degrees becomes 89 and side 0, 90
    // gives side 1, and only a full 180 gives side 2.
    int angle = static_cast<int>(Math::Angle(Math::FORWARD, down));
    _sideId = angle / 90;
}

void Road::ChangeFogVisibillity(bool isVisible) {
    float start = isVisible ? _VisibleHeightFogStart : _NonVisibleHeightFogStart;
    float end = isVisible ? _VisibleHeightFogEnd : _NonVisibleHeightFogEnd;
    // Counts the tween entries used so far; three materials with two fades each fill all six.
    size_t slot = 0;
    // The road's shown look fades with its wall; the look not shown fades along so that a highlight
    // change later shows the same band.
    MeshRenderer* renderer = _meshRenderer.Get();
    Material* shown = renderer ? renderer->GetMaterial().get() : nullptr;
    FadeMaterial(shown, start, end, slot);
    Material* other = shown == _defaultMaterial.get() ? _highlightedMat.get() : _defaultMaterial.get();
    if (other != shown)
        FadeMaterial(other, start, end, slot);
    if (MeshRenderer* wall = _wallMeshRenderer.Get())
        FadeMaterial(wall->GetMaterial().get(), start, end, slot);
    // Entries not refilled may still hold fades from an earlier call, which would pull a material
    // back to the old band. Entries are not tied to a material: after a highlight change the two
    // looks trade places, yet no old fade outlives this call, because each entry has been replaced
    // or killed.
    for (; slot < _fogTweens.size(); ++slot)
        _fogTweens[slot].Kill();
}

void Road::FadeMaterial(Material* material, float start, float end, size_t& slot) {
    // A missing material takes no entries, so the next one moves up into its place.
    if (!material || slot + 2 > _fogTweens.size())
        return;
    _fogTweens[slot].Kill();
    _fogTweens[slot++] = Tweens::ShaderFloat(*this, *material, FOG_START, start, _fogChangeTime);
    _fogTweens[slot].Kill();
    _fogTweens[slot++] = Tweens::ShaderFloat(*this, *material, FOG_END, end, _fogChangeTime);
}

void Road::IncreaseEnemiesOnRoad() {
    _isBusy = true;
    _enemiesOnRoad += 1;
    ChangeMaterial(true);
}

void Road::DecreaseEnemiesOnRoad() {
    _enemiesOnRoad -= 1;
    // With two bots on the road, the first to leave brings the count to 1 and the highlight stays;
    // the second brings it to 0 and the default look returns.
    if (_enemiesOnRoad <= 0) {
        _isBusy = false;
        ChangeMaterial(false);
    }
}

void Road::ChangeMaterial(bool isHighlighted) {
    MeshRenderer* renderer = _meshRenderer.Get();
    if (!renderer)
        return;
    const std::shared_ptr<Material>& look = isHighlighted ? _highlightedMat : _defaultMaterial;
    // Without a highlight material the road keeps the look it has.
    if (look)
        renderer->SetMaterial(look);
}

}  // namespace LevelParts
