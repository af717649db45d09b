/*
 * Makes RSA key pairs and encrypts or decrypts with them, holding keys outside OpenSSL only as DER
 * bytes. generateRSAKeyPair encodes both halves of a new key; the other functions decode the given
 * bytes again on each call, so nothing is cached between calls. Encryption and decryption share
 * one helper, in which `isPrivate` picks both the kind of key and the direction.
 */
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

#include "platform/security/KQCrypto.h"
#include "platform/security/KQOpenSSL.h"

namespace {

using KeyPtr = kq::detail::PKeyPtr;
using ContextPtr = kq::detail::PKeyContextPtr;

// PKCS #1 structures: "type-specific" in the provider's terms.
KeyPtr decodeKey(const KQData& der, bool isPrivate) {
    // Empty data is no key and is turned away before a decoder is made.
    if (der.empty()) return nullptr;
    EVP_PKEY* key = nullptr;
    // The decoder keeps the address of `key` and fills it in while decoding, so `key` must outlive
    // it.
    OSSL_DECODER_CTX* decoder =
        OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "type-specific", "RSA",
                                      isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (!decoder) return nullptr;
    const unsigned char* cursor = der.data();
    size_t left = der.size();
    // The decoder moves `left` down to the bytes it did not use; trailing bytes after the key make
    // the whole input invalid.
    bool ok = OSSL_DECODER_from_data(decoder, &cursor, &left) == 1 && left == 0;
    OSSL_DECODER_CTX_free(decoder);
    if (!ok) {
        // A key may have been decoded before the trailing bytes were noticed, so it is freed here;
        // freeing null does nothing.
        EVP_PKEY_free(key);
        return nullptr;
    }
    return KeyPtr(key);
}

std::optional<KQData> encodeKey(EVP_PKEY* key, bool isPrivate) {
    OSSL_ENCODER_CTX* encoder = OSSL_ENCODER_CTX_new_for_pkey(
        key, isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, "DER", "type-specific", nullptr);
    if (!encoder) return std::nullopt;
    // Starting from null asks the encoder to allocate the buffer, which then belongs to this
    // function.
    unsigned char* bytes = nullptr;
    size_t length = 0;
    bool ok = OSSL_ENCODER_to_data(encoder, &bytes, &length) == 1;
    OSSL_ENCODER_CTX_free(encoder);
    if (!ok) return std::nullopt;
    KQData der(bytes, bytes + length);
    // The buffer may hold a private key, so it is wiped as it is freed, once `der` has its own
    // copy.
    OPENSSL_clear_free(bytes, length);
    return der;
}

std::optional<size_t> cipher(const KQData& der, bool isPrivate, const KQData& input, uint8_t* output,
                             size_t capacity) {
    KeyPtr key = decodeKey(der, isPrivate);
    if (!key) return std::nullopt;
    ContextPtr context(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!context) return std::nullopt;
    bool ready = isPrivate ? EVP_PKEY_decrypt_init(context.get()) == 1 : EVP_PKEY_encrypt_init(context.get()) == 1;
    // The padding can be set only after the init call has fixed the operation.
    if (!ready || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) return std::nullopt;
    // Goes in as the room in `output` and comes back as the bytes written. For a 2048-bit key
    // encryption always produces 256, while decryption produces the shorter original message, at
    // most 245.
    size_t produced = capacity;
    int rc = isPrivate ? EVP_PKEY_decrypt(context.get(), output, &produced, input.data(), input.size())
                       : EVP_PKEY_encrypt(context.get(), output, &produced, input.data(), input.size());
    if (rc != 1) return std::nullopt;
    return produced;
}

}  // namespace

std::optional<KQCrypto::RSAKeyPair> KQCrypto::generateRSAKeyPair(int bits) {
    ContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) != 1)
        return std::nullopt;
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_generate(context.get(), &raw) != 1) return std::nullopt;
    // Takes ownership at once, so the key is freed whichever return follows.
    KeyPtr key(raw);
    auto privateKey = encodeKey(key.get(), true);
    auto publicKey = encodeKey(key.get(), false);
    // Half a pair is of no use, so one failed encoding fails the whole call.
    if (!privateKey || !publicKey) return std::nullopt;
    return RSAKeyPair{std::move(*privateKey), std::move(*publicKey)};
}

size_t KQCrypto::rsaBlockSize(const KQData& der, bool isPrivate) {
    KeyPtr key = decodeKey(der, isPrivate);
    // The size is that of the modulus, the same for either half of a pair.
    return key ? size_t(EVP_PKEY_get_size(key.get())) : 0;
}

std::optional<size_t> KQCrypto::rsaEncryptPKCS1(const KQData& publicKey, const KQData& input, uint8_t* output,
                                                size_t capacity) {
    return cipher(publicKey, false, input, output, capacity);
}

std::optional<size_t> KQCrypto::rsaDecryptPKCS1(const KQData& privateKey, const KQData& input, uint8_t* output,
                                                size_t capacity) {
    return cipher(privateKey, true, input, output, capacity);
}
