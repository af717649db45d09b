#pragma once

// Secure coding: the coder interface archivable classes write themselves to
// and read themselves from, the allowed-class sets decoding is limited to,
// and the class objects that stand for plain value kinds.
//
//   class VXRecord : public KQObject, public KQSecureCoding {
//       KQ_CLASS(VXRecord, KQObject)
//   public:
//       static std::shared_ptr<VXRecord> initWithCoder(KQCoder& coder);
//       void encodeWithCoder(KQCoder& coder) const override;
//   };
//   KQ_REGISTER_SECURE_CODING(VXRecord)   // in the .cpp
//
// Only registered classes are ever instantiated by the unarchiver, and only
// after their class was found in the allowed set (a subclass of an allowed
// class counts). As with KQ_REGISTER_CLASS, keep the registration in an
// object file that is linked.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

using KQClassSet = std::set<const KQClass*>;

// "{KQDictionary, VXRecord}" in name order, for messages.
std::string KQClassSetDescription(const KQClassSet& classes);

// Class objects of the value kinds, so they can stand in allowed-class sets
// beside archivable classes. Also found by name: KQClass::named("KQDictionary").
struct KQValueClasses {
    static const KQClass* string();      // "KQString"
    static const KQClass* number();      // "KQNumber": bools, integers and doubles
    static const KQClass* data();        // "KQData"
    static const KQClass* date();        // "KQDate"
    static const KQClass* uuid();        // "KQUUID"
    static const KQClass* null();        // "KQNull", the null marker
    static const KQClass* array();       // "KQArray"
    static const KQClass* dictionary();  // "KQDictionary"
    static const KQClass* set();         // "KQSet"
    // Our collections are one type whether mutable or not.
    static const KQClass* mutableDictionary() { return dictionary(); }
    static const KQClass* mutableArray() { return array(); }
    static const KQClass* mutableSet() { return set(); }

    // Every class above.
    static KQClassSet propertyListClasses();
    // The class a value decodes as: its kind's class, or the object's class;
    // nullptr for nil.
    static const KQClass* classOfValue(const KQValue& value);
};

// A keyed coder. The archiver implements the encode half, the unarchiver the
// decode half; calling the other half raises KQInvalidArchiveOperationException
// or KQInvalidUnarchiveOperationException.
//
// Decoding raises KQInvalidUnarchiveOperationException on malformed input and
// on a class outside the allowed set. A missing key decodes as nil, 0 or NO.
class KQCoder {
public:
    virtual ~KQCoder();

    bool allowsKeyedCoding() const { return true; }
    bool requiresSecureCoding() const { return true; }

    // A nil object writes nothing, so the key reads back as missing.
    virtual void encodeObjectForKey(const KQValue& object, std::string_view key);
    virtual void encodeBoolForKey(bool value, std::string_view key);
    virtual void encodeInt64ForKey(int64_t value, std::string_view key);
    virtual void encodeUInt64ForKey(uint64_t value, std::string_view key);
    virtual void encodeDoubleForKey(double value, std::string_view key);
    void encodeInt32ForKey(int32_t value, std::string_view key) { encodeInt64ForKey(value, key); }
    void encodeIntegerForKey(int64_t value, std::string_view key) { encodeInt64ForKey(value, key); }
    void encodeFloatForKey(float value, std::string_view key) { encodeDoubleForKey(value, key); }

    virtual bool containsValueForKey(std::string_view key) const;
    // The value's class (or, inside collections, each collection's and
    // object's class) must be a kind of one in `classes`. Strings, numbers,
    // data, dates, UUIDs and null markers inside an allowed collection are
    // always admitted: they are inert values.
    virtual KQValue decodeObjectOfClassesForKey(const KQClassSet& classes, std::string_view key);
    KQValue decodeObjectOfClassForKey(const KQClass* cls, std::string_view key) {
        return decodeObjectOfClassesForKey(KQClassSet{cls}, key);
    }
    template <class T>
    std::shared_ptr<T> decodeObjectOfClassForKey(std::string_view key) {
        return decodeObjectOfClassForKey(T::kqClass(), key).template objectAs<T>();
    }
    // A non-number under the key raises; missing gives NO / 0.
    virtual bool decodeBoolForKey(std::string_view key);
    virtual int64_t decodeInt64ForKey(std::string_view key);
    virtual uint64_t decodeUInt64ForKey(std::string_view key);
    virtual double decodeDoubleForKey(std::string_view key);
    int32_t decodeInt32ForKey(std::string_view key) { return static_cast<int32_t>(decodeInt64ForKey(key)); }
    int64_t decodeIntegerForKey(std::string_view key) { return decodeInt64ForKey(key); }
    float decodeFloatForKey(std::string_view key) { return static_cast<float>(decodeDoubleForKey(key)); }
    // Shorthands for the commonest value kinds; "" / empty when missing.
    std::string decodeStringForKey(std::string_view key);
    KQData decodeDataForKey(std::string_view key);

protected:
    KQCoder() = default;
    KQCoder(const KQCoder&) = delete;
    KQCoder& operator=(const KQCoder&) = delete;
};

// Adopted by archivable classes. Decoding goes through the class's static
// `initWithCoder(KQCoder&)` factory, registered with KQ_REGISTER_SECURE_CODING;
// a factory returning nullptr decodes as nil.
class KQSecureCoding {
public:
    virtual ~KQSecureCoding() = default;
    virtual void encodeWithCoder(KQCoder& coder) const = 0;
    static bool supportsSecureCoding() { return true; }
};

namespace kq::detail {

using SecureDecodeFn = std::shared_ptr<KQObject> (*)(KQCoder& coder);
// For classes that cannot adopt KQSecureCoding themselves (KQError).
using SecureEncodeFn = void (*)(const KQObject& object, KQCoder& coder);

class SecureCodingRegistrar {
public:
    SecureCodingRegistrar(const KQClass* cls, SecureDecodeFn decode, SecureEncodeFn encode = nullptr);
    ~SecureCodingRegistrar();
    SecureCodingRegistrar(const SecureCodingRegistrar&) = delete;
    SecureCodingRegistrar& operator=(const SecureCodingRegistrar&) = delete;

private:
    const KQClass* cls_;
};

struct SecureCodingEntry {
    const KQClass* cls = nullptr;
    SecureDecodeFn decode = nullptr;
    SecureEncodeFn encode = nullptr;
};
// By class name, as archives name classes.
bool findSecureCodingClass(std::string_view name, SecureCodingEntry* entry);
void registerSecureCodingAlias(const KQClass* cls, std::string name);

template <class T>
std::shared_ptr<KQObject> secureDecode(KQCoder& coder) {
    return T::initWithCoder(coder);
}

}  // namespace kq::detail

#define KQ_REGISTER_SECURE_CODING(Name)                                                           \
    namespace {                                                                                   \
    const ::kq::detail::SecureCodingRegistrar KQ_CONCAT(kqSecureCodingRegistrar_, __LINE__){       \
        Name::kqClass(), &::kq::detail::secureDecode<Name>};                                      \
    }
