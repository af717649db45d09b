#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/core/KQTypeTraits.h"
#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"

// How a field travels and which C++ type holds one value of it.
enum class WPFieldKind : uint8_t {
    Int32,     // int32_t, varint sign-extended to 64 bits
    Int64,     // int64_t
    UInt32,    // uint32_t
    UInt64,    // uint64_t
    SInt32,    // int32_t, zigzag
    SInt64,    // int64_t, zigzag
    Bool,      // bool
    Enum,      // an enum with a fixed 32-bit underlying type (or int32_t), as int32
    Double,    // double, 8 bytes
    Float,     // float, 4 bytes
    Fixed32,   // uint32_t, 4 bytes
    Fixed64,   // uint64_t, 8 bytes
    SFixed32,  // int32_t, 4 bytes
    SFixed64,  // int64_t, 8 bytes
    String,    // std::string, UTF-8
    Bytes,     // KQData
    Message,   // std::shared_ptr<a WPCodable subclass>
};

// Row flags for fields whose behaviour departs from the default.
enum WPFieldFlags : uint32_t {
    WPFieldNoFlags = 0,
    // A string, bytes or message field without presence: always written (empty
    // when unset) and always in the dictionary. Plain scalar members are
    // required by their type already.
    WPFieldRequired = 1u << 0,
    // Repeated numbers are written as one length-delimited run. Both forms
    // are accepted when reading whatever this says.
    WPFieldPacked = 1u << 1,
    // mergeFrom takes the other's nested message instead of merging into ours.
    WPFieldMergeReplaces = 1u << 2,
    // A list that exists (a std::optional<std::vector<…>> member) is in the
    // dictionary even while empty.
    WPFieldListShownWhenEmpty = 1u << 3,
};

// An optional scalar: the value and its presence bit. The getter of an
// absent field still returns the stored value (0 unless set).
template <class T>
struct WPOptional {
    T value{};
    bool has = false;
    void set(T v) {
        value = v;
        has = true;
    }
};

class WPCodable;
struct WPField;

namespace kq::detail {
struct WPFieldOps {
    // False stops the whole read at once (failed nested message).
    bool (*read)(WPCodable& message, const WPField& field, WPDataReader& reader, uint8_t wireType);
    void (*write)(const WPCodable& message, const WPField& field, WPDataWriter& writer);
    void (*copyTo)(const WPCodable& from, WPCodable& to, const WPField& field);
    void (*deepCopy)(const WPCodable& from, WPCodable& to, const WPField& field);
    void (*merge)(const WPCodable& from, WPCodable& to, const WPField& field);
    bool (*equal)(const WPCodable& a, const WPCodable& b, const WPField& field);
    uint64_t (*hash)(const WPCodable& message, const WPField& field);
    // Nil when the field is absent (or an empty list).
    KQValue (*dictionaryValue)(const WPCodable& message, const WPField& field);
};
}  // namespace kq::detail

// One row of a message's field table.
struct WPField {
    uint64_t number;
    const char* key;  // dictionary key; usually the field name
    WPFieldKind kind;
    uint32_t flags;
    // For enum fields whose dictionary shows names instead of numbers.
    std::string (*enumName)(int32_t);
    const kq::detail::WPFieldOps* ops;
    // ops->write and ops->read, kept in the row: one load less per field on
    // the hot paths.
    void (*write)(const WPCodable& message, const WPField& field, WPDataWriter& writer) = nullptr;
    bool (*read)(WPCodable& message, const WPField& field, WPDataReader& reader, uint8_t wireType) = nullptr;
};

namespace kq::detail {
// A row whose type still names its field, so a table can write it without a
// call through the row.
template <WPFieldKind K, auto Member>
struct WPTypedField : WPField {};
template <class T>
struct IsTypedField : std::false_type {};
template <WPFieldKind K, auto Member>
struct IsTypedField<WPTypedField<K, Member>> : std::true_type {};
template <class... Rows>
void writeRows(const WPField* rows, const WPCodable& message, WPDataWriter& writer);
}  // namespace kq::detail

