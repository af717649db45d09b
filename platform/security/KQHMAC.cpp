/*
 * Computes HMAC-SHA1 in one call, handing OpenSSL valid pointers even for empty input, then cuts
 * the maximum-sized buffer to the length actually written.
 */
#include "platform/security/KQHMAC.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::optional<KQData> KQHMACSHA1(const KQData& key, const KQData& data) {
    KQData out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    static const uint8_t kEmpty = 0;
    if (!HMAC(EVP_sha1(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
              data.empty() ? &kEmpty : data.data(), data.size(), out.data(), &length))
        return std::nullopt;
    out.resize(length);
    return out;
}
