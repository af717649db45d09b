#pragma once

// The root object of every system class and the class registry.
//
//   class VXFoo : public KQObject {
//       KQ_CLASS(VXFoo, KQObject)
//   public:
//       ...
//   };
//
// KQ_CLASS gives `kqClass()`, the `className()` / `objectClass()` overrides
// and lets the registry build the object. `KQ_REGISTER_CLASS(VXFoo)` in a
// .cpp makes the class creatable by name (`KQClass::named("VXFoo")->create()`)
// from the moment its library is loaded, including bundles opened with dlopen.
// In a static library the registering object file must be linked for that to
// happen, so keep the macro beside code that is referenced.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/KQAutoreleasePool.h"

class KQClass;
class KQObject;

namespace kq::detail {

using ClassFactoryFn = std::shared_ptr<KQObject> (*)();

// Friend of every KQ_CLASS class so the registry may call its protected
// factory or constructor.
template <class T>
struct ClassFactory {
    // The class's own init() (one that makes a T); else its constructor, so
    // an init() inherited from a superclass never builds the superclass in
    // its place; else whatever init() there is (a class that cannot be made
    // directly).
    static std::shared_ptr<KQObject> create() {
        if constexpr (requires { { T::init() } -> std::convertible_to<std::shared_ptr<T>>; }) {
            return T::init();
        } else if constexpr (requires { new T(); }) {
            return std::shared_ptr<T>(new T());
        } else {
            return T::init();
        }
    }
};

// While one lives on a thread, the classes that thread registers from the
// shared object `imagePath` (a bundle's static initialisers during dlopen)
// belong to `owner`, the bundle object. Classes of other libraries the load
// pulls in stay the platform's. Scopes nest; the bundle loader holds one
// around each load.
class ClassOwnerScope {
public:
    ClassOwnerScope(const KQObject* owner, std::string imagePath);
    ~ClassOwnerScope();
    ClassOwnerScope(const ClassOwnerScope&) = delete;
    ClassOwnerScope& operator=(const ClassOwnerScope&) = delete;

private:
    const KQObject* previousOwner_;
    std::string previousImage_;
};

// Registers a factory at load time; unregisters it when the library unloads.
class ClassRegistrar {
public:
    ClassRegistrar(const KQClass* cls, ClassFactoryFn factory);
    ~ClassRegistrar();
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

private:
    const KQClass* cls_;
    ClassFactoryFn factory_;
};

}  // namespace kq::detail

class KQClass {
public:
    // The class registered under `name` by KQ_REGISTER_CLASS or by a first use
    // of its kqClass(); nullptr when none is known.
    static const KQClass* named(std::string_view name);

    const std::string& name() const { return name_; }
    const KQClass* superclass() const { return superclass_; }
    // Reflexive: a class is a subclass of itself.
    bool isSubclassOfClass(const KQClass* other) const;
    // A new instance, or nullptr when the class registered no factory.
    std::shared_ptr<KQObject> create() const;
    bool canCreate() const;

    // The bundle whose load registered the class; nullptr for the platform's
    // own classes. Two bundles that carry one helper class each get a class
    // object of their own under the same name.
    const KQObject* owner() const { return owner_; }
    // The class `owner` registered under `name`, else the platform's (an
    // unowned class); nullptr when neither exists.
    static const KQClass* namedInOwner(std::string_view name, const KQObject* owner);
    // Every class `owner` registered, in registration order.
    static std::vector<const KQClass*> classesOwnedBy(const KQObject* owner);

    // Used by KQ_CLASS; returns the one class object for (name, type).
    static const KQClass* registerClass(const char* name, const KQClass* superclass,
                                        const std::type_info& type);

private:
    friend class kq::detail::ClassRegistrar;
    KQClass(std::string name, const KQClass* superclass, const std::type_info& type, const KQObject* owner)
        : name_(std::move(name)), superclass_(superclass), type_(&type), owner_(owner) {}

    std::string name_;
    const KQClass* superclass_;
    const std::type_info* type_;
    const KQObject* owner_;
};

class KQObject : public std::enable_shared_from_this<KQObject> {
public:
    virtual ~KQObject();

    static const KQClass* kqClass();
    virtual const KQClass* objectClass() const;
    virtual std::string className() const;

    // "<Name: 0x...>"
    virtual std::string description() const;
    // Identity unless a subclass says otherwise.
    virtual bool isEqual(const KQObject& other) const;
    virtual uint64_t hash() const;
    // Classes that can be copied override this; the base treats a copy as a
    // programming error.
    virtual std::shared_ptr<KQObject> copy() const;

    bool isKindOfClass(const KQClass* cls) const;
    bool isMemberOfClass(const KQClass* cls) const { return objectClass() == cls; }

protected:
    KQObject() = default;
    KQObject(const KQObject&) = default;
    KQObject& operator=(const KQObject&) = default;
};

#define KQ_CLASS(Name, Base)                                                                   \
public:                                                                                        \
    static const ::KQClass* kqClass() {                                                        \
        static const ::KQClass* cls = ::KQClass::registerClass(#Name, Base::kqClass(), typeid(Name)); \
        return cls;                                                                            \
    }                                                                                          \
    const ::KQClass* objectClass() const override { return kqClass(); }                        \
    std::string className() const override { return kqClass()->name(); }                       \
    friend struct ::kq::detail::ClassFactory<Name>;                                            \
                                                                                               \
private:

#define KQ_CONCAT_INNER(a, b) a##b
#define KQ_CONCAT(a, b) KQ_CONCAT_INNER(a, b)

#define KQ_REGISTER_CLASS(Name)                                                                \
    namespace {                                                                                \
    const ::kq::detail::ClassRegistrar KQ_CONCAT(kqClassRegistrar_, __LINE__){                  \
        Name::kqClass(), &::kq::detail::ClassFactory<Name>::create};                           \
    }

namespace kq {

// Checked casts: nullptr when the object is not a T (or is null).
template <class T, class U>
auto as(const std::shared_ptr<U>& object) {
    using Target = std::conditional_t<std::is_const_v<U>, const T, T>;
    return std::dynamic_pointer_cast<Target>(object);
}

template <class T, class U>
auto as(U* object) {
    using Target = std::conditional_t<std::is_const_v<U>, const T, T>;
    return dynamic_cast<Target*>(object);
}

template <class T, class U>
bool isKindOf(const std::shared_ptr<U>& object) {
    return as<T>(object) != nullptr;
}

template <class T, class U>
bool isKindOf(U* object) {
    return as<T>(object) != nullptr;
}

template <class T, class U>
    requires(!std::is_pointer_v<U>)
bool isKindOf(const U& object) {
    return dynamic_cast<const T*>(&object) != nullptr;
}

// A weak pointer of the exact type of `self`, sharing its owner's control
// block; empty while `self` is not yet owned by a shared_ptr.
template <class T>
std::weak_ptr<T> weakSelf(T* self) {
    auto owner = self->weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<T>(owner, self);
}

// A weak pointer to one protocol (base class) of `self`, so an object that
// adopts many protocols hands out one weak delegate pointer per protocol.
template <class P, class T>
std::weak_ptr<P> weakAs(T* self) {
    auto owner = self->weak_from_this().lock();
    if (!owner) return {};
    return std::shared_ptr<P>(owner, static_cast<P*>(self));
}

}  // namespace kq

// Capture-list entry for a block that must not keep its owner alive.
#define KQ_WEAK_SELF weakSelf = ::kq::weakSelf(this)