// The rows of one message class, kept in ascending field number. A table made
// from wpField rows as they come (typed) in ascending order writes them all in
// one inlined pass; other tables are written one call per row, sorted.
class WPFieldTable {
public:
    WPFieldTable() : WPFieldTable(std::vector<WPField>{}) {}
    template <class... Rows>
        requires(sizeof...(Rows) > 0 && (std::is_base_of_v<WPField, Rows> && ...))
    WPFieldTable(const Rows&... rows) : WPFieldTable(std::vector<WPField>{static_cast<const WPField&>(rows)...}) {
        if constexpr ((kq::detail::IsTypedField<Rows>::value && ...))
            if (_declaredInOrder) _writeAll = &kq::detail::writeRows<Rows...>;
    }
    const WPField* find(uint64_t number) const {
        if (number < kDirect) {
            uint8_t slot = _direct[number];
            return slot ? &_fields[slot - 1] : nullptr;
        }
        return findBySearch(number);
    }
    const std::vector<WPField>& fields() const { return _fields; }

    // Every field that is present, in ascending number.
    void write(const WPCodable& message, WPDataWriter& writer) const {
        if (_writeAll) _writeAll(_fields.data(), message, writer);
        else writeEach(message, writer);
    }

private:
    explicit WPFieldTable(std::vector<WPField> fields);
    const WPField* findBySearch(uint64_t number) const;
    void writeEach(const WPCodable& message, WPDataWriter& writer) const;

    static constexpr uint64_t kDirect = 64;
    std::vector<WPField> _fields;
    void (*_writeAll)(const WPField* rows, const WPCodable& message, WPDataWriter& writer) = nullptr;
    bool _declaredInOrder = false;
    uint8_t _direct[kDirect] = {};
};

// Base of every protobuf message. A subclass holds its fields, names its
// accessors and returns one field table; everything else runs over the table.
// Unknown fields are skipped on reading and never kept.
class WPCodable : public KQObject {
    KQ_CLASS(WPCodable, KQObject)

public:
    virtual const WPFieldTable& fieldTable() const;

    // True when the reader ends without error; fields read before a failure stay set.
    virtual bool readFrom(WPDataReader& reader);
    virtual void writeTo(WPDataWriter& writer) const;
    // Present fields (sharing objects) into `other`; a non-empty list replaces
    // the other's. Does nothing unless `other` is of exactly this class.
    virtual void copyTo(WPCodable& other) const;
    // Present scalars and objects of `other`, nested messages merged, lists
    // appended. Does nothing unless `other` is of exactly this class.
    virtual void mergeFrom(const WPCodable& other);
    virtual KQDictionary dictionaryRepresentation() const;

    // A deep copy: nested messages, strings and list entries copied.
    std::shared_ptr<KQObject> copy() const override;
    // Exactly the same class, same presence and equal values; NaN equals nothing.
    bool isEqual(const KQObject& other) const override;
    // XOR of the field terms; 0 when every field is absent.
    uint64_t hash() const override;
    // "%@ %@" of the base description and the dictionary representation.
    std::string description() const override;

    KQData data() const;

    // A message of class T read from bytes, or nullptr when the read fails:
    // a partly filled message is never handed out.
    template <class T>
    static std::shared_ptr<T> initWithDataAs(const KQData& bytes) {
        auto message = T::init();
        if (!message || !message->readFromData(bytes)) return nullptr;
        return message;
    }

    bool readFromData(const KQData& bytes);

protected:
    WPCodable() = default;
    // A new empty message of the receiver's own class.
    virtual std::shared_ptr<WPCodable> makeEmpty() const;
};

// The request base: a message that asks for an answer. The type travels
// beside the payload, so the hooks default to "none".
class WPRequest : public WPCodable {
    KQ_CLASS(WPRequest, WPCodable)

public:
    virtual uint32_t requestTypeCode() const { return 0; }
    virtual const KQClass* responseClass() const { return nullptr; }

protected:
    WPRequest() = default;
};

