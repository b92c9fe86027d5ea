/*
 * Emits bursts of particles and moves them on the CPU. Play appends _count particles at the
 * transform's position, aimed in a cone around its up axis; EffectsModule::Advance then calls
 * Simulate, which ages, moves, fades and removes them. OnEnable lists the effect with the active
 * module, and OnDisable takes it off and drops its particles. Particles live in world space, so
 * moving the object later leaves them where they are.
 */
#include <algorithm>
#include <cmath>

#include "engine/effects/effects_module.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/physics.h"

LK_REGISTER_COMPONENT(ParticleEffect, "ParticleEffect")

void ParticleEffect::Reflect(Reflector<ParticleEffect>& r) {
    r.Field("_count", &ParticleEffect::_count);
    r.Field("_speed", &ParticleEffect::_speed);
    r.Field("_speedRandomness", &ParticleEffect::_speedRandomness);
    r.Field("_spread", &ParticleEffect::_spread);
    r.Field("_gravity", &ParticleEffect::_gravity);
    r.Field("_life", &ParticleEffect::_life);
    r.Field("_startColor", &ParticleEffect::_startColor);
    r.Field("_endColor", &ParticleEffect::_endColor);
    r.Field("_startSize", &ParticleEffect::_startSize);
    r.Field("_endSize", &ParticleEffect::_endSize);
    r.Field("_playOnAwake", &ParticleEffect::_playOnAwake);
    r.Field("_material", &ParticleEffect::_material);
}

namespace {
const std::vector<ParticleEffect*> NONE;

/// The shortest rotation taking the up axis onto `axis`.
Quaternion TurnUpOnto(const Vector3& axis) {
    Vector3 to = Math::Normalized(axis);
    float cosAngle = Math::Dot(Math::UP, to);
    // Near parallel or opposite, the cross product below is almost zero and gives no usable axis,
    // so both cases are answered directly; the opposite one is a half turn about the right axis.
    if (cosAngle > 0.9999f)
        return Math::IDENTITY;
    if (cosAngle < -0.9999f)
        return Math::AngleAxis(180, Math::RIGHT);
    return Math::AngleAxis(Math::Angle(Math::UP, to), Math::Cross(Math::UP, to));
}

/// A direction within `spread` degrees of `axis`, spread evenly over the cone's cap.
Vector3 ConeDirection(const Vector3& axis, float spread, EffectsModule& module) {
    float cosMax = std::cos(Math::Clamp(spread, 0.0f, 180.0f) * Math::DEG2RAD);
    // Drawing the cosine evenly, rather than the angle, keeps directions from crowding around the
    // axis. A spread of 60 degrees gives cosMax 0.5, so a draw of 0.5 yields a cosine of 0.75,
    // about 41 degrees off the axis.
    float cosTheta = 1 - module.Random01() * (1 - cosMax);
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = module.Random01() * 2 * Math::PI;
    Vector3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    return TurnUpOnto(axis) * local;
}

Color Mix(const Color& a, const Color& b, float t) {
    return Color::FromVector(a.ToVector() + (b.ToVector() - a.ToVector()) * t);
}
}  // namespace

const std::vector<ParticleEffect*>& ParticleEffect::All() {
    EffectsModule* module = EffectsModule::Active();
    return module ? module->Effects() : NONE;
}

void ParticleEffect::SetCount(int count) {
    _count = count;
    // The bound has to come before the reserve, where a negative count would turn into a huge
    // size.
    CheckCount();
    _particles.reserve(static_cast<size_t>(_count) * 2);
}

void ParticleEffect::Awake() {
    CheckCount();
    // Room for two overlapping bursts, so that playing never allocates.
    _particles.reserve(static_cast<size_t>(_count) * 2);
}

void ParticleEffect::CheckCount() {
    if (_count >= 0 && _count <= MAX_COUNT)
        return;
    int bounded = std::clamp(_count, 0, MAX_COUNT);
    Log::Error("ParticleEffect on \"" + GetGameObject().Name() + "\": _count " + std::to_string(_count) +
               " is outside 0.." + std::to_string(MAX_COUNT) + "; using " + std::to_string(bounded));
    _count = bounded;
}

void ParticleEffect::OnEnable() {
    if (EffectsModule* module = EffectsModule::Active())
        module->Effects().push_back(this);
    if (_playOnAwake)
        Play();
}

void ParticleEffect::OnDisable() {
    if (EffectsModule* module = EffectsModule::Active()) {
        auto& list = module->Effects();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    _particles.clear();
}

void ParticleEffect::Play() {
    EffectsModule* module = EffectsModule::Active();
    // With a life of zero or less, particles would be removed on their first step, so none are
    // made.
    if (!module || !IsActiveAndEnabled() || _life <= 0)
        return;
    Vector3 origin = GetTransform().Position();
    Vector3 axis = GetTransform().Up();
    for (int i = 0; i < _count; ++i) {
        Particle p;
        p.position = origin;
        // Randomness only slows particles down: _speed 10 with _speedRandomness 0.3 gives speeds
        // from 7 to 10.
        float speed = _speed * (1 - Math::Clamp01(_speedRandomness) * module->Random01());
        p.velocity = ConeDirection(axis, _spread, *module) * speed;
        p.color = _startColor;
        p.size = _startSize;
        _particles.push_back(p);
    }
}

void ParticleEffect::Stop() {
    _particles.clear();
}

void ParticleEffect::Simulate(float dt) {
    if (_particles.empty())
        return;
    Vector3 gravity = Physics::Gravity() * _gravity;
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.age += dt;
        if (p.age >= _life) {
            // The last particle fills the gap, so removal is cheap but order is not kept. The
            // index stays put because the particle moved in has not been aged in this step yet.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        float t = p.age / _life;
        p.color = Mix(_startColor, _endColor, t);
        p.size = Math::LerpUnclamped(_startSize, _endSize, t);
        ++i;
    }
}
