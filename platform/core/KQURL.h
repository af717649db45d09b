#pragma once

// URLs of the forms the system uses, including non-standard ones such as
// "zizazi:root=General&path=About" (no "//": everything after the scheme is
// the resource specifier, read as a query-like path).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KQURL {
public:
    // nullopt for text that is not a URL (empty, bad scheme, spaces or
    // control characters).
    static std::optional<KQURL> URLWithString(std::string_view text);
    // "file://" + the path, percent-encoded where needed.
    static KQURL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // Percent-decoded path ("" when none).
    std::string path() const;
    const std::string& percentEncodedPath() const { return path_; }
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }
    // Everything after "scheme:".
    const std::string& resourceSpecifier() const { return resourceSpecifier_; }
    bool hasAuthority() const { return hasAuthority_; }
    bool isFileURL() const { return scheme_ == "file"; }

    // name=value pairs of the query; for an authority-less URL without "?"
    // the resource specifier itself ("root=General&path=About").
    std::vector<std::pair<std::string, std::string>> queryItems() const;
    std::optional<std::string> queryValue(std::string_view name) const;

    std::string lastPathComponent() const;
    std::string pathExtension() const;
    KQURL URLByAppendingPathComponent(std::string_view component) const;

    std::string description() const { return text_; }
    bool operator==(const KQURL& other) const { return text_ == other.text_; }

    static std::string percentDecode(std::string_view s);
    static std::string percentEncodePath(std::string_view s);
    // Only unreserved characters stay: safe for a name or value of a query.
    static std::string percentEncodeQueryValue(std::string_view s);

private:
    KQURL() = default;
    std::string text_, scheme_, user_, password_, host_, path_, query_, fragment_, resourceSpecifier_;
    std::optional<int> port_;
    bool hasAuthority_ = false;
};
