#pragma once

// KQValue: the one immutable value type (nil, null marker, bool, signed and
// unsigned 64-bit integers, double, string, data, date, UUID, array,
// dictionary, set, object) with shared storage, and the copy-on-write
// collections KQArray, KQDictionary and KQSet.
//
// Numbers keep their kind but compare numerically across kinds (bool counts
// as the number 0 or 1). Dictionaries and sets keep their members in one
// total order: kind, then value, so enumeration is the same in every run.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

using KQData = std::vector<uint8_t>;

class KQValue;
class KQArray;
class KQDictionary;
class KQSet;

enum class KQValueKind : uint8_t {
    Nil,
    Null,
    Bool,
    Int,
    UInt,
    Double,
    String,
    Data,
    Date,
    UUID,
    Array,
    Dictionary,
    Set,
    Object,
};

struct KQValueLess {
    bool operator()(const KQValue& a, const KQValue& b) const;
};

namespace kq::detail {
struct NullTag {
    bool operator==(const NullTag&) const = default;
};
using ArrayStore = std::vector<KQValue>;
using DictionaryStore = std::map<KQValue, KQValue, KQValueLess>;
using SetStore = std::set<KQValue, KQValueLess>;
}  // namespace kq::detail

class KQValue {
public:
    using Kind = KQValueKind;

    KQValue() noexcept = default;  // nil
    KQValue(const KQValue&) = default;
    KQValue(KQValue&&) = default;
    // Only a named value takes an assignment: the copy a lookup returns
    // (`dictionary[key] = value`) would take it and change nothing.
    KQValue& operator=(const KQValue&) & = default;
    KQValue& operator=(KQValue&&) & = default;
    ~KQValue() = default;
    KQValue(std::nullptr_t) noexcept {}
    static KQValue null();

