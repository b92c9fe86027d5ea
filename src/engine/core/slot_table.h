#pragma once
/// Slots addressed by an index and a generation, with a free list: the engine's one handle table,
/// behind object references, routine handles and tween handles. Index 0 is never handed out, so a
/// default handle never resolves; releasing a slot bumps its generation, so every handle to it
/// goes stale, even after the slot is reused.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ref.h"

template <class T>
class SlotTable {
public:
    SlotTable() : _slots(1) {}

    void Reserve(size_t slots) { _slots.reserve(slots); }

    /// A slot holding a fresh T: the most recently released one, or a new one at the end. The
    /// slots' storage may move, so references into the table do not outlive the call.
    uint32_t Acquire() {
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = static_cast<uint32_t>(_slots.size());
            _slots.emplace_back();
        }
        Slot& slot = _slots[index];
        slot.value = T{};
        slot.live = true;
        return index;
    }

    /// Ends a live slot: its value is reset and every handle to it goes stale.
    void Release(uint32_t index) {
        Slot& slot = _slots[index];
        slot.value = T{};
        slot.live = false;
        ++slot.generation;
        _free.push_back(index);
    }

    /// The value of a live slot whose generation matches, or nullptr.
    T* Find(uint32_t index, uint32_t generation) {
        if (index == 0 || index >= _slots.size())
            return nullptr;
        Slot& slot = _slots[index];
        return slot.live && slot.generation == generation ? &slot.value : nullptr;
    }
    const T* Find(uint32_t index, uint32_t generation) const {
        return const_cast<SlotTable*>(this)->Find(index, generation);
    }

    /// The slots by index (End() of them), valid until the next Acquire.
    const HandleSlot<T>* Data() const { return _slots.data(); }

    /// Indexes run from 1 to End() - 1; slots may be live or free.
    uint32_t End() const { return static_cast<uint32_t>(_slots.size()); }
    bool IsLive(uint32_t index) const { return _slots[index].live; }
    uint32_t Generation(uint32_t index) const { return _slots[index].generation; }
    T& operator[](uint32_t index) { return _slots[index].value; }
    const T& operator[](uint32_t index) const { return _slots[index].value; }

    size_t LiveCount() const {
        size_t count = 0;
        for (uint32_t i = 1; i < End(); ++i)
            count += _slots[i].live ? 1 : 0;
        return count;
    }

private:
    using Slot = HandleSlot<T>;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
};