// The factories every message class needs: init(), initWithData() and the
// empty-instance hook used by copy. Place it in the class body after KQ_CLASS.
#define WP_MESSAGE_FACTORIES(Name)                                                             \
public:                                                                                        \
    static std::shared_ptr<Name> init() { return std::shared_ptr<Name>(new Name()); }          \
    static std::shared_ptr<Name> initWithData(const KQData& bytes) {                          \
        return WPCodable::initWithDataAs<Name>(bytes);                                         \
    }                                                                                          \
                                                                                               \
protected:                                                                                     \
    std::shared_ptr<WPCodable> makeEmpty() const override { return init(); }                  \
                                                                                               \
public:

namespace kq::detail {

template <class T>
struct WPMemberTraits;
template <class C, class M>
struct WPMemberTraits<M C::*> {
    using Class = C;
    using Member = M;
};

template <class T>
struct IsOptionalScalar : std::false_type {};
template <class T>
struct IsOptionalScalar<WPOptional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsMessageList : std::false_type {};
template <class T, class A>
struct IsMessageList<std::vector<std::shared_ptr<T>, A>> : std::true_type {};
template <class T>
struct IsStdOptional : std::false_type {};
template <class T>
struct IsStdOptional<std::optional<T>> : std::true_type {};
// A list that may not exist: none differs from an existing empty list in
// equality and hash, though both write the same bytes.
template <class T>
struct IsOptionalList : std::false_type {};
template <class T, class A>
struct IsOptionalList<std::optional<std::vector<T, A>>> : std::bool_constant<!std::is_same_v<T, uint8_t>> {};  // bytes are one value

constexpr bool isNumberKind(WPFieldKind k) {
    return k != WPFieldKind::String && k != WPFieldKind::Bytes && k != WPFieldKind::Message;
}

constexpr WPWireType wireTypeOf(WPFieldKind k) {
    switch (k) {
    case WPFieldKind::Double:
    case WPFieldKind::Fixed64:
    case WPFieldKind::SFixed64:
        return WPWireType::Fixed64;
    case WPFieldKind::Float:
    case WPFieldKind::Fixed32:
    case WPFieldKind::SFixed32:
        return WPWireType::Fixed32;
    case WPFieldKind::String:
    case WPFieldKind::Bytes:
    case WPFieldKind::Message:
        return WPWireType::LengthDelimited;
    default:
        return WPWireType::Varint;
    }
}

// The C++ type that holds one value of a number kind must match the kind.
template <WPFieldKind K, class T>
constexpr bool kindMatches() {
    using enum WPFieldKind;
    if constexpr (K == Enum) {
        if constexpr (std::is_enum_v<T>) return sizeof(T) == 4;
        else return std::is_same_v<T, int32_t>;
    } else if constexpr (K == Int32 || K == SInt32 || K == SFixed32) {
        return std::is_same_v<T, int32_t>;
    } else if constexpr (K == Int64 || K == SInt64 || K == SFixed64) {
        return std::is_same_v<T, int64_t>;
    } else if constexpr (K == UInt32 || K == Fixed32) {
        return std::is_same_v<T, uint32_t>;
    } else if constexpr (K == UInt64 || K == Fixed64) {
        return std::is_same_v<T, uint64_t>;
    } else if constexpr (K == Bool) {
        return std::is_same_v<T, bool>;
    } else if constexpr (K == Double) {
        return std::is_same_v<T, double>;
    } else if constexpr (K == Float) {
        return std::is_same_v<T, float>;
    } else if constexpr (K == String) {
        return std::is_same_v<T, std::string>;
    } else if constexpr (K == Bytes) {
        return std::is_same_v<T, KQData>;
    } else {
        return false;
    }
}

template <WPFieldKind K, class T>
T readNumber(WPDataReader& r) {
    using enum WPFieldKind;
    if constexpr (K == Double) {
        return r.readDouble();
    } else if constexpr (K == Float) {
        return r.readFloat();
    } else if constexpr (K == Fixed32) {
        return r.readFixed32();
    } else if constexpr (K == SFixed32) {
        return static_cast<int32_t>(r.readFixed32());
    } else if constexpr (K == Fixed64) {
        return r.readFixed64();
    } else if constexpr (K == SFixed64) {
        return static_cast<int64_t>(r.readFixed64());
    } else if constexpr (K == Bool) {
        return r.readVarint() != 0;
    } else if constexpr (K == SInt32) {
        return zigZagDecode32(static_cast<uint32_t>(r.readVarint()));
    } else if constexpr (K == SInt64) {
        return zigZagDecode64(r.readVarint());
    } else if constexpr (K == Enum || K == Int32) {
        // Low 32 bits, whatever the sender put above them.
        return static_cast<T>(static_cast<int32_t>(static_cast<uint32_t>(r.readVarint())));
    } else if constexpr (K == UInt32) {
        return static_cast<uint32_t>(r.readVarint());
    } else if constexpr (K == Int64) {
        return static_cast<int64_t>(r.readVarint());
    } else {
        return r.readVarint();
    }
}

template <WPFieldKind K, class T>
void writeNumber(WPDataWriter& w, T v) {
    using enum WPFieldKind;
    if constexpr (K == Double) {
        w.writeDouble(v);
    } else if constexpr (K == Float) {
        w.writeFloat(v);
    } else if constexpr (K == Fixed32) {
        w.writeFixed32(v);
    } else if constexpr (K == SFixed32) {
        w.writeFixed32(static_cast<uint32_t>(v));
    } else if constexpr (K == Fixed64) {
        w.writeFixed64(v);
    } else if constexpr (K == SFixed64) {
        w.writeFixed64(static_cast<uint64_t>(v));
    } else if constexpr (K == Bool) {
        w.writeVarint(v ? 1 : 0);
    } else if constexpr (K == SInt32) {
        w.writeSInt32(v);
    } else if constexpr (K == SInt64) {
        w.writeSInt64(v);
    } else if constexpr (K == Enum || K == Int32) {
        w.writeInt32(static_cast<int32_t>(v));
    } else if constexpr (K == Int64) {
        w.writeVarint(static_cast<uint64_t>(v));
    } else {
        w.writeVarint(static_cast<uint64_t>(v));
    }
}

// The tag and value of one number, with one room check.
template <WPFieldKind K, class T>
void writeTaggedNumber(WPDataWriter& w, uint64_t number, T v) {
    using enum WPFieldKind;
    uint8_t* p = w.cursor(20);
    p = WPDataWriter::putVarint(p, (number << 3) | static_cast<uint64_t>(wireTypeOf(K)));
    if constexpr (K == Double) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        p = WPDataWriter::putFixed64(p, bits);
    } else if constexpr (K == Float) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        p = WPDataWriter::putFixed32(p, bits);
    } else if constexpr (K == Fixed32 || K == SFixed32) {
        p = WPDataWriter::putFixed32(p, static_cast<uint32_t>(v));
    } else if constexpr (K == Fixed64 || K == SFixed64) {
        p = WPDataWriter::putFixed64(p, static_cast<uint64_t>(v));
    } else if constexpr (K == Bool) {
        *p++ = v ? 1 : 0;
    } else if constexpr (K == SInt32) {
        p = WPDataWriter::putVarint(p, zigZagEncode32(v));
    } else if constexpr (K == SInt64) {
        p = WPDataWriter::putVarint(p, zigZagEncode64(v));
    } else if constexpr (K == Enum || K == Int32) {
        p = WPDataWriter::putVarint(p, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))));
    } else {
        p = WPDataWriter::putVarint(p, static_cast<uint64_t>(v));
    }
    w.commit(p);
}

