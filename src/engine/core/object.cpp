#include "engine/core/object_table.h"
#include "engine/core/slot_table.h"

namespace {
SlotTable<Object*> g_objects;
}  // namespace

Object::Object() {
    uint32_t index = g_objects.Acquire();
    g_objects[index] = this;
    _id = {index, g_objects.Generation(index)};
}

Object::~Object() {
    // Every stored reference to this object now fails its presence test.
    g_objects.Release(_id.index);
}

Object* RefBase::GetObject() const {
    return ObjectTable::Resolve(_id);
}

namespace ObjectTable {
Object* Resolve(ObjectId id) {
    Object* const* object = g_objects.Find(id.index, id.generation);
    return object ? *object : nullptr;
}
}  // namespace ObjectTable
