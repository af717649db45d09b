/*
 * Parses a URL once into its parts and answers later questions from them. URLWithString cuts off
 * the scheme, then the fragment, the query and the authority, and what remains is the path. Path
 * and query are stored still percent-encoded, and path() and queryItems() decode them on reading,
 * while user, password and host are decoded during parsing. The methods that build a new URL
 * compose its text and send it through the same parser.
 */
#include "platform/core/KQURL.h"

#include <filesystem>

namespace {

bool isSchemeChar(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits before decoding, so an encoded %26 or %3D stays inside its name or value. Empty items are
// dropped, an item without '=' gets an empty value, and the first '=' divides: "a=b=c&&d" gives
// (a, b=c) and (d, empty). A '+' is not turned into a space.
std::vector<std::pair<std::string, std::string>> splitItems(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (;;) {
        size_t amp = text.find('&', start);
        std::string item = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!item.empty()) {
            size_t eq = item.find('=');
            if (eq == std::string::npos) {
                items.emplace_back(KQURL::percentDecode(item), "");
            } else {
                items.emplace_back(KQURL::percentDecode(item.substr(0, eq)), KQURL::percentDecode(item.substr(eq + 1)));
            }
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return items;
}

}  // namespace

std::optional<KQURL> KQURL::URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Bytes from 0x80 up pass, so raw UTF-8 is accepted.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;

    KQURL url;
    url.text_ = std::string(text);
    std::string_view rest = text;

    size_t colon = text.find(':');
    size_t firstDelimiter = text.find_first_of("/?#");
    // A colon ends a scheme only ahead of any '/', '?' or '#'; in "/a:b" it belongs to the path.
    // If the characters before it don't form a scheme, the whole text is read as a URL without
    // one.
    if (colon != std::string_view::npos && colon > 0 && (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
        bool valid = true;
        for (size_t i = 0; i < colon; ++i) valid = valid && isSchemeChar(text[i], i == 0);
        if (valid) {
            url.scheme_ = std::string(text.substr(0, colon));
            rest = text.substr(colon + 1);
            // Taken before the cuts below, so it still holds the query and fragment.
            url.resourceSpecifier_ = std::string(rest);
        }
    }
    if (url.scheme_.empty()) url.resourceSpecifier_ = std::string(text);

    // The fragment is cut first because a '?' after '#' belongs to it: "p#a?b" has the fragment
    // "a?b" and no query.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment_ = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        url.hasAuthority_ = true;
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // The last '@' ends the user part, and the first ':' within that part starts the password.
        size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            authority = authority.substr(at + 1);
            size_t sep = userinfo.find(':');
            url.user_ = percentDecode(userinfo.substr(0, sep));
            if (sep != std::string_view::npos) url.password_ = percentDecode(userinfo.substr(sep + 1));
        }
        std::string_view hostPart = authority;
        std::string_view portPart;
        // An IPv6 host contains colons itself, so it stands in brackets and only a port may follow
        // them. The host is kept without brackets: "[::1]:80" gives "::1" and 80.
        if (authority.starts_with('[')) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostPart = authority.substr(1, close - 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return std::nullopt;
                portPart = after.substr(1);
            }
        } else {
            size_t sep = authority.rfind(':');
            if (sep != std::string_view::npos) {
                hostPart = authority.substr(0, sep);
                portPart = authority.substr(sep + 1);
            }
        }
        // A colon with nothing after it is accepted and leaves the port unset.
        if (!portPart.empty()) {
            int port = 0;
            for (char c : portPart) {
                // Testing the size before each further digit keeps port at 655359 or less, so a
                // long run of digits can't overflow the int.
                if (c < '0' || c > '9' || port > 65535) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return std::nullopt;
            url.port_ = port;
        }
        url.host_ = percentDecode(hostPart);
    }
    url.path_ = std::string(rest);
    return url;
}

KQURL KQURL::fileURLWithPath(std::string_view path) {
    std::string absolute(path);
    if (absolute.empty() || absolute.front() != '/') absolute = std::filesystem::absolute(absolute).string();
    return *URLWithString("file://" + percentEncodePath(absolute));
}

std::string KQURL::path() const { return percentDecode(path_); }

std::vector<std::pair<std::string, std::string>> KQURL::queryItems() const {
    // An authority or a leading '/' marks an ordinary path, which is not read as items even when
    // the query is empty.
    if (!query_.empty() || hasAuthority_ || (!path_.empty() && path_.front() == '/')) return splitItems(query_);
    // "scheme:name=value&name=value" carries its items in place of a path.
    return splitItems(path_);
}

// When a name is repeated, the first one wins.
std::optional<std::string> KQURL::queryValue(std::string_view name) const {
    for (auto& [key, value] : queryItems())
        if (key == name) return value;
    return std::nullopt;
}

std::string KQURL::lastPathComponent() const {
    std::string p = path();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Trailing slashes are gone by now except for the root: "/a/b/" gives "b", while "/" stays
    // "/".
    if (p == "/") return p;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string KQURL::pathExtension() const {
    std::string last = lastPathComponent();
    size_t dot = last.rfind('.');
    // A dot in first place starts a hidden name, not an extension: ".profile" gives "", "a.tar.gz"
    // gives "gz".
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

KQURL KQURL::URLByAppendingPathComponent(std::string_view component) const {
    std::string text = scheme_.empty() ? std::string() : scheme_ + ":";
    if (hasAuthority_) {
        text += "//";
        if (!user_.empty()) text += user_ + (password_.empty() ? "" : ":" + password_) + "@";
        text += host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        if (port_) text += ':' + std::to_string(*port_);
    }
    // path_ is still encoded and must not be encoded again; only the new component is. Slashes in
    // it are kept, so "b/c" adds two levels.
    std::string p = path_;
    if (p.empty() || p.back() != '/') p += '/';
    p += percentEncodePath(component);
    text += p;
    if (!query_.empty()) text += "?" + query_;
    if (!fragment_.empty()) text += "#" + fragment_;
    auto url = URLWithString(text);
    return url ? *url : *this;
}

std::string KQURL::percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A broken escape such as "%4" or "%zz" is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) << 4 | hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace {
// Works on bytes, so "é" becomes %C3%A9. Neither set passed in below contains '%', so text that is
// already encoded gets encoded a second time.
std::string percentEncodeKeeping(std::string_view s, std::string_view keptPunctuation) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    keptPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}
}  // namespace

std::string KQURL::percentEncodePath(std::string_view s) { return percentEncodeKeeping(s, "-._~/!$&'()*+,;=:@"); }

std::string KQURL::percentEncodeQueryValue(std::string_view s) { return percentEncodeKeeping(s, "-._~"); }
