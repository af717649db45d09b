/*
 * Converts UUIDs and MD5 digests to and from raw bytes, and reads and builds legacy asset URLs. A
 * URL lookup goes through a chain: the query is split and decoded into a dictionary, the "id"
 * entry is taken from it, and the text is then parsed as a UUID. A step that finds nothing returns
 * no value, and the callers pass that on. The functions keep no state between calls.
 */
#include <algorithm>
#include <cctype>
#include <vector>

#include "photos-sync/library/KQData+Extras.h"
#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "platform/core/KQFormat.h"
#include "platform/security/KQCrypto.h"

KQData KQUUIDUuidData(const KQUUID& uuid) {
    const auto& bytes = uuid.bytes();
    return KQData(bytes.begin(), bytes.end());
}

std::optional<KQUUID> KQUUIDUuidWithData(const KQData& data) {
    // fromBytes() receives a bare pointer without a length, so the size must be checked first.
    if (data.size() != 16) return std::nullopt;
    return KQUUID::fromBytes(data.data());
}

ZIVAMD5Digest KQDataMd5sum(const KQData& data) {
    KQData digest = KQCrypto::digest(KQDigestAlgorithm::MD5, data);
    return ZIVAMD5DigestFromData(digest);
}

ZIVAMD5Digest ZIVAMD5DigestFromData(const KQData& data) {
    ZIVAMD5Digest digest;
    // The target array starts zeroed, so data of another length leaves the zeros and is not copied
    // in part.
    if (data.size() == digest.bytes.size()) std::copy(data.begin(), data.end(), digest.bytes.begin());
    return digest;
}

bool ZIVAMD5DigestsEqual(const ZIVAMD5Digest& a, const ZIVAMD5Digest& b) { return a.bytes == b.bytes; }

namespace {

// Strict percent-decoding: a "%" must start two hexadecimal digits.
std::optional<std::string> decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        // The cast to unsigned char is needed because tolower() is undefined for negative char
        // values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow the "%". "%41" passes and gives 4 * 16 + 1 = 65, the letter
        // A, while "%4" is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps past the "%".
        i += 2;
    }
    return out;
}

// Keeps empty parts, so n separators give n + 1 parts and an empty text gives one. The parts are
// views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

std::optional<KQDictionary> KQURLJil_queryParams(const KQURL& url) {
    const std::string& query = url.query();
    if (query.empty()) return std::nullopt;
    KQDictionary params;
    for (std::string_view piece : split(query, '&')) {
        auto pair = split(piece, '=');
        // Exactly one "=" is required: "a" and "a=b=c" are skipped, but "a=" is kept with an empty
        // value.
        if (pair.size() != 2) continue;
        // Decoding comes after splitting, so an encoded "&" or "=" inside a value does not act as
        // a separator.
        auto key = decode(pair[0]);
        auto value = decode(pair[1]);
        if (!key || !value) continue;
        params.set(KQValue(*key), KQValue(*value));
    }
    return params;
}

std::optional<std::string> KQURLJil_assetUUID(const KQURL& url) {
    if (url.scheme() != "vaultrix") return std::nullopt;
    auto params = KQURLJil_queryParams(url);
    if (!params) return std::nullopt;
    KQValue id = params->get(KQValue("id"));
    // Also covers a query that has no "id" at all.
    if (!id.isString()) return std::nullopt;
    return id.stringValue();
}

std::optional<KQUUID> KQURLJil_assetUUIDObj(const KQURL& url) {
    auto text = KQURLJil_assetUUID(url);
    return text ? KQUUID::initWithUUIDString(*text) : std::nullopt;
}

std::string KQURLJil_launchAction(const KQURL& url) { return url.host(); }

std::optional<KQURL> KQURLJil_assetURLForUUID(const std::string& uuid) {
    return KQURL::URLWithString(KQFormat("vaultrix://asset/asset.JPG?id=%@&ext=JPG", uuid));
}
