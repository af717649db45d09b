/*
 * Wraps raw OpenSSL pointers in unique_ptr types that call the matching free function, so early
 * returns release them.
 */
#pragma once

// Owning handles of OpenSSL objects, for the module's own sources.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/core/KQValue.h"

namespace kq::detail {

struct BIODeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct PKeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PKeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using BIOPtr = std::unique_ptr<BIO, BIODeleter>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyDeleter>;
using PKeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, PKeyContextDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Null for empty or unparseable data. d2i_X509 moves the cursor past what it parsed: a 900-byte
// certificate followed by 4 more bytes stops at 900 of 904, so the result is null and the handle
// frees the parsed object.
inline X509Ptr parseCertificate(const KQData& der) {
    if (der.empty()) return nullptr;
    const uint8_t* cursor = der.data();
    X509Ptr cert(d2i_X509(nullptr, &cursor, long(der.size())));
    // Trailing bytes mean it was not one certificate.
    if (cert && cursor != der.data() + der.size()) return nullptr;
    return cert;
}

}  // namespace kq::detail
