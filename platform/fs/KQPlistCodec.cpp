#include "platform/fs/KQPlistCodec.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
    if (!KQPlistCanHoldText(s)) {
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
            // From sibling to sibling: an array the binary parser made has no index, so reaching each
            // item by its position walks the list from the start every time (100,000 names took seconds).
            KQArray array;
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (;;) {
                plist_t child = nullptr;
                plist_array_next_item(node, it, &child);
                if (!child) break;
                KQValue item = decodeNode(child, depth + 1, failure);
                if (item.isNil()) {
                    free(it);
                    return {};
                }
                array.add(std::move(item));
            }
            free(it);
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

// What libplist must never see, checked before it parses: it aborts (an
// assert) on a NUL inside a dictionary key, so any string holding a NUL is
// refused; it recurses once per level of nesting, so the object graph's
// height is bounded (and a cycle refused) here, where the library would
// overflow the stack or take quadratic time; and it copies a collection for
// every reference to it, so a graph whose expanded tree would hold more
// nodes than the input has bytes (only shared collections do that) is
// refused too.
class BinaryPrescan {
public:
    BinaryPrescan(const uint8_t* b, size_t length) : b_(b), length_(length) {}

    bool safe() {
        if (length_ < 8 + 32) return false;
        const uint8_t* trailer = b_ + length_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = readUnsigned(trailer + 8, 8);
        uint64_t top = readUnsigned(trailer + 16, 8);
        tableOffset_ = readUnsigned(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (tableOffset_ < 8 || tableOffset_ > length_ - 32) return false;
        if (count_ == 0 || count_ > (length_ - 32 - tableOffset_) / offsetSize_ || top >= count_) return false;
        for (uint64_t n = 0; n < count_; ++n)
            if (!stringIsSafe(n)) return false;
        return boundedFrom(top);
    }

private:
    static uint64_t readUnsigned(const uint8_t* p, unsigned bytes) {
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | p[i];
        return v;
    }

    // The object's offset, or 0 when the table points outside the objects.
    uint64_t offsetOf(uint64_t index) const {
        uint64_t at = readUnsigned(b_ + tableOffset_ + index * offsetSize_, offsetSize_);
        return at >= 8 && at < tableOffset_ ? at : 0;
    }

    // A marker's element count (low nibble, or an integer object after it
    // when the nibble is 0xf); where the elements start goes to `start`.
    bool countAt(uint64_t at, uint64_t& count, uint64_t& start) const {
        count = b_[at] & 0x0f;
        start = at + 1;
        if (count != 0x0f) return true;
        if (start >= tableOffset_ || (b_[start] >> 4) != 0x1) return false;
        unsigned bytes = 1u << (b_[start] & 0x0f);
        if (bytes > 8 || start + 1 + bytes > tableOffset_) return false;
        count = readUnsigned(b_ + start + 1, bytes);
        start += 1 + bytes;
        return true;
    }

    bool stringIsSafe(uint64_t index) const {
        uint64_t at = offsetOf(index);
        if (at == 0) return false;
        unsigned kind = b_[at] >> 4;
        if (kind != 0x5 && kind != 0x6) return true;
        uint64_t chars = 0, p = 0;
        if (!countAt(at, chars, p)) return false;
        uint64_t unit = kind == 0x6 ? 2 : 1;
        if (chars > (tableOffset_ - p) / unit) return false;
        for (uint64_t i = 0; i < chars; ++i)
            if (b_[p + i * unit] == 0 && (unit == 1 || b_[p + i * unit + 1] == 0)) return false;
        return true;
    }

    // The references a collection holds (none for a scalar).
    bool referencesOf(uint64_t index, uint64_t& count, uint64_t& start) const {
        count = 0;
        uint64_t at = offsetOf(index);
        if (at == 0) return false;
        unsigned kind = b_[at] >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
        if (!countAt(at, count, start)) return false;
        if (kind == 0xD) {
            if (count > (tableOffset_ - start) / 2) return false;
            count *= 2;
        }
        return count <= (tableOffset_ - start) / refSize_;
    }

    // Depth-first over the graph with our own stack, each object once.
    bool boundedFrom(uint64_t top) {
        enum : uint8_t { Unseen, Open, Done };
        struct Frame {
            uint64_t index, next, count, start;
            uint64_t nodes;  // of the expanded tree below, itself included
            uint32_t height;
        };
        std::vector<uint8_t> state(count_, Unseen);
        std::vector<uint32_t> height(count_, 0);
        std::vector<uint64_t> nodes(count_, 0);
        std::vector<Frame> stack;
        auto open = [&](uint64_t index) {
            Frame f{index, 0, 0, 0, 1, 0};
            if (!referencesOf(index, f.count, f.start)) return false;
            state[index] = Open;
            stack.push_back(f);
            return stack.size() <= size_t(kMaxDepth) + 1;
        };
        if (!open(top)) return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.count) {
                state[f.index] = Done;
                height[f.index] = f.height;
                nodes[f.index] = f.nodes;
                Frame done = f;
                stack.pop_back();
                if (stack.empty()) break;
                Frame& parent = stack.back();
                parent.height = std::max(parent.height, done.height + 1);
                parent.nodes += done.nodes;
                if (parent.height > uint32_t(kMaxDepth) || parent.nodes > length_) return false;
                continue;
            }
            uint64_t child = readUnsigned(b_ + f.start + f.next * refSize_, refSize_);
            ++f.next;
            if (child >= count_) return false;
            if (state[child] == Open) return false;  // a cycle
            if (state[child] == Done) {
                f.height = std::max(f.height, height[child] + 1);
                f.nodes += nodes[child];
                if (f.height > uint32_t(kMaxDepth) || f.nodes > length_) return false;
                continue;
            }
            if (!open(child)) return false;
        }
        return true;
    }

    const uint8_t* b_;
    size_t length_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, tableOffset_ = 0;
};

