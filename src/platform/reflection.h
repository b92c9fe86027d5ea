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

namespace reflection {

/// Opaque view of one value in a scene or template file.
struct Node {
    const void* value = nullptr;
};
/// Engine-side state of one file being read (its name, the JSON path, pending references, errors).
class LoadContext;
/// Engine-side state of one copy (the map from original objects to their copies).
class CopyContext;
/// Engine-side JSON writer used by the scene dump.
class DumpWriter;

// Leaf readers; on a mismatch they report "<file>: <json path>: expected ..." and return false.
bool Read(const Node&, bool&, LoadContext&);
bool Read(const Node&, int&, LoadContext&);
bool Read(const Node&, float&, LoadContext&);
bool Read(const Node&, double&, LoadContext&);
bool Read(const Node&, std::string&, LoadContext&);
bool Read(const Node&, Vector2&, LoadContext&);
bool Read(const Node&, Vector3&, LoadContext&);
bool Read(const Node&, Vector4&, LoadContext&);
bool Read(const Node&, Quaternion&, LoadContext&);
bool Read(const Node&, Color&, LoadContext&);
void Write(DumpWriter&, bool);
void Write(DumpWriter&, int);
void Write(DumpWriter&, float);
void Write(DumpWriter&, double);
void Write(DumpWriter&, const std::string&);
void Write(DumpWriter&, const Vector2&);
void Write(DumpWriter&, const Vector3&);
void Write(DumpWriter&, const Vector4&);
void Write(DumpWriter&, const Quaternion&);
void Write(DumpWriter&, const Color&);

/// Finds the referenced target on a resolved scene object (itself, its transform or a component);
/// `named` is the component a path named with ":Type", if any, which must then match.
using RefMatcher = Object* (*)(GameObject& object, Component* named);
bool ReadRef(const Node&, RefBase&, RefMatcher, const char* expected, LoadContext&);
void CopyRef(const RefBase& source, RefBase& copy, CopyContext&);
void WriteRef(DumpWriter&, const RefBase&);

/// Assets by "kind:name" (materials, controllers, sprites); loaders are registered by the engine.
bool ReadAsset(const Node&, std::shared_ptr<void>& asset, const char* kind, LoadContext&);
void WriteAsset(DumpWriter&, const void* asset);

bool ExpectArray(const Node&, size_t& size, LoadContext&);
Node ArrayItem(const Node&, size_t index, LoadContext&);
bool ExpectObject(const Node&, LoadContext&);
bool Member(const Node&, std::string_view name, Node& out);
/// Every member name of an object node, in file order.
std::vector<std::string> MemberNames(const Node&);
void PushPath(LoadContext&, std::string_view segment);
void PopPath(LoadContext&);
void Error(LoadContext&, std::string_view expected);
void BeginArray(DumpWriter&);
void EndArray(DumpWriter&);
void BeginObject(DumpWriter&);
void Key(DumpWriter&, std::string_view);
void EndObject(DumpWriter&);

}  // namespace reflection

/// One configured field: its name and how to read, copy and dump it.
struct FieldInfo {
    std::string name;
    std::function<void*(void*)> access;
    bool (*read)(const reflection::Node&, void* field, reflection::LoadContext&) = nullptr;
    void (*copy)(const void* source, void* copy, reflection::CopyContext&) = nullptr;
    void (*dump)(reflection::DumpWriter&, const void* field) = nullptr;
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
    bool hearsTriggers = false;  // overrides a trigger hook; physics skips trigger pairs nobody hears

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

template <class T, class = void>
struct Codec;

template <class T>
struct LeafCodec {
    static bool Read(const Node& n, T& v, LoadContext& c) { return reflection::Read(n, v, c); }
    static void Copy(const T& s, T& d, CopyContext&) { d = s; }
    static void Dump(DumpWriter& w, const T& v) { reflection::Write(w, v); }
};

template <>
struct Codec<bool> : LeafCodec<bool> {};
template <>
struct Codec<int> : LeafCodec<int> {};
template <>
struct Codec<float> : LeafCodec<float> {};
template <>
struct Codec<double> : LeafCodec<double> {};
template <>
struct Codec<std::string> : LeafCodec<std::string> {};
template <>
struct Codec<Vector2> : LeafCodec<Vector2> {};
template <>
struct Codec<Vector3> : LeafCodec<Vector3> {};
template <>
struct Codec<Vector4> : LeafCodec<Vector4> {};
template <>
struct Codec<Quaternion> : LeafCodec<Quaternion> {};
template <>
struct Codec<Color> : LeafCodec<Color> {};

/// Enumerations are stored by number.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const Node& n, E& v, LoadContext& c) {
        int raw = 0;
        if (!reflection::Read(n, raw, c))
            return false;
        v = static_cast<E>(raw);
        return true;
    }
    static void Copy(const E& s, E& d, CopyContext&) { d = s; }
    static void Dump(DumpWriter& w, const E& v) { reflection::Write(w, static_cast<int>(v)); }
};

