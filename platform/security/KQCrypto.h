#pragma once

// Cryptographic primitives of the platform, over OpenSSL: digests, random
// bytes, key derivation, ciphers and Base64 here; keys, certificates and
// signing in KQCertificate.h, server-trust evaluation in KQTrust.h.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQValue.h"

enum class KQDigestAlgorithm : uint8_t {
    SHA256,
    // Only where a peer or a stored format fixes them (never for security).
    MD5,
    SHA1,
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
    // The same, for callers that handle a failed draw (the test face can make
    // the next draw fail): nullopt then.
    static std::optional<KQData> secureRandomBytes(size_t count);

    // PBKDF2 with HMAC-SHA-256; nullopt when the derivation fails.
    static std::optional<KQData> pbkdf2HMACSHA256(const KQData& password, const KQData& salt, uint32_t iterations,
                                                   size_t length);

    // Standard Base64 without line breaks. Decoding refuses anything but
    // whole, correctly padded groups of the standard alphabet.
    static std::string base64Encode(const KQData& data);
    static std::optional<KQData> base64Decode(std::string_view text);

    // AES-256-GCM sealing for data at rest: a fresh 12-byte nonce, then the
    // ciphertext, then the 16-byte tag. `associated` is bound but not stored.
    static constexpr size_t kAES256KeyLength = 32;
    static std::optional<KQData> sealAES256GCM(const KQData& key, const KQData& plaintext,
                                               const KQData& associated = {});
    // Nullopt when the key, the associated data or any byte differs.
    static std::optional<KQData> openAES256GCM(const KQData& key, const KQData& sealed,
                                               const KQData& associated = {});

    // RSA key pairs as DER: the private key as PKCS #1 RSAPrivateKey, the
    // public one as PKCS #1 RSAPublicKey. Nullopt when generation fails.
    struct RSAKeyPair {
        KQData privateKey;
        KQData publicKey;
    };
    static std::optional<RSAKeyPair> generateRSAKeyPair(int bits);
    // The key's block size in bytes (256 for 2048 bits); 0 for bytes that are no key.
    static size_t rsaBlockSize(const KQData& key, bool isPrivate);
    // PKCS #1 v1.5 padding. `output` must hold the block size; the answer is the
    // number of bytes produced, nullopt on failure.
    static std::optional<size_t> rsaEncryptPKCS1(const KQData& publicKey, const KQData& input, uint8_t* output,
                                                 size_t outputCapacity);
    static std::optional<size_t> rsaDecryptPKCS1(const KQData& privateKey, const KQData& input, uint8_t* output,
                                                 size_t outputCapacity);

    // 32 lower-case hexadecimal digits of the text's MD5 digest.
    static std::string md5LowerHex(std::string_view text);
    static KQData sha256(const KQData& data) { return digest(KQDigestAlgorithm::SHA256, data); }
    // The digest of the text's bytes (UTF-8 as given).
    static KQData sha256(std::string_view text) {
        return digest(KQDigestAlgorithm::SHA256, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};

// AES-256 in counter mode (the whole 16-byte block is the counter, counted up
// big-endian); the key stream continues across calls, so a long input can be
// transformed chunk by chunk. Encrypting and decrypting are the same call.
class KQAES256CounterMode {
public:
    static constexpr size_t kBlockLength = 16;
    // Nullptr unless the key has 32 bytes and the counter block 16.
    static std::unique_ptr<KQAES256CounterMode> make(const uint8_t* key, size_t keyLength,
                                                     const uint8_t* initialCounter, size_t counterLength);
    ~KQAES256CounterMode();
    KQAES256CounterMode(const KQAES256CounterMode&) = delete;
    KQAES256CounterMode& operator=(const KQAES256CounterMode&) = delete;

    // In place; false when the cipher fails.
    bool transform(uint8_t* bytes, size_t length);

private:
    struct State;
    explicit KQAES256CounterMode(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
