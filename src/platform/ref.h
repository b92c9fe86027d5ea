#pragma once
/// Engine objects and the weak references between them. Every scene object and component owns a
/// slot in one handle table; a `Ref<T>` holds the slot and its generation, so a reference to an
/// object that has been destroyed (for example by a scene reload) fails its presence test instead of
/// dangling.

#include <cstdint>
#include <type_traits>

/// One slot of a handle table (SlotTable): what it holds, its generation, and whether it is in use.
template <class T>
struct HandleSlot {
    T value{};
    uint32_t generation = 1;
    bool live = false;
};

class Object;

namespace object_handles {
/// The slots of the object handle table and their count, kept up to date by the table (they move
/// when it grows), so that following a reference is an inline lookup.
extern const HandleSlot<Object*>* g_slots;
extern uint32_t g_count;
}  // namespace object_handles

/// Index and generation of an object's handle slot; index 0 is the null handle.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

/// Base of everything a `Ref` can point to: scene objects and components.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    ObjectId Id() const { return _id; }

protected:
    Object();

private:
    ObjectId _id;
};

/// Untyped part of a reference; used by the engine's reflection to read and remap references.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(ObjectId id) : _id(id) {}
    ObjectId Id() const { return _id; }
    void SetId(ObjectId id) { _id = id; }
    /// The object, or nullptr when unset or destroyed.
    Object* GetObject() const {
        if (_id.index >= object_handles::g_count)
            return nullptr;
        const HandleSlot<Object*>& slot = object_handles::g_slots[_id.index];
        return slot.live && slot.generation == _id.generation ? slot.value : nullptr;
    }
    void Reset() { _id = {}; }

protected:
    ObjectId _id;
};

/// Weak reference to a scene object or component (or to an interface a component implements).
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Assign(other.Get());
    }

    Ref& operator=(T* target) {
        Assign(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    /// The target, or nullptr when unset or destroyed.
    T* Get() const {
        Object* object = GetObject();
        if (!object)
            return nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(object);
        } else {
            return dynamic_cast<T*>(object);
        }
    }
    /// The presence test: set and its object still exists.
    explicit operator bool() const { return GetObject() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const Ref& other) const { return _id == other._id; }
    bool operator==(const T* other) const { return Get() == other; }

private:
    void Assign(T* target) {
        if (!target) {
            _id = {};
            return;
        }
        if constexpr (std::is_base_of_v<Object, T>) {
            _id = static_cast<const Object*>(target)->Id();
        } else {
            _id = dynamic_cast<const Object*>(target)->Id();
        }
    }
};
