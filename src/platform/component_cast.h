#pragma once
/// The component lookups' type test. dynamic_cast compares type names with strcmp at every base it
/// passes on its way to a miss, and a scene walk asks it thousands of times a frame; its answer
/// depends only on the component's most-derived type, so each target type keeps the answers it has
/// worked out (whether that type converts, and at which offset) and asks dynamic_cast once per type.

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace component_cast {

template <class T, class From>
T* To(From* object) {
    if (!object)
        return nullptr;
    struct Answer {
        const std::type_info* type;
        std::ptrdiff_t offset;
        bool converts;
    };
    constexpr size_t SIZE = 64;  // distinct component types one lookup meets; more are still answered
    static Answer answers[SIZE];
    const std::type_info* type = &typeid(*object);
    size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) % SIZE;
    for (size_t probe = 0; probe < SIZE; ++probe) {
        Answer& answer = answers[(start + probe) % SIZE];
        if (answer.type == type) {
            if (!answer.converts)
                return nullptr;
            return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + answer.offset);
        }
        if (!answer.type) {
            T* typed = dynamic_cast<T*>(object);
            answer.type = type;
            answer.converts = typed != nullptr;
            answer.offset = typed ? reinterpret_cast<char*>(typed) - reinterpret_cast<char*>(object) : 0;
            return typed;
        }
    }
    return dynamic_cast<T*>(object);
}

}  // namespace component_cast
