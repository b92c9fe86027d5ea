/*
 * Copies materials and keeps their named float properties in a small fixed array searched in
 * order. Reading and writing both go through FindFloat, so names match exactly, including case.
 */
#include <cstring>

#include "platform/rendering.h"

// The sharing base starts fresh, so the copy never shares ownership with its source.
Material::Material(const Material& other) : std::enable_shared_from_this<Material>() {
    *this = other;
}

Material& Material::operator=(const Material& other) {
    if (this == &other)
        return *this;
    _name = other._name;
    _color = other._color;
    _emission = other._emission;
    _transparent = other._transparent;
    _lit = other._lit;
    _texture = other._texture;
    for (int i = 0; i < MAX_FLOATS; ++i)
        _floats[i] = other._floats[i];
    _floatCount = other._floatCount;
    _owner = {};  // a copy belongs to whoever asks for it next
    return *this;
}

std::shared_ptr<Material> Material::Clone() const {
    return std::make_shared<Material>(*this);
}

int Material::FindFloat(std::string_view property) const {
    for (int i = 0; i < _floatCount; ++i) {
        if (property == _floats[i].name)
            return i;
    }
    return -1;
}

// An unknown name reads as 0, the same as a property set to 0.
float Material::GetFloat(std::string_view property) const {
    int index = FindFloat(property);
    return index >= 0 ? _floats[index].value : 0.0f;
}

void Material::SetFloat(std::string_view property, float value) {
    int index = FindFloat(property);
    if (index < 0) {
        // A new name is dropped silently when the array is full or there is no room for its
        // closing zero; existing names can still be updated.
        if (_floatCount >= MAX_FLOATS || property.size() >= sizeof(_floats[0].name))
            return;
        index = _floatCount++;
        std::memcpy(_floats[index].name, property.data(), property.size());
        _floats[index].name[property.size()] = '\0';
    }
    _floats[index].value = value;
}