constexpr uint64_t kWPHashMultiplier = 2654435761u;
uint64_t hashDouble(double d);
uint64_t hashString(const std::string& s);
uint64_t hashBytes(const KQData& d);

template <class T>
uint64_t hashNumber(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        return hashDouble(static_cast<double>(v));
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(v))) *
               kWPHashMultiplier;
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<uint64_t>(static_cast<int64_t>(v)) * kWPHashMultiplier;
    } else {
        return static_cast<uint64_t>(v) * kWPHashMultiplier;
    }
}

template <WPFieldKind K, class T>
KQValue numberValue(const WPField& field, T v) {
    if constexpr (K == WPFieldKind::Enum) {
        auto raw = static_cast<int32_t>(v);
        if (field.enumName) return KQValue(field.enumName(raw));
        return KQValue(raw);
    } else if constexpr (K == WPFieldKind::Float) {
        return KQValue(static_cast<double>(v));
    } else {
        return KQValue(v);
    }
}

// Reads one string occurrence; text that is not UTF-8 yields none.
std::optional<std::string> readText(WPDataReader& r);
KQData readBytes(WPDataReader& r);
// Writes a nested message as its length and encoding.
inline void writeMessage(WPDataWriter& w, uint64_t number, const WPCodable& message) {
    w.writeTag(number, WPWireType::LengthDelimited);
    auto open = w.beginLengthDelimited();
    message.writeTo(w);
    w.endLengthDelimited(open);
}
// Reads a nested message inside a mark; false stops the outer read.
bool readMessage(WPDataReader& r, WPCodable& message);
bool sameClass(const WPCodable& a, const KQObject& b);
uint64_t hashList(size_t count);