// Element nesting of XML input, counted before libplist parses it. The
// root value sits inside <plist>, so a value at depth d is element d + 2.
bool xmlNestingIsBounded(const char* b, size_t length) {
    auto skipPast = [&](size_t from, const char* end) {
        const char* found = static_cast<const char*>(memmem(b + from, length - from, end, std::strlen(end)));
        return found ? size_t(found - b) + std::strlen(end) : length;
    };
    auto startsWith = [&](size_t at, const char* text) {
        size_t n = std::strlen(text);
        return at + n <= length && std::memcmp(b + at, text, n) == 0;
    };
    long depth = 0;
    size_t i = 0;
    while (i < length) {
        const char* open = static_cast<const char*>(std::memchr(b + i, '<', length - i));
        if (!open) break;
        i = size_t(open - b);
        if (startsWith(i, "<!--")) i = skipPast(i + 4, "-->");
        else if (startsWith(i, "<![CDATA[")) i = skipPast(i + 9, "]]>");
        else if (startsWith(i, "<?")) i = skipPast(i + 2, "?>");
        else if (startsWith(i, "<!")) i = skipPast(i + 2, ">");
        else if (startsWith(i, "</")) {
            --depth;
            i = skipPast(i + 2, ">");
        } else {
            size_t end = i + 1;
            char quote = 0;
            while (end < length && (quote || b[end] != '>')) {
                if (quote && b[end] == quote) quote = 0;
                else if (!quote && (b[end] == '"' || b[end] == '\'')) quote = b[end];
                ++end;
            }
            if (end >= length) break;
            if (b[end - 1] != '/' && ++depth > kMaxDepth + 2) return false;
            i = end + 1;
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

KQValue decodePlist(const KQData& data, KQErrorRef* error, bool* wasBinary, bool binaryOnly) {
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
        if (!BinaryPrescan(data.data(), data.size()).safe()) return fail();
        plist_from_bin(bytes, length, &parsed);
    } else {
        if (binaryOnly || !xmlNestingIsBounded(bytes, length)) return fail();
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

bool KQPlistCanHoldText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && KQString::isValidUTF8(text);
}
