#pragma once
/// The handle slots of every live object (scene objects and components), behind `Ref<T>`.

#include "platform/ref.h"

namespace ObjectTable {
/// The object a handle names, or nullptr when the handle is empty or its object is gone.
inline Object* Resolve(ObjectId id) {
    return RefBase(id).GetObject();
}
}  // namespace ObjectTable
