#pragma once
/// One lane of the level: the wall bots climb, where they appear and land, how many are on it (shown
/// by a highlight) and the height-fog band that shows the side where bots arrive and fogs the rest.

#include <array>
#include <memory>

#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace LevelParts {

class Road : public Component {
    LK_COMPONENT(Road)
public:
    void Awake() override;
    void Start() override;

    /// Facing class of the road (0, 1 or 2), fixed on the first frame.
    int SideId() const { return _sideId; }
    bool IsBusy() const { return _isBusy; }
    int GetId() const { return _roadId; }
    Transform* GetSpawnPoint() const { return _spawnPoint.Get(); }
    Transform* GetClimbOverPoint() const { return _climbOverPoint.Get(); }
    int EnemiesOnRoad() const { return _enemiesOnRoad; }

    /// Fades the fog band of the road and of its wall to clear or to fogged.
    void ChangeFogVisibillity(bool isVisible);
    void IncreaseEnemiesOnRoad();
    void DecreaseEnemiesOnRoad();

    static constexpr const char* FOG_START = "_HeightFogStart";
    static constexpr const char* FOG_END = "_HeightFogEnd";

private:
    void ChangeMaterial(bool isHighlighted);
    void SetSideId();
    void FadeMaterial(Material* material, float start, float end, size_t& slot);

    int _sideId = 0;
    bool _isBusy = false;
    Ref<Transform> _spawnPoint;
    Ref<Transform> _climbOverPoint;
    int _roadId = 0;
    std::shared_ptr<Material> _highlightedMat;
    Ref<MeshRenderer> _wallMeshRenderer;
    Ref<GameObject> _grabWall;
    float _VisibleHeightFogStart = -9.9f;
    float _VisibleHeightFogEnd = -2.93f;
    float _fogChangeTime = 1;
    float _NonVisibleHeightFogStart = -6;
    float _NonVisibleHeightFogEnd = 9.41f;
    Ref<MeshRenderer> _meshRenderer;
    std::shared_ptr<Material> _defaultMaterial;
    int _enemiesOnRoad = 0;
    // The running fades: a new fog change kills them, so the latest change alone decides the band.
    std::array<Tween, 6> _fogTweens;
};

}  // namespace LevelParts
