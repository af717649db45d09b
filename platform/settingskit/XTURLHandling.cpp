#include "platform/settingskit/XTURLHandling.h"

#include <cerrno>
#include <cstdlib>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUTF8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        if (i + extra >= s.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> XTStringByRemovingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return std::nullopt;
        out += static_cast<char>(hexDigit(text[i + 1]) << 4 | hexDigit(text[i + 2]));
        i += 2;
    }
    if (!isUTF8(out)) return std::nullopt;
    return out;
}

KQDictionary ObjectAndOffsetForURLPair(std::string_view item) {
    KQDictionary pair;
    const size_t hash = item.find('#');
    pair.set(XTURLObjectKey, std::string(item.substr(0, hash)));
    if (hash == std::string_view::npos) return pair;
    const std::string position(item.substr(hash + 1));
    if (position.empty()) return pair;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(position.c_str(), &end);
    if (errno == 0 && end == position.c_str() + position.size())
        pair.set(XTURLOffsetValueKey, value);
    else
        pair.set(XTURLOffsetItemKey, position);
    return pair;
}
