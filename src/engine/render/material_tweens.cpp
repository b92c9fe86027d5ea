// Value animations of material properties. A tween setter gets only the target object and a
// number, so the animated material is found through a slot table of weak references whose
// generation is part of that number: a tween never writes into a material it was not started on.

#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/rendering.h"

namespace {
constexpr uint32_t GENERATION_BITS = 12;
constexpr uint32_t GENERATION_MASK = (1u << GENERATION_BITS) - 1;

struct Slot {
    std::weak_ptr<Material> material;
    int property = -1;
    uint32_t generation = 0;
};
std::vector<Slot> g_slots;

uint32_t Acquire(Material& material, int property) {
    size_t index = g_slots.size();
    for (size_t i = 0; i < g_slots.size(); ++i) {
        if (g_slots[i].material.expired()) {
            index = i;
            break;
        }
    }
    if (index == g_slots.size())
        g_slots.emplace_back();
    Slot& slot = g_slots[index];
    slot.material = material.weak_from_this();
    slot.property = property;
    slot.generation = (slot.generation + 1) & GENERATION_MASK;
    return (static_cast<uint32_t>(index) << GENERATION_BITS) | slot.generation;
}

std::shared_ptr<Material> Resolve(uint32_t parameter, int& property) {
    uint32_t index = parameter >> GENERATION_BITS;
    if (index >= g_slots.size())
        return nullptr;
    const Slot& slot = g_slots[index];
    if (slot.generation != (parameter & GENERATION_MASK))
        return nullptr;
    property = slot.property;
    return slot.material.lock();
}

void SetFloat(Object&, float value, uint32_t parameter) {
    int property = -1;
    if (auto material = Resolve(parameter, property))
        material->SetFloatAt(property, value);
}

void SetColor(Object&, const Vector4& value, uint32_t parameter) {
    int property = -1;
    if (auto material = Resolve(parameter, property))
        material->SetColor(Color::FromVector(value));
}
}  // namespace

namespace Tweens {
Tween ShaderFloat(Object& owner, Material& material, std::string_view property, float to, float duration) {
    int index = material.FindFloat(property);
    if (index < 0) {
        Log::Warn("material \"" + material.Name() + "\": no float property \"" + std::string(property) +
                  "\" to animate; it starts at 0");
        material.SetFloat(property, 0);
        index = material.FindFloat(property);
        if (index < 0)
            return Tween();
    }
    return Float(owner, material.FloatAt(index), to, duration, &SetFloat, Acquire(material, index));
}

Tween MaterialColor(Object& owner, Material& material, const Color& to, float duration) {
    return Vector(owner, material.GetColor().ToVector(), to.ToVector(), duration, &SetColor,
                  Acquire(material, -1));
}
}  // namespace Tweens