template <class Message>
std::shared_ptr<Message> deepCopyMessage(const std::shared_ptr<Message>& m) {
    if (!m) return nullptr;
    return std::static_pointer_cast<Message>(m->copy());
}

// The rules of a repeated field, on its vector; shared by plain lists and by
// lists that may not exist.
template <WPFieldKind K, class V>
struct WPListRules {
    using E = typename V::value_type;

    static bool readOne(V& m, WPDataReader& r, uint8_t wireType) {
        if constexpr (IsSharedPtr<E>::value) {
            auto element = E::element_type::init();
            m.push_back(element);
            return readMessage(r, *element);
        } else if constexpr (K == WPFieldKind::String) {
            if (auto text = readText(r)) m.push_back(std::move(*text));
        } else if constexpr (K == WPFieldKind::Bytes) {
            KQData bytes = readBytes(r);
            if (!r.hasError()) m.push_back(std::move(bytes));
        } else if (wireType == static_cast<uint8_t>(WPWireType::LengthDelimited)) {
            uint64_t length = r.readVarint();
            WPDataReader::Mark mark;
            if (r.hasError() || !r.placeMark(length, mark)) return false;
            while (r.hasMoreData() && !r.hasError()) m.push_back(readNumber<K, E>(r));
            r.recallMark(mark);
        } else {
            m.push_back(readNumber<K, E>(r));
        }
        return true;
    }

    static void write(const V& m, const WPField& field, WPDataWriter& w) {
        const auto wire = wireTypeOf(K);
        if constexpr (IsSharedPtr<E>::value) {
            for (const auto& e : m)
                if (e) writeMessage(w, field.number, *e);
        } else if constexpr (K == WPFieldKind::String) {
            for (const auto& e : m)
                w.writeTaggedLengthDelimited(field.number, reinterpret_cast<const uint8_t*>(e.data()), e.size());
        } else if constexpr (K == WPFieldKind::Bytes) {
            for (const auto& e : m) {
                w.writeTag(field.number, wire);
                w.writeLengthDelimited(e.data(), e.size());
            }
        } else if (field.flags & WPFieldPacked) {
            if (m.empty()) return;
            w.writeTag(field.number, WPWireType::LengthDelimited);
            auto open = w.beginLengthDelimited();
            for (const auto& e : m) writeNumber<K>(w, e);
            w.endLengthDelimited(open);
        } else {
            for (const auto& e : m) {
                w.writeTag(field.number, wire);
                writeNumber<K>(w, e);
            }
        }
    }

