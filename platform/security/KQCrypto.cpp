#include "platform/security/KQCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "platform/core/KQAssert.h"

namespace {

// OpenSSL sets itself up on first use, keeping error state in the calling
// thread. Done at load time, that thread is the main thread, which lives as
// long as the process; a worker thread's copy would be lost when it ends.
const bool kCryptoInitialised = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

const EVP_MD* messageDigest(KQDigestAlgorithm algorithm) {
    switch (algorithm) {
    case KQDigestAlgorithm::SHA256:
        return EVP_sha256();
    }
    return nullptr;
}

}  // namespace

size_t KQCrypto::digestLength(KQDigestAlgorithm algorithm) {
    (void)kCryptoInitialised;
    const EVP_MD* md = messageDigest(algorithm);
    KQ_ASSERT(md != nullptr);
    return size_t(EVP_MD_get_size(md));
}

KQData KQCrypto::digest(KQDigestAlgorithm algorithm, const uint8_t* bytes, size_t length) {
    const EVP_MD* md = messageDigest(algorithm);
    KQ_ASSERT(md != nullptr);
    KQData out(size_t(EVP_MD_get_size(md)));
    unsigned int written = 0;
    // One call: no context to leak, and a failure here means OpenSSL itself is broken.
    static const uint8_t kEmpty = 0;
    int ok = EVP_Digest(length > 0 ? bytes : &kEmpty, length, out.data(), &written, md, nullptr);
    KQ_ASSERT(ok == 1 && written == out.size());
    return out;
}

KQData KQCrypto::randomBytes(size_t count) {
    KQData out(count);
    if (count > 0) KQ_ASSERT(RAND_bytes(out.data(), int(count)) == 1);
    return out;
}
