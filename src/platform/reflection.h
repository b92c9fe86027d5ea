#pragma once
/// Reflection of components: each type registers its name, a factory, its configured fields and its
/// named entry points. One registration serves scene and template loading, copying, the scene dump
/// and calls by name from animation events and buttons.
///
///     class Spinner : public Component {
///         LK_COMPONENT(Spinner)
///         float _speed = 90;
///         void Flip();
///     };
///     // spinner.cpp
///     LK_REGISTER_COMPONENT(Spinner, "Spinner")
///     void Spinner::Reflect(Reflector<Spinner>& r) { r.Field("_speed", &Spinner::_speed); r.Method("Flip",
///     &Spinner::Flip); }

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

class Collider;
class Component;
class GameObject;

struct FieldInfo;

namespace reflection {

/// The kinds of configured value; the engine reads each kind from files, copies and dumps it.
enum class ValueKind {
    Bool,
    Int,
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    Number,     // a whole number stored in another type: enumerations, layer masks
    Reference,  // a Ref<T>
    Asset,      // a std::shared_ptr to a material, controller, sprite or mesh
    List,       // a std::vector of any kind
    Struct,     // a plain struct with a Reflect function: an object of its fields
};

/// What the engine needs to know of a field's type, without knowing the type: made once per type
/// by TypeOf<T>.
struct ValueType {
    ValueKind kind = ValueKind::Bool;
    int (*getNumber)(const void* value) = nullptr;
    void (*setNumber)(void* value, int number) = nullptr;
    RefBase* (*reference)(void* value) = nullptr;
    /// Which object of a resolved path the reference names (the object, its transform, a component).
    Object* (*match)(GameObject& object, Component* named) = nullptr;
    const char* assetKind = nullptr;
    std::shared_ptr<void> (*getAsset)(const void* value) = nullptr;
    void (*setAsset)(void* value, std::shared_ptr<void> asset) = nullptr;
    const ValueType* element = nullptr;
    size_t (*size)(const void* list) = nullptr;
    /// Makes the list `size` default elements long.
    void (*resize)(void* list, size_t size) = nullptr;
    void* (*at)(void* list, size_t index) = nullptr;
    const std::vector<FieldInfo>& (*fields)() = nullptr;
};

template <class T, class = void>
struct TypeOf;

}  // namespace reflection

/// One configured field: its name, where it sits in its owner and its type.
struct FieldInfo {
    std::string name;
    std::function<void*(void*)> access;
    const reflection::ValueType* type = nullptr;
};

/// A named entry point without arguments.
struct MethodInfo {
    std::string name;
    std::function<void(Component*)> invoke;
};

/// What the engine knows of one reflected type.
struct TypeInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract and struct types
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    bool hearsTriggers = false;     // overrides a trigger hook; physics skips trigger pairs nobody hears
    bool hearsTriggerStay = false;  // overrides OnTriggerStay; a step's stays go only to those
    // Overrides Update / FixedUpdate: the frame calls those hooks only on components that have them.
    bool hasUpdate = false;
    bool hasFixedUpdate = false;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
};

namespace TypeRegistry {
void Register(const TypeInfo& type);
const TypeInfo* Find(std::string_view name);
const std::vector<const TypeInfo*>& All();
/// Calls the named entry point on every component of `object` that has one; false if none had it.
bool InvokeOnObject(GameObject& object, std::string_view method);
}  // namespace TypeRegistry

template <class Owner>
class Reflector;

namespace reflection {

template <class T>
const std::vector<FieldInfo>& StructFields();
template <class T>
Object* MatchTarget(GameObject& object, Component* named);

template <ValueKind KIND>
struct LeafType {
    static const ValueType& Get() {
        static const ValueType type{.kind = KIND};
        return type;
    }
};

template <>
struct TypeOf<bool> : LeafType<ValueKind::Bool> {};
template <>
struct TypeOf<int> : LeafType<ValueKind::Int> {};
template <>
struct TypeOf<float> : LeafType<ValueKind::Float> {};
template <>
struct TypeOf<double> : LeafType<ValueKind::Double> {};
template <>
struct TypeOf<std::string> : LeafType<ValueKind::String> {};
template <>
struct TypeOf<Vector2> : LeafType<ValueKind::Vector2> {};
template <>
struct TypeOf<Vector3> : LeafType<ValueKind::Vector3> {};
template <>
struct TypeOf<Vector4> : LeafType<ValueKind::Vector4> {};
template <>
struct TypeOf<Quaternion> : LeafType<ValueKind::Quaternion> {};
template <>
struct TypeOf<Color> : LeafType<ValueKind::Color> {};

/// Enumerations are stored by number.
template <class E>
struct TypeOf<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const ValueType& Get() {
        static const ValueType type{
            .kind = ValueKind::Number,
            .getNumber = [](const void* v) { return static_cast<int>(*static_cast<const E*>(v)); },
            .setNumber = [](void* v, int number) { *static_cast<E*>(v) = static_cast<E>(number); }};
        return type;
    }
};

template <class T>
struct TypeOf<Ref<T>> {
    static const ValueType& Get() {
        static const ValueType type{.kind = ValueKind::Reference,
                                    .reference = [](void* v) -> RefBase* { return static_cast<Ref<T>*>(v); },
                                    .match = &MatchTarget<T>};
        return type;
    }
};

template <class T>
struct TypeOf<std::shared_ptr<T>> {
    static const ValueType& Get() {
        static const ValueType type{.kind = ValueKind::Asset,
                                    .assetKind = T::ASSET_KIND,
                                    .getAsset = [](const void* v) -> std::shared_ptr<void> {
                                        return *static_cast<const std::shared_ptr<T>*>(v);
                                    },
                                    .setAsset =
                                        [](void* v, std::shared_ptr<void> asset) {
                                            *static_cast<std::shared_ptr<T>*>(v) =
                                                std::static_pointer_cast<T>(asset);
                                        }};
        return type;
    }
};

