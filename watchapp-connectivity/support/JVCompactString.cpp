#include "watchapp-connectivity/support/JVCompactString.h"

#include "platform/core/KQFormat.h"

namespace {

std::string scalar(const KQValue& value) {
    if (value.isString()) return value.stringValue();
    return KQFormat("%@", value);
}

template <class Range, class Render>
std::string join(const Range& range, const char* open, const char* close, Render render) {
    std::string out = open;
    bool first = true;
    for (const auto& item : range) {
        if (!first) out += ", ";
        first = false;
        out += render(item);
    }
    return out + close;
}

}  // namespace

std::string JVCompactStringFromCollection(const KQValue& collection) {
    if (collection.isArray())
        return join(collection.arrayValue(), "[", "]", [](const KQValue& v) { return JVCompactStringFromCollection(v); });
    if (collection.isSet())
        return join(collection.setValue(), "[", "]", [](const KQValue& v) { return JVCompactStringFromCollection(v); });
    if (collection.isDictionary())
        return join(collection.dictionaryValue(), "{", "}", [](const auto& entry) {
            return scalar(entry.first) + ": " + JVCompactStringFromCollection(entry.second);
        });
    if (collection.isNil()) return "(null)";
    return scalar(collection);
}

std::string JVCompactStringFromCollection(const std::set<std::string>& collection) {
    return join(collection, "[", "]", [](const std::string& s) { return s; });
}

std::string JVCompactStringFromCollection(const std::map<std::string, std::string>& collection) {
    return join(collection, "{", "}", [](const auto& e) { return e.first + ": " + e.second; });
}

std::string JVCompactStringFromCollection(const std::map<std::string, long>& collection) {
    return join(collection, "{", "}", [](const auto& e) { return e.first + ": " + std::to_string(e.second); });
}
