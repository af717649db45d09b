/*
 * Converts between KQValue trees and JSON text by way of the nlohmann library's ordered JSON tree.
 * Writing walks the KQValue recursively into that tree and then prints it; reading checks the byte
 * count, parses under a nesting limit and walks the result back. A refusal deep in a value travels
 * up as false with a reason, which the public functions turn into a KQError if the caller passed
 * somewhere to put it.
 */
#include "platform/plist/KQJSON.h"

#include <nlohmann/json.hpp>

#include "platform/fs/KQPlistCodec.h"

namespace {

using json = nlohmann::ordered_json;

KQErrorRef jsonError(int64_t code, const std::string& reason) {
    return KQError::make(KQBaseErrorDomain, code, {{KQLocalizedFailureReasonErrorKey, reason}});
}

// Fills out recursively and stops at the first element it can't convert. After false, why holds
// the reason and out may be half built, so the caller must drop it.
bool toJSON(const KQValue& value, json& out, std::string& why) {
    switch (value.kind()) {
    case KQValueKind::Nil:
    case KQValueKind::Null:
        out = nullptr;
        return true;
    case KQValueKind::Bool:
        out = value.boolValue();
        return true;
    case KQValueKind::Int:
        out = value.integerValue();
        return true;
    case KQValueKind::UInt:
        out = value.unsignedValue();
        return true;
    // A whole double keeps its fraction when printed, 2.0 rather than 2, so it reads back as a
    // double and not as an integer.
    case KQValueKind::Double:
        out = value.doubleValue();
        return true;
    case KQValueKind::String:
        out = *value.stringPointer();
        return true;
    case KQValueKind::UUID:
        out = value.uuidValue().UUIDString();
        return true;
    case KQValueKind::Array: {
        out = json::array();
        for (const auto& element : value.arrayValue()) {
            json item;
            if (!toJSON(element, item, why)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    case KQValueKind::Dictionary: {
        out = json::object();
        for (const auto& [key, element] : value.dictionaryValue()) {
            if (!key.isString()) {
                why = "dictionary key is not a string";
                return false;
            }
            json item;
            if (!toJSON(element, item, why)) return false;
            // The ordered tree keeps keys as inserted, which is what carries the dictionary's own
            // order into the text.
            out[*key.stringPointer()] = std::move(item);
        }
        return true;
    }
    default:
        why = "value has no JSON form: " + value.description();
        return false;
    }
}

KQValue fromJSON(const json& in) {
    switch (in.type()) {
    case json::value_t::null:
        return KQValue::null();
    case json::value_t::boolean:
        return KQValue(in.get<bool>());
    case json::value_t::number_integer:
        return KQValue(in.get<int64_t>());
    // The library parses every integer without a minus sign as unsigned. Values that fit are
    // turned signed here: 5 becomes int64 5, while 9223372036854775808, one above INT64_MAX, stays
    // unsigned.
    case json::value_t::number_unsigned: {
        uint64_t u = in.get<uint64_t>();
        return u <= uint64_t(INT64_MAX) ? KQValue(int64_t(u)) : KQValue(u);
    }
    case json::value_t::number_float:
        return KQValue(in.get<double>());
    case json::value_t::string:
        return KQValue(in.get<std::string>());
    case json::value_t::array: {
        KQArray array;
        for (const auto& element : in) array.add(fromJSON(element));
        return array;
    }
    case json::value_t::object: {
        KQDictionary dictionary;
        for (const auto& [key, element] : in.items()) dictionary.set(key, fromJSON(element));
        return dictionary;
    }
    default:
        return KQValue::null();
    }
}

}  // namespace

std::optional<KQData> KQJSON::dataWithValue(const KQValue& value, KQErrorRef* error) {
    json out;
    std::string why;
    if (!toJSON(value, out, why)) {
        if (error) *error = jsonError(KQPropertyListWriteInvalidError, why);
        return std::nullopt;
    }
    // No indent gives compact text, and non-ASCII characters are written as they are. The replace
    // handler puts U+FFFD in place of invalid UTF-8, where the default handler would throw.
    std::string text = out.dump(-1, ' ', false, json::error_handler_t::replace);
    return KQData(text.begin(), text.end());
}

KQValue KQJSON::valueWithData(const KQData& data, KQErrorRef* error, size_t maxDepth, size_t maxBytes) {
    if (data.size() > maxBytes) {
        if (error) *error = jsonError(KQPropertyListReadCorruptError, "JSON text too long");
        return {};
    }
    size_t depth = 0;
    bool tooDeep = false;
    // Counts open objects and arrays. With maxDepth 2, the third bracket of [[[1]]] raises depth
    // to 3 and sets tooDeep, which stays set, so everything after it is discarded instead of being
    // built.
    json::parser_callback_t bound = [&](int, json::parse_event_t event, json&) {
        if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
            if (++depth > maxDepth) tooDeep = true;
        } else if (event == json::parse_event_t::object_end || event == json::parse_event_t::array_end) {
            --depth;
        }
        return !tooDeep;
    };
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    json parsed = json::parse(data.begin(), data.end(), bound, false);
    // Must be tested on its own: the library turns a top-level value that the callback rejected
    // into null, which would otherwise pass as a valid JSON null.
    if (tooDeep) {
        if (error) *error = jsonError(KQPropertyListReadCorruptError, "JSON nested too deeply");
        return {};
    }
    if (parsed.is_discarded()) {
        if (error) *error = jsonError(KQPropertyListReadCorruptError, "malformed JSON");
        return {};
    }
    return fromJSON(parsed);
}
