/*
 * Stores a callable inside the object itself and reaches it through two plain function pointers,
 * so no virtual class or heap block is needed. Emplace builds the callable and sets both pointers,
 * CopyFrom duplicates it through _manage, and Clear destroys it. Both pointers are null exactly
 * when the slot is empty.
 */
#pragma once
/// Callback slots that never touch the heap: the callable is stored in place (a lambda capturing a
/// few pointers or values), so action slots and completion callbacks cost nothing per frame.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <class Signature, size_t Capacity = 48>
class InlineFunction;

template <class R, class... Args, size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    // The condition keeps this template from taking another InlineFunction of the same type.
    // Otherwise a non-const source would match it better than the copy constructor, and the slot
    // would try to store a whole slot inside itself.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
    InlineFunction(F&& f) {
        Emplace(std::forward<F>(f));
    }
    // No move constructor exists, so moving a slot copies the callable and leaves the source set.
    InlineFunction(const InlineFunction& other) { CopyFrom(other); }
    InlineFunction& operator=(const InlineFunction& other) {
        // On self-assignment, Clear would destroy the callable before it could be copied.
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
    InlineFunction& operator=(F&& f) {
        Clear();
        Emplace(std::forward<F>(f));
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }
    ~InlineFunction() { Clear(); }

    explicit operator bool() const { return _invoke != nullptr; }
    // Needs a set callable, as it calls through _invoke without a test; Invoke accepts an empty
    // slot but drops the result.
    R operator()(Args... args) const { return _invoke(_storage, std::forward<Args>(args)...); }
    /// Calls the callable if one is set.
    void Invoke(Args... args) const {
        if (_invoke)
            _invoke(_storage, std::forward<Args>(args)...);
    }

private:
    template <class F>
    void Emplace(F&& f) {
        using Callable = std::decay_t<F>;
        // With the default 48 bytes, six 8-byte pointers just fit; a larger capture stops the
        // build.
        static_assert(sizeof(Callable) <= Capacity, "callable too large for an inline slot");
        static_assert(alignof(Callable) <= alignof(std::max_align_t));
        new (_storage) Callable(std::forward<F>(f));
        // A lambda without captures converts to a plain function pointer, and the type Callable
        // survives only inside it. The const_cast lets a mutable callable change its own state
        // through a const call.
        _invoke = [](const void* storage, Args... args) -> R {
            return (*static_cast<Callable*>(const_cast<void*>(storage)))(std::forward<Args>(args)...);
        };
        // One pointer does two jobs: with a source it copy-constructs into dst, with null it
        // destroys dst. Callables must therefore be copyable.
        _manage = [](void* dst, const void* src) {
            if (src) {
                new (dst) Callable(*static_cast<const Callable*>(src));
            } else {
                static_cast<Callable*>(dst)->~Callable();
            }
        };
    }
    void CopyFrom(const InlineFunction& other) {
        if (!other._invoke)
            return;
        // Expects an empty destination, as nothing is destroyed here. The pointers are set after
        // the copy, so if copying throws, the slot still counts as empty and Clear won't destroy
        // an object that was never built.
        other._manage(_storage, other._storage);
        _invoke = other._invoke;
        _manage = other._manage;
    }
    void Clear() {
        if (_manage)
            _manage(_storage, nullptr);
        _invoke = nullptr;
        _manage = nullptr;
    }

    // Raw bytes hold no object until Emplace or CopyFrom builds one; the alignment matches the
    // limit asserted in Emplace.
    alignas(std::max_align_t) unsigned char _storage[Capacity];
    R (*_invoke)(const void*, Args...) = nullptr;
    void (*_manage)(void*, const void*) = nullptr;
};

/// A callback slot without arguments, replaced by assignment.
using Action = InlineFunction<void()>;