template <class T>
struct TypeOf<std::vector<T>> {
    static const ValueType& Get() {
        static const ValueType type{
            .kind = ValueKind::List,
            .element = &TypeOf<T>::Get(),
            .size = [](const void* v) { return static_cast<const std::vector<T>*>(v)->size(); },
            .resize = [](void* v, size_t size) { static_cast<std::vector<T>*>(v)->assign(size, T{}); },
            .at = [](void* v, size_t index) -> void* { return &(*static_cast<std::vector<T>*>(v))[index]; }};
        return type;
    }
};

/// Plain structs with a static Reflect function are read as JSON objects of their fields.
template <class T>
struct TypeOf<T, std::enable_if_t<std::is_class_v<T> &&
                                  std::is_same_v<decltype(&T::Reflect), void (*)(Reflector<T>&)> &&
                                  !std::is_base_of_v<Component, T>>> {
    static const ValueType& Get() {
        static const ValueType type{.kind = ValueKind::Struct, .fields = &StructFields<T>};
        return type;
    }
};

}  // namespace reflection

/// Collects the fields and entry points of one type during its registration.
template <class Owner>
class Reflector {
public:
    explicit Reflector(TypeInfo& info) : _info(info) {}

    template <class F>
    Reflector& Field(const char* name, F Owner::*member) {
        FieldInfo field;
        field.name = name;
        field.access = [member](void* owner) -> void* { return &(Cast(owner)->*member); };
        field.type = &reflection::TypeOf<F>::Get();
        _info.fields.push_back(std::move(field));
        return *this;
    }

    Reflector& Method(const char* name, void (Owner::*method)()) {
        static_assert(std::is_base_of_v<Component, Owner>, "only components have entry points");
        _info.methods.push_back({name, [method](Component* c) { (static_cast<Owner*>(c)->*method)(); }});
        return *this;
    }

    /// Adds the fields and entry points of a reflected base class.
    template <class Base>
    Reflector& Inherit() {
        static_assert(std::is_base_of_v<Base, Owner>);
        Reflector<Base> base(_info);
        Base::Reflect(base);
        return *this;
    }

private:
    static Owner* Cast(void* owner) {
        if constexpr (std::is_base_of_v<Component, Owner>) {
            return static_cast<Owner*>(static_cast<Component*>(owner));
        } else {
            return static_cast<Owner*>(owner);
        }
    }
    TypeInfo& _info;
};

namespace reflection {

template <class T>
const std::vector<FieldInfo>& StructFields() {
    static const std::vector<FieldInfo> fields = [] {
        TypeInfo info;
        Reflector<T> r(info);
        T::Reflect(r);
        return info.fields;
    }();
    return fields;
}

// Whether T (or a base between it and Component) overrides one of the trigger hooks.
template <class T>
constexpr bool HearsTriggers() {
    using Hook = void (Component::*)(Collider&);
    return !std::is_same_v<decltype(&T::OnTriggerEnter), Hook> ||
           !std::is_same_v<decltype(&T::OnTriggerStay), Hook> ||
           !std::is_same_v<decltype(&T::OnTriggerExit), Hook>;
}

template <class T>
constexpr bool HearsTriggerStay() {
    return !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>;
}

// Whether T (or a base between it and Component) overrides the given per-frame hook.
template <class T>
constexpr bool HasUpdate() {
    return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
}
template <class T>
constexpr bool HasFixedUpdate() {
    return !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
}

template <class T>
const TypeInfo& MakeComponentType(const char* name) {
    static TypeInfo info = [name] {
        TypeInfo made;
        made.name = name;
        made.hearsTriggers = HearsTriggers<T>();
        made.hearsTriggerStay = HearsTriggerStay<T>();
        made.hasUpdate = HasUpdate<T>();
        made.hasFixedUpdate = HasFixedUpdate<T>();
        if constexpr (!std::is_abstract_v<T>)
            made.create = [] { return std::unique_ptr<Component>(new T()); };
        Reflector<T> r(made);
        T::Reflect(r);
        return made;
    }();
    return info;
}

struct AutoRegister {
    explicit AutoRegister(const TypeInfo& (*type)()) { TypeRegistry::Register(type()); }
};

}  // namespace reflection

#define LK_CONCAT_INNER(a, b) a##b
#define LK_CONCAT(a, b) LK_CONCAT_INNER(a, b)

/// Declares the reflection hooks of a component class; put it first in the class body. Every
/// component class needs its own, a class derived from another component too: the frame calls
/// Update and FixedUpdate only on classes whose type says they override them.
#define LK_COMPONENT(TYPE)                       \
public:                                          \
    static const ::TypeInfo& StaticType();       \
    const ::TypeInfo& GetType() const override { \
        return StaticType();                     \
    }                                            \
    static void Reflect(::Reflector<TYPE>& r);   \
                                                 \
private:

/// Declares the reflection hook of a plain configured struct.
#define LK_STRUCT(TYPE) \
public:                 \
    static void Reflect(::Reflector<TYPE>& r);

/// Registers a component type under its scene-file name; put it in the component's source file.
#define LK_REGISTER_COMPONENT(TYPE, NAME)                   \
    const ::TypeInfo& TYPE::StaticType() {                  \
        return ::reflection::MakeComponentType<TYPE>(NAME); \
    }                                                       \
    static const ::reflection::AutoRegister LK_CONCAT(s_autoRegister, __LINE__){&TYPE::StaticType};