template <class T>
Object* MatchTarget(GameObject& object, Component* named);

template <class T>
struct Codec<Ref<T>> {
    static bool Read(const Node& n, Ref<T>& v, LoadContext& c) {
        return ReadRef(n, v, &MatchTarget<T>, "a reference \"@/Path\", \"@../Path\" or \"template:Name\"", c);
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, CopyContext& c) { CopyRef(s, d, c); }
    static void Dump(DumpWriter& w, const Ref<T>& v) { WriteRef(w, v); }
};

template <class T>
struct Codec<std::shared_ptr<T>> {
    static bool Read(const Node& n, std::shared_ptr<T>& v, LoadContext& c) {
        std::shared_ptr<void> asset;
        if (!ReadAsset(n, asset, T::ASSET_KIND, c))
            return false;
        v = std::static_pointer_cast<T>(asset);
        return true;
    }
    static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, CopyContext&) { d = s; }
    static void Dump(DumpWriter& w, const std::shared_ptr<T>& v) { WriteAsset(w, v.get()); }
};

template <class T>
struct Codec<std::vector<T>> {
    static bool Read(const Node& n, std::vector<T>& v, LoadContext& c) {
        size_t size = 0;
        if (!ExpectArray(n, size, c))
            return false;
        // Sized before any element is read: pending references point into the elements.
        v.assign(size, T{});
        bool ok = true;
        for (size_t i = 0; i < size; ++i) {
            PushPath(c, std::to_string(i));
            ok = Codec<T>::Read(ArrayItem(n, i, c), v[i], c) && ok;
            PopPath(c);
        }
        return ok;
    }
    static void Copy(const std::vector<T>& s, std::vector<T>& d, CopyContext& c) {
        d.assign(s.size(), T{});
        for (size_t i = 0; i < s.size(); ++i)
            Codec<T>::Copy(s[i], d[i], c);
    }
    static void Dump(DumpWriter& w, const std::vector<T>& v) {
        BeginArray(w);
        for (const T& item : v)
            Codec<T>::Dump(w, item);
        EndArray(w);
    }
};

bool ReadFields(const Node& n, void* owner, const std::vector<FieldInfo>& fields, LoadContext& c);
void CopyFields(const void* source, void* copy, const std::vector<FieldInfo>& fields, CopyContext& c);
void DumpFields(DumpWriter& w, const void* owner, const std::vector<FieldInfo>& fields);

template <class T>
const std::vector<FieldInfo>& StructFields();

/// Plain structs with a static Reflect function are read as JSON objects of their fields.
template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> &&
                                 std::is_same_v<decltype(&T::Reflect), void (*)(Reflector<T>&)> &&
                                 !std::is_base_of_v<Component, T>>> {
    static bool Read(const Node& n, T& v, LoadContext& c) { return ReadFields(n, &v, StructFields<T>(), c); }
    static void Copy(const T& s, T& d, CopyContext& c) { CopyFields(&s, &d, StructFields<T>(), c); }
    static void Dump(DumpWriter& w, const T& v) { DumpFields(w, &v, StructFields<T>()); }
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
        field.read = [](const reflection::Node& n, void* p, reflection::LoadContext& c) {
            return reflection::Codec<F>::Read(n, *static_cast<F*>(p), c);
        };
        field.copy = [](const void* s, void* d, reflection::CopyContext& c) {
            reflection::Codec<F>::Copy(*static_cast<const F*>(s), *static_cast<F*>(d), c);
        };
        field.dump = [](reflection::DumpWriter& w, const void* p) {
            reflection::Codec<F>::Dump(w, *static_cast<const F*>(p));
        };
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
const TypeInfo& MakeComponentType(const char* name) {
    static TypeInfo info = [name] {
        TypeInfo made;
        made.name = name;
        made.hearsTriggers = HearsTriggers<T>();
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

/// Declares the reflection hooks of a component class; put it first in the class body.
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
