#include "platform/fs/KQPlistCodec.h"

#include <plist/plist.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/KQString.h"

namespace kq::detail {
namespace {

struct PlistFree {
    void operator()(plist_t p) const {
        if (p) plist_free(p);
    }
};
using Node = std::unique_ptr<void, PlistFree>;

// Deeper trees than this are refused rather than risking the stack.
constexpr int kMaxDepth = 512;

struct CodecFailure {
    int64_t code;
    std::string reason;
};

KQErrorRef codecError(const CodecFailure& f) {
    KQDictionary info;
    info.set(KQLocalizedDescriptionKey, f.reason);
    return KQError::make(KQBaseErrorDomain, f.code, info);
}

void putBigEndian(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// libplist 2.2 offers no public constructor for 16-byte (unsigned) integers or
// for dates with full double precision, but parses both exactly, so such
// scalars go through a one-object binary list.
Node scalarFromBinaryObject(const std::string& object) {
    std::string b = "bplist00";
    b += object;
    b.push_back(0x08);  // offset table: the object starts at 8
    b.append(6, '\0');
    b.push_back(1);  // offset size
    b.push_back(1);  // reference size
    putBigEndian(b, 1, 8);
    putBigEndian(b, 0, 8);
    putBigEndian(b, 8 + object.size(), 8);
    plist_t node = nullptr;
    plist_from_bin(b.data(), static_cast<uint32_t>(b.size()), &node);
    return Node(node);
}

// The binary object libplist writes for one scalar node (marker byte first,
// followed by the offset table).
std::string binaryObjectOf(plist_t node) {
    Node copy(plist_copy(node));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(copy.get(), &bin, &length);
    std::string object;
    if (bin && length > 8 + 32) object.assign(bin + 8, length - 8 - 32);
    if (bin) plist_to_bin_free(bin);
    return object;
}

uint64_t readBigEndian(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

bool checkText(const std::string& s, const char* what, CodecFailure* failure) {
    if (s.find('\0') != std::string::npos || !KQString::isValidUTF8(s)) {
        *failure = {KQPropertyListWriteInvalidError,
                    std::string("Property lists cannot hold this ") + what + " (NUL or invalid UTF-8)"};
        return false;
    }
    return true;
}

const char* kindName(KQValueKind kind) {
    switch (kind) {
        case KQValueKind::Nil: return "nil";
        case KQValueKind::Null: return "null marker";
        case KQValueKind::UUID: return "UUID";
        case KQValueKind::Set: return "set";
        case KQValueKind::Object: return "object";
        default: return "value";
    }
}

Node encodeNode(const KQValue& v, int depth, CodecFailure* failure) {
    if (depth > kMaxDepth) {
        *failure = {KQPropertyListWriteInvalidError, "Property list nested too deeply"};
        return nullptr;
    }
    switch (v.kind()) {
        case KQValueKind::Bool: return Node(plist_new_bool(v.boolValue() ? 1 : 0));
        case KQValueKind::Int: return Node(plist_new_uint(static_cast<uint64_t>(v.integerValue())));
        case KQValueKind::UInt: {
            uint64_t u = v.unsignedValue();
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Node(plist_new_uint(u));
            std::string object(1, '\x14');
            putBigEndian(object, 0, 8);
            putBigEndian(object, u, 8);
            return scalarFromBinaryObject(object);
        }
        case KQValueKind::Double: return Node(plist_new_real(v.doubleValue()));
        case KQValueKind::String: {
            const std::string& s = *v.stringPointer();
            if (!checkText(s, "string", failure)) return nullptr;
            return Node(plist_new_string(s.c_str()));
        }
        case KQValueKind::Data: {
            auto d = v.dataPointer();
            return Node(plist_new_data(reinterpret_cast<const char*>(d->data()), d->size()));
        }
        case KQValueKind::Date: {
            std::string object(1, '\x33');
            putBigEndian(object, std::bit_cast<uint64_t>(v.dateValue().timeIntervalSinceReferenceDate()), 8);
            return scalarFromBinaryObject(object);
        }
        case KQValueKind::Array: {
            Node array(plist_new_array());
            for (const KQValue& item : v.arrayValue()) {
                Node child = encodeNode(item, depth + 1, failure);
                if (!child) return nullptr;
                plist_array_append_item(array.get(), child.release());
            }
            return array;
        }
        case KQValueKind::Dictionary: {
            Node dict(plist_new_dict());
            for (const auto& [key, item] : v.dictionaryValue()) {
                if (!key.isString()) {
                    *failure = {KQPropertyListWriteInvalidError,
                                "Property list dictionary keys must be strings, not " + key.description()};
                    return nullptr;
                }
                if (!checkText(*key.stringPointer(), "dictionary key", failure)) return nullptr;
                Node child = encodeNode(item, depth + 1, failure);
                if (!child) return nullptr;
                plist_dict_set_item(dict.get(), key.stringPointer()->c_str(), child.release());
            }
            return dict;
        }
        case KQValueKind::Nil:
        case KQValueKind::Null:
        case KQValueKind::UUID:
        case KQValueKind::Set:
        case KQValueKind::Object:
            break;
    }
    *failure = {KQPropertyListWriteInvalidError,
                std::string("Property lists cannot hold a ") + kindName(v.kind())};
    return nullptr;
}

KQValue decodeNode(plist_t node, int depth, CodecFailure* failure) {
    if (depth > kMaxDepth) {
        *failure = {KQPropertyListReadCorruptError, "Property list nested too deeply"};
        return {};
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return KQValue(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return KQValue(static_cast<int64_t>(u));
            // Top bit set: an 8-byte integer is negative, a 16-byte one is a large unsigned.
            std::string object = binaryObjectOf(node);
            if (!object.empty() && static_cast<uint8_t>(object[0]) == 0x14) return KQValue(u);
            return KQValue(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return KQValue(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* p = plist_get_string_ptr(node, &length);
            return KQValue(std::string(p ? p : "", p ? length : 0));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(p);
            return KQValue(KQData(bytes, bytes + (p ? length : 0)));
        }
        case PLIST_DATE: {
            std::string object = binaryObjectOf(node);
            if (object.size() < 9 || static_cast<uint8_t>(object[0]) != 0x33) {
                *failure = {KQPropertyListReadCorruptError, "Unreadable date in property list"};
                return {};
            }
            return KQValue(KQDate(std::bit_cast<double>(readBigEndian(object, 1, 8))));
        }
        case PLIST_ARRAY: {
            KQArray array;
            uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) {
                KQValue item = decodeNode(plist_array_get_item(node, i), depth + 1, failure);
                if (item.isNil()) return {};
                array.add(std::move(item));
            }
            return KQValue(array);
        }
        case PLIST_DICT: {
            KQDictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                std::string keyText(key ? key : "");
                free(key);
                KQValue decoded = decodeNode(item, depth + 1, failure);
                if (decoded.isNil()) {
                    free(it);
                    return {};
                }
                dict.set(KQValue(std::move(keyText)), std::move(decoded));
            }
            free(it);
            return KQValue(dict);
        }
        default:
            break;
    }
    *failure = {KQPropertyListReadCorruptError, "Property list holds an unsupported node type"};
    return {};
}

// libplist 2.2 aborts the process (an assert) when a dictionary key holds a
// NUL, so binary input with a NUL in any string is refused before parsing.
bool binaryStringsAreSafe(const uint8_t* b, size_t length) {
    if (length < 8 + 32) return false;
    const uint8_t* trailer = b + length - 32;
    unsigned offsetSize = trailer[6];
    uint64_t count = 0, tableOffset = 0;
    for (int i = 0; i < 8; ++i) count = (count << 8) | trailer[8 + i];
    for (int i = 0; i < 8; ++i) tableOffset = (tableOffset << 8) | trailer[24 + i];
    if (offsetSize < 1 || offsetSize > 8 || tableOffset < 8 || tableOffset > length - 32) return false;
    if (count > (length - 32 - tableOffset) / offsetSize) return false;
    for (uint64_t n = 0; n < count; ++n) {
        uint64_t at = 0;
        for (unsigned i = 0; i < offsetSize; ++i) at = (at << 8) | b[tableOffset + n * offsetSize + i];
        if (at < 8 || at >= tableOffset) return false;
        uint8_t marker = b[at];
        unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) continue;
        uint64_t chars = marker & 0x0f;
        uint64_t p = at + 1;
        if (chars == 0x0f) {
            if (p >= tableOffset || (b[p] >> 4) != 0x1) return false;
            unsigned bytes = 1u << (b[p] & 0x0f);
            if (bytes > 8 || p + 1 + bytes > tableOffset) return false;
            chars = 0;
            for (unsigned i = 0; i < bytes; ++i) chars = (chars << 8) | b[p + 1 + i];
            p += 1 + bytes;
        }
        uint64_t unit = kind == 0x6 ? 2 : 1;
        if (chars > (tableOffset - p) / unit) return false;
        for (uint64_t i = 0; i < chars; ++i) {
            if (b[p + i * unit] == 0 && (unit == 1 || b[p + i * unit + 1] == 0)) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<KQData> encodePlist(const KQValue& value, bool binary, KQErrorRef* error) {
    CodecFailure failure{KQPropertyListWriteInvalidError, "Property list could not be written"};
    Node root = encodeNode(value, 0, &failure);
    if (!root) {
        if (error) *error = codecError(failure);
        return std::nullopt;
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (binary) {
        plist_to_bin(root.get(), &out, &length);
    } else {
        plist_to_xml(root.get(), &out, &length);
    }
    if (!out) {
        if (error) *error = codecError(failure);
        return std::nullopt;
    }
    KQData data(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + length);
    if (binary) {
        plist_to_bin_free(out);
    } else {
        plist_to_xml_free(out);
    }
    return data;
}

KQValue decodePlist(const KQData& data, KQErrorRef* error, bool* wasBinary) {
    CodecFailure failure{KQPropertyListReadCorruptError, "Malformed property list"};
    auto fail = [&]() -> KQValue {
        if (error) *error = codecError(failure);
        return {};
    };
    if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) return fail();
    const char* bytes = reinterpret_cast<const char*>(data.data());
    uint32_t length = static_cast<uint32_t>(data.size());
    bool binary = plist_is_binary(bytes, length) != 0;
    plist_t parsed = nullptr;
    if (binary) {
        if (!binaryStringsAreSafe(data.data(), data.size())) return fail();
        plist_from_bin(bytes, length, &parsed);
    } else {
        plist_from_xml(bytes, length, &parsed);
    }
    Node root(parsed);
    if (!root) return fail();
    KQValue value = decodeNode(root.get(), 0, &failure);
    if (value.isNil()) return fail();
    if (wasBinary) *wasBinary = binary;
    return value;
}

}  // namespace kq::detail