    static void deepCopy(const V& src, V& dst) {
        if constexpr (IsSharedPtr<E>::value) {
            dst.clear();
            dst.reserve(src.size());
            for (const auto& e : src) dst.push_back(deepCopyMessage(e));
        } else {
            dst = src;
        }
    }

    static bool equal(const V& x, const V& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if constexpr (IsSharedPtr<E>::value) {
                if (!x[i] != !y[i]) return false;
                if (x[i] && !x[i]->isEqual(*y[i])) return false;
            } else if (!(x[i] == y[i])) {
                return false;
            }
        }
        return true;
    }

    static KQValue dictionaryValue(const V& m, const WPField& field) {
        KQArray list;
        for (const auto& e : m) {
            if constexpr (IsSharedPtr<E>::value) {
                if (e) list.add(KQValue(e->dictionaryRepresentation()));
            } else if constexpr (K == WPFieldKind::String || K == WPFieldKind::Bytes) {
                list.add(KQValue(e));
            } else {
                list.add(numberValue<K>(field, e));
            }
        }
        return KQValue(list);
    }

    static constexpr bool valid() {
        if constexpr (IsSharedPtr<E>::value)
            return K == WPFieldKind::Message && std::is_base_of_v<WPCodable, typename E::element_type>;
        else return kindMatches<K, E>();
    }
};

template <WPFieldKind K, auto Member>
struct WPFieldImpl;
template <class Row>
struct WPFieldImplFor;
template <WPFieldKind K, auto Member>
struct WPFieldImplFor<WPTypedField<K, Member>> {
    using Type = WPFieldImpl<K, Member>;
};
template <class Row>
using WPFieldImplOf = typename WPFieldImplFor<Row>::Type;

template <WPFieldKind K, auto Member>
struct WPFieldImpl {
    using Traits = WPMemberTraits<decltype(Member)>;
    using C = typename Traits::Class;
    using M = typename Traits::Member;

    static M& get(WPCodable& m) { return static_cast<C&>(m).*Member; }
    static const M& get(const WPCodable& m) { return static_cast<const C&>(m).*Member; }

    static bool required(const WPField& f) { return (f.flags & WPFieldRequired) != 0; }

    static bool read(WPCodable& message, [[maybe_unused]] const WPField& field, WPDataReader& r,
                     [[maybe_unused]] uint8_t wireType) {
        M& m = get(message);
        if constexpr (IsOptionalScalar<M>::value) {
            m.has = true;
            m.value = readNumber<K, decltype(m.value)>(r);
        } else if constexpr (IsVector<M>::value) {
            return WPListRules<K, M>::readOne(m, r, wireType);
        } else if constexpr (IsOptionalList<M>::value) {
            if constexpr (K == WPFieldKind::String) {
                // Text that is not UTF-8 is dropped before it makes the list, so no list reads
                // back as none, as it writes.
                if (auto text = readText(r)) {
                    if (!m) m.emplace();
                    m->push_back(std::move(*text));
                }
                return true;
            } else {
                if (!m) m.emplace();  // the first element read makes the list
                return WPListRules<K, typename M::value_type>::readOne(*m, r, wireType);
            }
        } else if constexpr (IsSharedPtr<M>::value) {
            m = M::element_type::init();
            return readMessage(r, *m);
        } else if constexpr (K == WPFieldKind::String) {
            m = readText(r);
        } else if constexpr (K == WPFieldKind::Bytes) {
            KQData bytes = readBytes(r);
            if (!r.hasError()) m = std::move(bytes);
        } else {
            m = readNumber<K, M>(r);
        }
        return true;
    }

