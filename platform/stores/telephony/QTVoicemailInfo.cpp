/*
 * Turns a voicemail notification string into a dictionary of decoded keys and values. The text is
 * split on raw ";" and "=" first and decoded afterwards, so an escaped separator stays part of its
 * key or value. One malformed pair rejects the whole string.
 */
#include "platform/stores/telephony/QTVoicemailInfo.h"

namespace {

std::optional<std::string> percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two more characters: "%4" at the end is refused, while "%41" gives 4 *
        // 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return std::nullopt;
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

std::optional<KQDictionary> VMCopyDictionaryForNotificationString(const std::string& text) {
    if (text.size() > kVMNotificationStringMaximumLength) return std::nullopt;
    KQDictionary result;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(start, end - start);
        start = end + 1;
        // Empty pieces from a trailing or doubled ";" are skipped, so empty text yields an empty
        // dictionary, not none.
        if (pair.empty()) continue;
        // The first "=" splits the pair: "a=b=c" gives "b=c" under "a".
        size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) return std::nullopt;
        auto key = percentDecoded(pair.substr(0, eq));
        auto value = percentDecoded(pair.substr(eq + 1));
        if (!key || !value || key->empty()) return std::nullopt;
        result.set(*key, *value);
    }
    return result;
}

std::optional<std::string> QTVoicemailInfoType::url() const {
    KQValue value = info.get("url");
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}
