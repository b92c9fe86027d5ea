#pragma once
/// Visual effects: bursts of coloured particles and lines through a list of points. Both simulate
/// and hold what to draw; the renderer draws every enabled one from the lists below.
///
///     _poofParticle->Play();                  // one burst at the effect's position
///     line->SetPositionCount(3); line->SetPosition(0, from); ...
///     line->SetPositionCount(0);              // hides the line

#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/rendering.h"
#include "platform/scene.h"

/// One live particle of a burst, in world space.
struct Particle {
    Vector3 position{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Color color{1, 1, 1, 1};
    float size = 0.2f;
    float age = 0;
};

/// A burst of particles (camera-facing coloured quads) thrown out from the effect's position
/// within a cone around its up axis, pulled by gravity, changing colour and size over their
/// life. Particles move in world space after they leave, even if the effect's object moves.
/// Configured: _count (20), _speed (4 units/s), _speedRandomness (0.5: each particle gets 50-100 %
/// of the speed), _spread (45: cone half-angle in degrees, 180 = every way), _gravity (1 × the
/// physics gravity), _life (1 s), _startColor, _endColor, _startSize (0.3), _endSize (0),
/// _playOnAwake (false), _material (optional: texture and blending of the quads).
/// A _count outside 0..MAX_COUNT is logged and brought inside when the effect awakes.
class ParticleEffect final : public Component {
    LK_COMPONENT(ParticleEffect)
public:
    static constexpr int MAX_COUNT = 10000;

    /// Every enabled effect on an active object, for the renderer.
    static const std::vector<ParticleEffect*>& All();

    /// Emits one burst of `_count` particles now (added to any still alive).
    void Play();
    /// Removes every live particle.
    void Stop();
    /// Some particle is still alive.
    bool IsPlaying() const { return !_particles.empty(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    const std::shared_ptr<Material>& GetMaterial() const { return _material; }

    int Count() const { return _count; }
    void SetCount(int count);
    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    void SetSpeedRandomness(float randomness) { _speedRandomness = randomness; }
    float Spread() const { return _spread; }
    void SetSpread(float degrees) { _spread = degrees; }
    float Gravity() const { return _gravity; }
    void SetGravity(float multiplier) { _gravity = multiplier; }
    float Life() const { return _life; }
    void SetLife(float seconds) { _life = seconds; }
    void SetColors(const Color& start, const Color& end) {
        _startColor = start;
        _endColor = end;
    }
    void SetSizes(float start, float end) {
        _startSize = start;
        _endSize = end;
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class EffectsModule;
    /// Moves the particles on by `dt`; the effects module calls this once per frame.
    void Simulate(float dt);
    void CheckCount();

    int _count = 20;
    float _speed = 4;
    float _speedRandomness = 0.5f;
    float _spread = 45;
    float _gravity = 1;
    float _life = 1;
    Color _startColor{1, 1, 1, 1};
    Color _endColor{1, 1, 1, 0};
    float _startSize = 0.3f;
    float _endSize = 0;
    bool _playOnAwake = false;
    std::shared_ptr<Material> _material;
    std::vector<Particle> _particles;
};

/// A line through a list of points, drawn as a flat band of the given width facing the camera.
/// Fewer than two points draw nothing (a count of 0 hides the line).
/// Configured: _positions, _width (0.1), _material, _useWorldSpace (true: the points are world
/// positions; false: they are in the object's local space).
class LineRenderer final : public Component {
    LK_COMPONENT(LineRenderer)
public:
    /// Every enabled line on an active object, for the renderer.
    static const std::vector<LineRenderer*>& All();

    int PositionCount() const { return static_cast<int>(_positions.size()); }
    /// Keeps the first points, adds new ones at the origin.
    void SetPositionCount(int count);
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector3>& Positions() const { return _positions; }
    /// A point in world space, whichever space the points are kept in.
    Vector3 WorldPosition(int index) const;
    bool IsVisible() const { return IsActiveAndEnabled() && _positions.size() >= 2; }

    float Width() const { return _width; }
    void SetWidth(float width) { _width = width; }
    const std::shared_ptr<Material>& GetMaterial() const { return _material; }
    void SetMaterial(std::shared_ptr<Material> material) { _material = std::move(material); }
    bool UseWorldSpace() const { return _useWorldSpace; }
    void SetUseWorldSpace(bool world) { _useWorldSpace = world; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<Vector3> _positions;
    float _width = 0.1f;
    std::shared_ptr<Material> _material;
    bool _useWorldSpace = true;
};