    [[gnu::always_inline]] static void write(const WPCodable& message, const WPField& field, WPDataWriter& w) {
        const M& m = get(message);
        const auto wire = wireTypeOf(K);
        if constexpr (IsOptionalScalar<M>::value) {
            if (!m.has) return;
            writeTaggedNumber<K>(w, field.number, m.value);
        } else if constexpr (IsVector<M>::value) {
            WPListRules<K, M>::write(m, field, w);
        } else if constexpr (IsOptionalList<M>::value) {
            if (m) WPListRules<K, typename M::value_type>::write(*m, field, w);
        } else if constexpr (IsSharedPtr<M>::value) {
            if (m) {
                writeMessage(w, field.number, *m);
            } else if (required(field)) {
                w.writeTag(field.number, wire);
                w.writeVarint(0);
            }
        } else if constexpr (IsStdOptional<M>::value) {
            if (!m && !required(field)) return;
            if constexpr (K == WPFieldKind::String) {
                std::string_view text = m ? std::string_view(*m) : std::string_view();
                w.writeTaggedLengthDelimited(field.number, reinterpret_cast<const uint8_t*>(text.data()), text.size());
            } else {
                w.writeTag(field.number, wire);
                if (m) w.writeLengthDelimited(m->data(), m->size());
                else w.writeVarint(0);
            }
        } else {
            writeTaggedNumber<K>(w, field.number, m);
        }
    }

    // Whether copy-to and merge take the field: lists only with elements.
    static bool present(const M& m) {
        if constexpr (IsOptionalScalar<M>::value) return m.has;
        else if constexpr (IsVector<M>::value) return !m.empty();
        else if constexpr (IsOptionalList<M>::value) return m && !m->empty();
        else if constexpr (IsSharedPtr<M>::value || IsStdOptional<M>::value) return static_cast<bool>(m);
        else return true;
    }

    static void copyTo(const WPCodable& from, WPCodable& to, const WPField&) {
        const M& src = get(from);
        if (present(src)) get(to) = src;
    }

    static void deepCopy(const WPCodable& from, WPCodable& to, const WPField&) {
        const M& src = get(from);
        M& dst = get(to);
        if constexpr (IsSharedPtr<M>::value) {
            dst = deepCopyMessage(src);
        } else if constexpr (IsVector<M>::value) {
            WPListRules<K, M>::deepCopy(src, dst);
        } else if constexpr (IsOptionalList<M>::value) {
            if (!src) {
                dst.reset();
            } else {
                dst.emplace();
                WPListRules<K, typename M::value_type>::deepCopy(*src, *dst);
            }
        } else {
            dst = src;
        }
    }

    static void merge(const WPCodable& from, WPCodable& to, const WPField& field) {
        const M& src = get(from);
        M& dst = get(to);
        if constexpr (IsVector<M>::value) {
            dst.insert(dst.end(), src.begin(), src.end());
        } else if constexpr (IsOptionalList<M>::value) {
            if (!present(src)) return;
            if (!dst) dst.emplace();
            dst->insert(dst->end(), src->begin(), src->end());
        } else if constexpr (IsSharedPtr<M>::value) {
            if (!src) return;
            if (dst && dst != src && !(field.flags & WPFieldMergeReplaces)) dst->mergeFrom(*src);
            else dst = src;
        } else if (present(src)) {
            dst = src;
        }
    }

    static bool equal(const WPCodable& a, const WPCodable& b, const WPField&) {
        const M& x = get(a);
        const M& y = get(b);
        if constexpr (IsOptionalScalar<M>::value) {
            return x.has == y.has && (!x.has || x.value == y.value);
        } else if constexpr (IsVector<M>::value) {
            return WPListRules<K, M>::equal(x, y);
        } else if constexpr (IsOptionalList<M>::value) {
            if (!x || !y) return !x && !y;  // an emptied list is not no list
            return WPListRules<K, typename M::value_type>::equal(*x, *y);
        } else if constexpr (IsSharedPtr<M>::value) {
            if (!x || !y) return !x && !y;
            return x->isEqual(*y);
        } else if constexpr (IsStdOptional<M>::value) {
            return x == y;
        } else {
            return x == y;  // doubles numerically: NaN equals nothing
        }
    }

