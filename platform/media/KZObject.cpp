/*
 * Implements reference counting, the value objects, and two kinds of objects whose behaviour comes
 * from caller-supplied callbacks. Runtime instances find their class through a locked registry
 * indexed by type ID, while derived objects carry a pointer to their class table. Both own a
 * zero-filled storage block that lives until the destructor, so the finalize callback can still
 * use it. The accessors recognise their own kind by dynamic_cast and give null or zero for any
 * other object.
 */
#include "platform/media/KZObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/KZDerivedObject.h"

std::string KZFourCCString(uint32_t code) {
    char text[7] = {'\'', char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\'', 0};
    for (int i = 1; i < 5; ++i) {
        // Works whether char is signed or not: bytes from 0x80 up are either negative, so below
        // 0x20, or above 0x7e. 0x6C70636D gives 'lpcm' in quotes, while 1 gives plain "1".
        if (text[i] < 0x20 || text[i] > 0x7e) return std::to_string(code);
    }
    return text;
}

std::string KZObject::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<%s %p>", typeName(), static_cast<const void*>(this));
    return text;
}

KZTypeRef KZRetain(KZTypeRef object) {
    // Relaxed order is enough, since the caller already holds a reference that keeps the object
    // alive.
    if (object) object->refs_.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void KZRelease(KZTypeRef object) {
    if (!object) return;
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes to the object visible before
    // it is torn down.
    if (object->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // Must come before delete, while the derived part and its storage still exist. The delete
        // follows regardless, so retaining the object inside finalize does not keep it alive.
        object->finalize();
        delete object;
    }
}

bool KZEqual(KZTypeRef a, KZTypeRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // The first object's class decides, so with a class-supplied equality callback the order of
    // the arguments can matter.
    return a->isEqual(*b);
}

std::string KZCopyDescriptionText(KZTypeRef object) { return object ? object->description() : "(null)"; }

const char* KZValue::typeName() const {
    switch (value_.kind()) {
        case KQValueKind::String: return "KZString";
        case KQValueKind::Bool:
        case KQValueKind::Int:
        case KQValueKind::UInt:
        case KQValueKind::Double: return "KZNumber";
        case KQValueKind::Dictionary: return "KZDictionary";
        case KQValueKind::Array: return "KZArray";
        case KQValueKind::Data: return "KZData";
        default: return "KZValue";
    }
}

std::string KZValue::description() const {
    // Strings give their bare text, which is what "%@" then puts in a log line.
    if (value_.kind() == KQValueKind::String) return value_.stringValue();
    return value_.description();
}

bool KZValue::isEqual(const KZObject& other) const {
    const auto* o = dynamic_cast<const KZValue*>(&other);
    return o && o->value_ == value_;
}

KZTypeRef KZStringCreate(std::string_view text) { return new KZValue(KQValue(std::string(text))); }
KZTypeRef KZNumberCreateInt64(int64_t value) { return new KZValue(KQValue(value)); }
KZTypeRef KZNumberCreateDouble(double value) { return new KZValue(KQValue(value)); }
KZTypeRef KZDictionaryCreate(KQDictionary dictionary) { return new KZValue(KQValue(std::move(dictionary))); }

const KQValue* KZValueGet(KZTypeRef object) {
    // The cast also yields null for a null object. The pointer returned points into the object and
    // is valid only while the object lives.
    const auto* v = dynamic_cast<const KZValue*>(object);
    return v ? &v->value() : nullptr;
}

std::optional<int64_t> KZNumberGetInt64(KZTypeRef object) {
    const KQValue* v = KZValueGet(object);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->integerValue();
}

bool KZIsDictionary(KZTypeRef object) {
    const KQValue* v = KZValueGet(object);
    return v && v->kind() == KQValueKind::Dictionary;
}

// Run-time classes.
namespace {

std::mutex& runtimeLock() {
    // Allocated once and never freed, like the class list below, so both stay usable while static
    // objects are being destroyed at exit.
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<const KZRuntimeClass*>& runtimeClasses() {
    static auto* v = new std::vector<const KZRuntimeClass*>;
    return *v;
}

// Keeps the class pointer rather than a copy, so the KZRuntimeClass and its name must outlive
// every instance.
class RuntimeInstance final : public KZObject {
public:
    RuntimeInstance(KZTypeID type, const KZRuntimeClass* cls)
        : type_(type), class_(cls), storage_(cls->storageSize ? std::calloc(1, cls->storageSize) : nullptr) {}
    ~RuntimeInstance() override { std::free(storage_); }
    const char* typeName() const override { return class_->className; }
    std::string description() const override {
        if (class_->copyDescription) return class_->copyDescription(const_cast<RuntimeInstance*>(this));
        return KZObject::description();
    }
    void* storage() const { return storage_; }
    KZTypeID type() const { return type_; }

protected:
    void finalize() override {
        if (class_->finalize) class_->finalize(this);
    }

private:
    KZTypeID type_;
    const KZRuntimeClass* class_;
    void* storage_;
};

}  // namespace

KZTypeID KZRuntimeRegisterClass(const KZRuntimeClass* cls) {
    if (!cls || !cls->className) return kKZNotATypeID;
    std::lock_guard guard(runtimeLock());
    runtimeClasses().push_back(cls);
    // IDs are the list position plus one: the first class gets 1, which leaves 0 for
    // kKZNotATypeID. Entries are never removed, so an ID stays valid, and registering the same
    // class twice gives two IDs.
    return KZTypeID(runtimeClasses().size());
}

KZTypeRef KZRuntimeCreateInstance(KZAllocatorRef, KZTypeID type) {
    const KZRuntimeClass* cls = nullptr;
    {
        std::lock_guard guard(runtimeLock());
        if (type == kKZNotATypeID || type > runtimeClasses().size()) return nullptr;
        // The class pointer is copied out under the lock because a concurrent registration may
        // reallocate the list. The allocation then runs without the lock.
        cls = runtimeClasses()[type - 1];
    }
    auto* instance = new RuntimeInstance(type, cls);
    // Null storage is normal for a class with a storageSize of 0 and means a failed allocation
    // otherwise. Plain delete skips the class's finalize callback, which would find no storage.
    if (cls->storageSize && !instance->storage()) {
        delete instance;
        return nullptr;
    }
    return instance;
}

void* KZRuntimeGetStorage(KZTypeRef instance) {
    const auto* i = dynamic_cast<const RuntimeInstance*>(instance);
    return i ? i->storage() : nullptr;
}

KZTypeID KZGetTypeID(KZTypeRef object) {
    const auto* i = dynamic_cast<const RuntimeInstance*>(object);
    return i ? i->type() : kKZNotATypeID;
}

// Derived objects.
namespace {

class DerivedObject final : public KZObject {
public:
    // The storage initialiser calls base(), which reads table_, so table_ must stay declared
    // before storage_. A size of 0 is raised to 1 so that null storage can only mean a failed
    // allocation.
    DerivedObject(const void* table, uint32_t classID)
        : table_(table), classID_(classID), storage_(std::calloc(1, base()->derivedStorageSize ? base()->derivedStorageSize : 1)) {}
    ~DerivedObject() override { std::free(storage_); }
    const KZBaseClass* base() const { return static_cast<const KZClassTableHeader*>(table_)->base; }
    const char* typeName() const override { return "KZDerivedObject"; }
    std::string description() const override {
        if (base()->copyDebugDescription) {
            // The callback hands over an owned text object, released once its characters are
            // copied out. A null result falls back to the default description.
            KZTypeRef text = base()->copyDebugDescription(const_cast<DerivedObject*>(this));
            if (text) {
                std::string s = text->description();
                KZRelease(text);
                return s;
            }
        }
        return KZObject::description();
    }
    bool isEqual(const KZObject& other) const override {
        // The callback may be given an object of any class, so it has to check the kind of its
        // second argument itself.
        if (base()->equal) return base()->equal(const_cast<DerivedObject*>(this), const_cast<KZObject*>(&other));
        return KZObject::isEqual(other);
    }
    const void* table() const { return table_; }
    uint32_t classID() const { return classID_; }
    void* storage() const { return storage_; }

protected:
    void finalize() override {
        if (base()->finalize) base()->finalize(this);
    }

private:
    const void* table_;
    uint32_t classID_;
    void* storage_;
};

const DerivedObject* derived(KZTypeRef object) { return dynamic_cast<const DerivedObject*>(object); }

}  // namespace

KZStatus KZDerivedObjectCreate(KZAllocatorRef, const void* classTable, uint32_t classID, KZTypeRef* out) {
    // The base is checked here because the constructor dereferences it to learn the storage size.
    // On every error path *out is left untouched.
    if (!classTable || !out || !static_cast<const KZClassTableHeader*>(classTable)->base) return kKZParamErr;
    auto* object = new DerivedObject(classTable, classID);
    if (!object->storage()) {
        delete object;
        return kKZAllocationErr;
    }
    *out = object;
    return 0;
}

void* KZDerivedObjectGetStorage(KZTypeRef object) {
    const DerivedObject* d = derived(object);
    return d ? d->storage() : nullptr;
}

const void* KZDerivedObjectGetClassTable(KZTypeRef object) {
    const DerivedObject* d = derived(object);
    return d ? d->table() : nullptr;
}

uint32_t KZDerivedObjectGetClassID(KZTypeRef object) {
    const DerivedObject* d = derived(object);
    return d ? d->classID() : 0;
}

KZStatus KZObjectCopyProperty(KZTypeRef object, const char* key, KZAllocatorRef allocator, KZTypeRef* valueOut) {
    if (!object || !valueOut) return kKZParamErr;
    const DerivedObject* d = derived(object);
    // These checks run before *valueOut is cleared, so a caller that gets kKZUnimplementedErr
    // still has its old value there.
    if (!d || !d->base()->copyProperty) return kKZUnimplementedErr;
    *valueOut = nullptr;
    return d->base()->copyProperty(object, key, allocator, valueOut);
}

KZStatus KZObjectSetProperty(KZTypeRef object, const char* key, KZTypeRef value) {
    if (!object) return kKZParamErr;
    const DerivedObject* d = derived(object);
    if (!d || !d->base()->setProperty) return kKZUnimplementedErr;
    return d->base()->setProperty(object, key, value);
}

int64_t KZObjectGetInt64Property(KZTypeRef object, const char* key) {
    KZTypeRef value = nullptr;
    // Returns 0 alike for a failed copy, a missing value, a value that is no number and a stored
    // zero; callers that must tell these apart need KZObjectCopyProperty.
    if (KZObjectCopyProperty(object, key, nullptr, &value) != 0) return 0;
    const int64_t n = KZNumberGetInt64(value).value_or(0);
    KZRelease(value);
    return n;
}

KZTypeRef KZUUIDCreateFromString(std::string_view text) {
    const auto uuid = KQUUID::initWithUUIDString(text);
    if (!uuid) return nullptr;
    return new KZValue(KQValue(*uuid));
}
