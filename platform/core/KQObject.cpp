/*
 * Keeps the process-wide table of KQClass objects and the default behaviour of KQObject. A class
 * enters when its kqClass() first runs registerClass, and a ClassRegistrar then adds the factory
 * that create() looks up. While a ClassOwnerScope lives on a thread, classes whose type object
 * lies in the scope's image are recorded as that owner's, and the rest stay unowned. One mutex
 * guards the whole table, so nothing that may register a class can run while it is held.
 */
#include "platform/core/KQObject.h"
#include "platform/core/KQClassTesting.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQAssert.h"

namespace {

// The mutex guards all three containers. `all` keeps every class object in registration order,
// several of which may share a name; `byName` holds one winner per name, and `factories` lists the
// creatable ones.
struct Registry {
    std::mutex mutex;
    std::map<std::string, KQClass*, std::less<>> byName;
    std::vector<KQClass*> all;
    std::map<const KQClass*, kq::detail::ClassFactoryFn> factories;
};

// Never destroyed: bundles may look classes up while the process exits.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

// Two libraries can each carry a type_info for one inline class, so differing addresses alone
// don't prove differing types.
bool sameType(const std::type_info& a, const std::type_info& b) {
    // Types local to one translation unit ('*' names) are never merged.
    const char* an = a.name();
    const char* bn = b.name();
    if (*an == '*' || *bn == '*') return &a == &b;
    return a == b;
}

// Set by ClassOwnerScope and read by ownerOf; thread-local, so a load on one thread never claims
// classes registered on another.
thread_local const KQObject* tLoadingOwner = nullptr;
thread_local std::string tLoadingImage;

// Falls back to the path as given when it can't be resolved. Both sides of the comparison in
// ownerOf pass through here, so a symlink and its target count as one image.
std::string realPathOf(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (!real) return path;
    std::string result(real);
    ::free(real);
    return result;
}

// The bundle being loaded owns a class whose type object lives in its image.
const KQObject* ownerOf(const std::type_info& type) {
    if (!tLoadingOwner) return nullptr;
    Dl_info info{};
    if (!::dladdr(&type, &info) || !info.dli_fname) return tLoadingOwner;
    return realPathOf(info.dli_fname) == tLoadingImage ? tLoadingOwner : nullptr;
}

}  // namespace

namespace kq::detail {

// The initialisers save the outer scope's values before the body overwrites them; the destructor
// puts them back, so nested scopes must end in reverse order.
ClassOwnerScope::ClassOwnerScope(const KQObject* owner, std::string imagePath)
    : previousOwner_(tLoadingOwner), previousImage_(std::move(tLoadingImage)) {
    tLoadingOwner = owner;
    tLoadingImage = realPathOf(imagePath.c_str());
}

ClassOwnerScope::~ClassOwnerScope() {
    tLoadingOwner = previousOwner_;
    tLoadingImage = std::move(previousImage_);
}

ClassRegistrar::ClassRegistrar(const KQClass* cls, ClassFactoryFn factory) : cls_(cls), factory_(factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.factories[cls] = factory;
    // A creatable class wins the name over one only seen by kqClass().
    auto it = r.byName.find(cls->name());
    if (it == r.byName.end() || !r.factories.count(it->second)) r.byName[cls->name()] = const_cast<KQClass*>(cls);
}

ClassRegistrar::~ClassRegistrar() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.factories.find(cls_);
    // Erased only while the entry still holds this registrar's factory, so a later registration
    // for the same class survives.
    if (it != r.factories.end() && it->second == factory_) r.factories.erase(it);
}

}  // namespace kq::detail

// Search and insertion share one lock, so threads racing on a class get the same object. KQ_CLASS
// evaluates Base::kqClass() as an argument, before the lock is taken here.
const KQClass* KQClass::registerClass(const char* name, const KQClass* superclass, const std::type_info& type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const KQObject* owner = ownerOf(type);
    for (KQClass* c : r.all) {
        if (c->name_ != name || c->superclass_ != superclass) continue;
        // The very same type object is the same class wherever it is asked from.
        if (c->type_ == &type) return c;
        // A platform class seen from a bundle's inline code stays the platform's;
        // a class of the same name in another bundle is that bundle's own.
        if (sameType(*c->type_, type) && (c->owner_ == owner || c->owner_ == nullptr)) return c;
    }
    auto* cls = new KQClass(name, superclass, type, owner);
    r.all.push_back(cls);
    // Leaves an existing holder of the name in place; only a ClassRegistrar may displace it.
    r.byName.try_emplace(cls->name_, cls);
    return cls;
}

const KQClass* KQClass::named(std::string_view name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

KQClassTesting::ScopedClassName::ScopedClassName(std::string name, const KQClass* cls) : name_(std::move(name)) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name_);
    // A null previous_ records that the name was unknown, which tells the destructor to erase the
    // entry instead of restoring one.
    previous_ = it == r.byName.end() ? nullptr : it->second;
    r.byName[name_] = const_cast<KQClass*>(cls);
}

KQClassTesting::ScopedClassName::~ScopedClassName() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (previous_)
        r.byName[name_] = const_cast<KQClass*>(previous_);
    else
        r.byName.erase(name_);
}

const KQClass* KQClass::namedInOwner(std::string_view name, const KQObject* owner) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const KQClass* platform = nullptr;
    for (KQClass* c : r.all) {
        if (c->name_ != name) continue;
        if (owner && c->owner_ == owner) return c;
        // The first unowned class is kept unless it has no factory and a later one does.
        if (!c->owner_ && (!platform || (!r.factories.count(platform) && r.factories.count(c)))) platform = c;
    }
    return platform;
}

std::vector<const KQClass*> KQClass::classesOwnedBy(const KQObject* owner) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<const KQClass*> owned;
    // Without this check a null owner would match every platform class.
    if (!owner) return owned;
    for (KQClass* c : r.all)
        if (c->owner_ == owner) owned.push_back(c);
    return owned;
}

bool KQClass::isSubclassOfClass(const KQClass* other) const {
    for (const KQClass* c = this; c; c = c->superclass_)
        if (c == other) return true;
    return false;
}

// The factory is copied under the lock but called after its release: a constructor may reach a
// first kqClass(), which locks the same non-recursive mutex.
std::shared_ptr<KQObject> KQClass::create() const {
    kq::detail::ClassFactoryFn factory = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.factories.find(this);
        if (it != r.factories.end()) factory = it->second;
    }
    return factory ? factory() : nullptr;
}

bool KQClass::canCreate() const {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.factories.count(this) != 0;
}

KQObject::~KQObject() = default;

const KQClass* KQObject::kqClass() {
    static const KQClass* cls = KQClass::registerClass("KQObject", nullptr, typeid(KQObject));
    return cls;
}

const KQClass* KQObject::objectClass() const { return kqClass(); }

std::string KQObject::className() const { return objectClass()->name(); }

std::string KQObject::description() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
    return '<' + className() + ": " + buffer + '>';
}

bool KQObject::isEqual(const KQObject& other) const { return this == &other; }

// Agrees with the identity in isEqual; a subclass that overrides one must override the other, as
// KQNumber does.
uint64_t KQObject::hash() const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }

std::shared_ptr<KQObject> KQObject::copy() const { KQFatal("-copy is not implemented by " + className()); }

bool KQObject::isKindOfClass(const KQClass* cls) const { return objectClass()->isSubclassOfClass(cls); }
