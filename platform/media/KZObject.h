#pragma once

// Reference-counted objects of the media layer: the base of every reference
// that the audio-server toolbox and the streaming framework hand out, plain
// values (strings, numbers, dictionaries) over KQValue, derived objects made
// from class tables of function pointers, and classes registered at run time
// with a block of zero-filled storage.
//
// Every Create/Copy function hands out a reference the caller owns (one
// KZRelease); Get functions hand out borrowed ones.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/KQValue.h"

using KZStatus = int32_t;
// Allocators are accepted and ignored: every object comes from the heap.
using KZAllocatorRef = const void*;

// Four-character codes: the first character in the most significant byte.
constexpr uint32_t KZFourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
// "'abcd'" for printable codes, the decimal number otherwise.
std::string KZFourCCString(uint32_t code);

// Status codes of the media layer.
inline constexpr KZStatus kKZParamErr = -16891;             // a required argument is null
inline constexpr KZStatus kKZAllocationErr = -16890;        // an object could not be made
inline constexpr KZStatus kKZNotReadyErr = -16720;          // not activated, unnamed, unsupported transport
inline constexpr KZStatus kKZUnsupportedErr = -16760;       // wrong type or sub-type
inline constexpr KZStatus kKZTimedOutErr = -16764;          // a synchronous resume or suspend timed out
inline constexpr KZStatus kKZUnimplementedErr = -12782;     // the class lacks the operation
inline constexpr KZStatus kKZUnsupportedVersionErr = -12781;  // the class version is below 2
inline constexpr KZStatus kKZNoValueErr = -12784;           // a property that is not there
inline constexpr KZStatus kKZNoFormatErr = -72111;          // no stream format for the audio type
inline constexpr KZStatus kKZNoLatencyErr = -6718;          // a format without latency information

class KZObject {
public:
    KZObject(const KZObject&) = delete;
    KZObject& operator=(const KZObject&) = delete;
    virtual ~KZObject() = default;

    virtual const char* typeName() const = 0;
    virtual std::string description() const;
    virtual bool isEqual(const KZObject& other) const { return this == &other; }

    int retainCount() const { return refs_.load(std::memory_order_relaxed); }

protected:
    KZObject() = default;
    // Runs once the last reference is gone, before the destructor.
    virtual void finalize() {}

private:
    friend KZObject* KZRetain(KZObject*);
    friend void KZRelease(KZObject*);
    std::atomic<int> refs_{1};
};

using KZTypeRef = KZObject*;

// Null-safe.
KZTypeRef KZRetain(KZTypeRef object);
void KZRelease(KZTypeRef object);
// Null equals only null.
bool KZEqual(KZTypeRef a, KZTypeRef b);
// "(null)" for null.
std::string KZCopyDescriptionText(KZTypeRef object);

// An owning handle for code that is not bound to manual counting.
template <class T = KZObject>
class KZRef {
public:
    KZRef() = default;
    // Adopts a reference the caller owned.
    static KZRef adopt(T* object) { KZRef r; r.object_ = object; return r; }
    static KZRef retain(T* object) { KZRetain(object); return adopt(object); }
    KZRef(const KZRef& o) : object_(o.object_) { KZRetain(object_); }
    KZRef(KZRef&& o) noexcept : object_(o.object_) { o.object_ = nullptr; }
    KZRef& operator=(KZRef o) noexcept { std::swap(object_, o.object_); return *this; }
    ~KZRef() { KZRelease(object_); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives up ownership.
    T* release() { T* o = object_; object_ = nullptr; return o; }
    // For out-arguments: `Copy(..., ref.out())`.
    KZTypeRef* out() { KZRelease(object_); object_ = nullptr; return reinterpret_cast<KZTypeRef*>(&object_); }

private:
    T* object_ = nullptr;
};

// Values: strings, numbers, dictionaries and the rest of KQValue.
class KZValue final : public KZObject {
public:
    explicit KZValue(KQValue value) : value_(std::move(value)) {}
    const char* typeName() const override;
    std::string description() const override;
    bool isEqual(const KZObject& other) const override;
    const KQValue& value() const { return value_; }

private:
    KQValue value_;
};

KZTypeRef KZStringCreate(std::string_view text);
KZTypeRef KZNumberCreateInt64(int64_t value);
KZTypeRef KZNumberCreateDouble(double value);
KZTypeRef KZDictionaryCreate(KQDictionary dictionary);
// The value of a KZValue; nullptr for other objects and null.
const KQValue* KZValueGet(KZTypeRef object);
// The object as a 64-bit integer when it is a number; nullopt otherwise.
std::optional<int64_t> KZNumberGetInt64(KZTypeRef object);
bool KZIsDictionary(KZTypeRef object);

// Classes registered at run time (once, under a once predicate of the
// caller's): an instance is an object with `storageSize` zero-filled bytes.
struct KZRuntimeClass {
    const char* className;
    size_t storageSize;
    // Called before the storage goes away; may be null.
    void (*finalize)(KZTypeRef instance);
    // The description; may be null ("<className %p>").
    std::string (*copyDescription)(KZTypeRef instance);
};
using KZTypeID = uint32_t;
inline constexpr KZTypeID kKZNotATypeID = 0;
KZTypeID KZRuntimeRegisterClass(const KZRuntimeClass* cls);
// nullptr for an unknown type.
KZTypeRef KZRuntimeCreateInstance(KZAllocatorRef allocator, KZTypeID type);
void* KZRuntimeGetStorage(KZTypeRef instance);
KZTypeID KZGetTypeID(KZTypeRef object);
// A UUID object; nullptr when the text is no UUID.
KZTypeRef KZUUIDCreateFromString(std::string_view text);