    static uint64_t hash(const WPCodable& message, const WPField&) {
        const M& m = get(message);
        if constexpr (IsOptionalScalar<M>::value) {
            return m.has ? hashNumber(m.value) : 0;
        } else if constexpr (IsVector<M>::value) {
            return hashList(m.size());
        } else if constexpr (IsOptionalList<M>::value) {
            return m ? hashList(m->size()) : 0;
        } else if constexpr (IsSharedPtr<M>::value) {
            return m ? m->hash() : 0;
        } else if constexpr (K == WPFieldKind::String) {
            return m ? hashString(*m) : 0;
        } else if constexpr (K == WPFieldKind::Bytes) {
            return m ? hashBytes(*m) : 0;
        } else {
            return hashNumber(m);
        }
    }

    static KQValue dictionaryValue(const WPCodable& message, const WPField& field) {
        const M& m = get(message);
        if constexpr (IsOptionalScalar<M>::value) {
            if (!m.has) return KQValue();
            return numberValue<K>(field, m.value);
        } else if constexpr (IsVector<M>::value) {
            if (m.empty()) return KQValue();
            return WPListRules<K, M>::dictionaryValue(m, field);
        } else if constexpr (IsOptionalList<M>::value) {
            if (!m || (m->empty() && !(field.flags & WPFieldListShownWhenEmpty))) return KQValue();
            return WPListRules<K, typename M::value_type>::dictionaryValue(*m, field);
        } else if constexpr (IsSharedPtr<M>::value) {
            if (m) return KQValue(m->dictionaryRepresentation());
            return required(field) ? KQValue(KQDictionary()) : KQValue();
        } else if constexpr (IsStdOptional<M>::value) {
            if (m) return KQValue(*m);
            if (!required(field)) return KQValue();
            return KQValue(typename M::value_type());
        } else {
            return numberValue<K>(field, m);
        }
    }

    static constexpr bool valid() {
        if constexpr (IsOptionalScalar<M>::value) {
            return isNumberKind(K) && kindMatches<K, decltype(M{}.value)>();
        } else if constexpr (IsVector<M>::value) {
            return WPListRules<K, M>::valid();
        } else if constexpr (IsOptionalList<M>::value) {
            return WPListRules<K, typename M::value_type>::valid();
        } else if constexpr (IsSharedPtr<M>::value) {
            return K == WPFieldKind::Message && std::is_base_of_v<WPCodable, typename M::element_type>;
        } else if constexpr (IsStdOptional<M>::value) {
            return (K == WPFieldKind::String || K == WPFieldKind::Bytes) && kindMatches<K, typename M::value_type>();
        } else {
            return isNumberKind(K) && kindMatches<K, M>();
        }
    }

    static constexpr WPFieldOps ops{&read, &write, &copyTo, &deepCopy, &merge, &equal, &hash, &dictionaryValue};
};

template <class... Rows>
void writeRows(const WPField* rows, const WPCodable& message, WPDataWriter& writer) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (WPFieldImplOf<Rows>::write(message, rows[I], writer), ...);
    }(std::index_sequence_for<Rows...>{});
}

}  // namespace kq::detail

// A table row for `Member`, whose type says the rule: WPOptional<T> is an
// optional scalar, a plain number is required, std::optional<std::string> /
// std::optional<KQData> / std::shared_ptr<Msg> are present when set, and a
// std::vector of any of them is repeated.
template <WPFieldKind K, auto Member>
kq::detail::WPTypedField<K, Member> wpField(uint64_t number, const char* key, uint32_t flags = WPFieldNoFlags,
                                            std::string (*enumName)(int32_t) = nullptr) {
    static_assert(kq::detail::WPFieldImpl<K, Member>::valid(), "member type does not match the field kind");
    using Impl = kq::detail::WPFieldImpl<K, Member>;
    return {WPField{number, key, K, flags, enumName, &Impl::ops, &Impl::write, &Impl::read}};
}
