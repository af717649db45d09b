#pragma once

// Cryptographic primitives of the platform, over OpenSSL: digests and random
// bytes here; keys, certificates and signing in KQCertificate.h, server-trust
// evaluation in KQTrust.h. Keyed digests, key derivation and ciphers join as
// the system asks for them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/KQValue.h"

enum class KQDigestAlgorithm : uint8_t {
    SHA256,
};

class KQCrypto {
public:
    static constexpr size_t kSHA256DigestLength = 32;

    // Bytes of the algorithm's digest.
    static size_t digestLength(KQDigestAlgorithm algorithm);

    static KQData digest(KQDigestAlgorithm algorithm, const uint8_t* bytes, size_t length);
    static KQData digest(KQDigestAlgorithm algorithm, const KQData& data) {
        return digest(algorithm, data.data(), data.size());
    }

    // Bytes from the system's secure random source.
    static KQData randomBytes(size_t count);

    static KQData sha256(const KQData& data) { return digest(KQDigestAlgorithm::SHA256, data); }
    // The digest of the text's bytes (UTF-8 as given).
    static KQData sha256(std::string_view text) {
        return digest(KQDigestAlgorithm::SHA256, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};
