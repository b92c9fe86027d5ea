#include "platform/ref.h"

namespace detail {
std::vector<HandleSlot> g_handleSlots(1);
}

namespace {
std::vector<uint32_t> g_freeSlots;
}

Object::Object() {
    uint32_t index;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(detail::g_handleSlots.size());
        detail::g_handleSlots.push_back({});
    }
    detail::HandleSlot& slot = detail::g_handleSlots[index];
    slot.object = this;
    _id = {index, slot.generation};
}

Object::~Object() {
    detail::HandleSlot& slot = detail::g_handleSlots[_id.index];
    slot.object = nullptr;
    // A new generation makes every stored reference to this slot fail its presence test.
    ++slot.generation;
    g_freeSlots.push_back(_id.index);
}
