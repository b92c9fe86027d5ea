#include "engine/core/object_table.h"
#include "engine/core/slot_table.h"

namespace {
SlotTable<Object*> g_objects;
}  // namespace

namespace object_handles {
const HandleSlot<Object*>* g_slots = nullptr;
uint32_t g_count = 0;
}  // namespace object_handles

Object::Object() {
    uint32_t index = g_objects.Acquire();
    g_objects[index] = this;
    _id = {index, g_objects.Generation(index)};
    object_handles::g_slots = g_objects.Data();
    object_handles::g_count = g_objects.End();
}

Object::~Object() {
    // Every stored reference to this object now fails its presence test.
    g_objects.Release(_id.index);
}