    // Only a real bool makes a bool value (no pointer or int slips in here).
    template <class B>
        requires std::same_as<B, bool>
    KQValue(B b) : v_(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    KQValue(T n) {
        if constexpr (std::is_signed_v<T>) {
            v_ = static_cast<int64_t>(n);
        } else {
            v_ = static_cast<uint64_t>(n);
        }
    }
    template <class E>
        requires std::is_enum_v<E>
    explicit KQValue(E e) : KQValue(static_cast<std::underlying_type_t<E>>(e)) {}
    KQValue(double d) : v_(d) {}
    KQValue(float f) : v_(static_cast<double>(f)) {}
    KQValue(long double d) : v_(static_cast<double>(d)) {}
    KQValue(const char* s);  // nullptr gives nil
    KQValue(std::string s);
    KQValue(std::string_view s);
    KQValue(KQData data);
    KQValue(KQDate date) : v_(date) {}
    KQValue(KQUUID uuid) : v_(uuid) {}
    KQValue(const KQArray& array);
    KQValue(const KQDictionary& dictionary);
    KQValue(const KQSet& set);
    KQValue(std::shared_ptr<KQObject> object);  // nullptr gives nil
    // Values never mutate the objects they hold; const objects (errors) are
    // stored as they are.
    template <class T>
        requires(std::is_base_of_v<KQObject, T> && !std::same_as<std::remove_const_t<T>, KQObject>)
    KQValue(std::shared_ptr<T> object)
        : KQValue(std::static_pointer_cast<KQObject>(std::const_pointer_cast<std::remove_const_t<T>>(object))) {}
    KQValue(std::shared_ptr<const KQObject> object)
        : KQValue(std::const_pointer_cast<KQObject>(object)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isSigned() const { return kind() == Kind::Int; }
    bool isUnsigned() const { return kind() == Kind::UInt; }
    bool isInteger() const { return kind() == Kind::Int || kind() == Kind::UInt; }
    bool isDouble() const { return kind() == Kind::Double; }
    // Bool, integers and doubles.
    bool isNumber() const;
    bool isString() const { return kind() == Kind::String; }
    bool isData() const { return kind() == Kind::Data; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isUUID() const { return kind() == Kind::UUID; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isSet() const { return kind() == Kind::Set; }
    bool isObject() const { return kind() == Kind::Object; }

    // Reading rules: numbers convert; a string reads as the platform reads it
    // ("YES", "true", leading digits after optional space and sign); other
    // kinds give 0 / false.
    bool boolValue() const;
    int64_t integerValue() const;
    uint64_t unsignedValue() const;
    double doubleValue() const;
    // A number that is finite and not a boolean (what a setting or a step
    // argument that must be a number may hold); nullopt for anything else.
    std::optional<double> finiteNumberValue() const;
    int32_t intValue() const { return static_cast<int32_t>(integerValue()); }
    // The text of a string; numbers and UUIDs as text; "" otherwise.
    std::string stringValue() const;
    // The stored string without copying, or nullptr when not a string.
    const std::string* stringPointer() const;
    KQData dataValue() const;
    std::shared_ptr<const KQData> dataPointer() const;
    // Reference date when not a date.
    KQDate dateValue() const;
    // The zero UUID when not a UUID.
    KQUUID uuidValue() const;
    // Empty collections when the value is not of that kind.
    KQArray arrayValue() const;
    KQDictionary dictionaryValue() const;
    KQSet setValue() const;
    std::shared_ptr<KQObject> objectValue() const;
    template <class T>
    std::shared_ptr<T> objectAs() const {
        return kq::as<T>(objectValue());
    }

    // Numbers numerically across kinds, collections member by member,
    // objects by isEqual.
    bool isEqual(const KQValue& other) const { return compare(other) == 0; }
    // Total order: kind, then value (numbers as one kind). Consistent with isEqual.
    int compare(const KQValue& other) const;
    // Equal values have equal hashes; strings hash as 64-bit FNV-1a of their bytes.
    uint64_t hash() const;
    // Plist-like text; a string prints as its own text, nil as "(null)".
    std::string description() const;

    friend bool operator==(const KQValue& a, const KQValue& b) { return a.compare(b) == 0; }
    friend bool operator<(const KQValue& a, const KQValue& b) { return a.compare(b) < 0; }

private:
    friend class KQArray;
    friend class KQDictionary;
    friend class KQSet;
    using Storage = std::variant<std::monostate, kq::detail::NullTag, bool, int64_t, uint64_t, double,
                                 std::shared_ptr<const std::string>, std::shared_ptr<const KQData>, KQDate,
                                 KQUUID, std::shared_ptr<kq::detail::ArrayStore>,
                                 std::shared_ptr<kq::detail::DictionaryStore>,
                                 std::shared_ptr<kq::detail::SetStore>, std::shared_ptr<KQObject>>;
    Storage v_;
};

inline bool KQValueLess::operator()(const KQValue& a, const KQValue& b) const { return a.compare(b) < 0; }

class KQArray {
public:
    using const_iterator = kq::detail::ArrayStore::const_iterator;

    KQArray() = default;
    KQArray(std::initializer_list<KQValue> values);
    explicit KQArray(std::vector<KQValue> values);

    size_t count() const { return p_ ? p_->size() : 0; }
    size_t size() const { return count(); }
    bool empty() const { return count() == 0; }
    // Nil when out of range.
    KQValue get(size_t index) const;
    KQValue operator[](size_t index) const { return get(index); }
    KQValue firstObject() const { return get(0); }
    KQValue lastObject() const { return empty() ? KQValue() : get(count() - 1); }
    bool contains(const KQValue& value) const;
    std::optional<size_t> indexOf(const KQValue& value) const;

    void add(KQValue value);
    void insert(KQValue value, size_t index);  // clamped to the end
    void set(size_t index, KQValue value);     // ignored out of range
    void removeAt(size_t index);               // ignored out of range
    void remove(const KQValue& value);         // every equal member
    void removeAll() { p_.reset(); }
    void append(const KQArray& other);

    const_iterator begin() const;
    const_iterator end() const;
    const std::vector<KQValue>& values() const;

    bool isEqual(const KQArray& other) const;
    friend bool operator==(const KQArray& a, const KQArray& b) { return a.isEqual(b); }
    std::string description() const { return KQValue(*this).description(); }

private:
    friend class KQValue;
    explicit KQArray(std::shared_ptr<kq::detail::ArrayStore> p) : p_(std::move(p)) {}
    kq::detail::ArrayStore& mut();
    std::shared_ptr<kq::detail::ArrayStore> p_;
};

class KQDictionary {
public:
    using const_iterator = kq::detail::DictionaryStore::const_iterator;

    KQDictionary() = default;
    KQDictionary(std::initializer_list<std::pair<const KQValue, KQValue>> entries);

    size_t count() const { return p_ ? p_->size() : 0; }
    size_t size() const { return count(); }
    bool empty() const { return count() == 0; }
    // Nil when absent.
    KQValue get(const KQValue& key) const;
    KQValue operator[](const KQValue& key) const { return get(key); }
    KQValue objectForKey(const KQValue& key) const { return get(key); }
    bool contains(const KQValue& key) const;

    // A nil value removes the key; a nil key is ignored.
    void set(const KQValue& key, KQValue value);
    void setObjectForKey(KQValue value, const KQValue& key) { set(key, std::move(value)); }
    void remove(const KQValue& key);
    void removeAll() { p_.reset(); }
    // Entries of `other` replace ours.
    void addEntries(const KQDictionary& other);

    // In key order.
    KQArray allKeys() const;
    KQArray allValues() const;

    const_iterator begin() const;
    const_iterator end() const;

    bool isEqual(const KQDictionary& other) const;
    friend bool operator==(const KQDictionary& a, const KQDictionary& b) { return a.isEqual(b); }
    std::string description() const { return KQValue(*this).description(); }

private:
    friend class KQValue;
    explicit KQDictionary(std::shared_ptr<kq::detail::DictionaryStore> p) : p_(std::move(p)) {}
    kq::detail::DictionaryStore& mut();
    std::shared_ptr<kq::detail::DictionaryStore> p_;
};

class KQSet {
public:
    using const_iterator = kq::detail::SetStore::const_iterator;

    KQSet() = default;
    KQSet(std::initializer_list<KQValue> values);

    size_t count() const { return p_ ? p_->size() : 0; }
    size_t size() const { return count(); }
    bool empty() const { return count() == 0; }
    bool contains(const KQValue& value) const;

    void add(KQValue value);  // nil is ignored
    void remove(const KQValue& value);
    void removeAll() { p_.reset(); }
    void unionWith(const KQSet& other);

    // In member order.
    KQArray allObjects() const;

    const_iterator begin() const;
    const_iterator end() const;

    bool isEqual(const KQSet& other) const;
    friend bool operator==(const KQSet& a, const KQSet& b) { return a.isEqual(b); }
    std::string description() const { return KQValue(*this).description(); }

private:
    friend class KQValue;
    explicit KQSet(std::shared_ptr<kq::detail::SetStore> p) : p_(std::move(p)) {}
    kq::detail::SetStore& mut();
    std::shared_ptr<kq::detail::SetStore> p_;
};

template <>
struct std::hash<KQValue> {
    size_t operator()(const KQValue& v) const { return static_cast<size_t>(v.hash()); }
};

// Descriptions, so test failures show values readably.
std::ostream& operator<<(std::ostream& out, const KQValue& value);
std::ostream& operator<<(std::ostream& out, const KQArray& value);
std::ostream& operator<<(std::ostream& out, const KQDictionary& value);
std::ostream& operator<<(std::ostream& out, const KQSet& value);

// Byte helpers for KQData.
KQData KQDataWithString(std::string_view text);
std::string KQStringWithData(const KQData& data);
// Lower-case hex of every byte, no separators.
std::string KQDataHexString(const KQData& data);
