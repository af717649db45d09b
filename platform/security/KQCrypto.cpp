/*
 * Hashing, random bytes, PBKDF2 and AES go through OpenSSL's EVP layer and its companions, while
 * Base64 is worked out by hand. The static functions share no state except a test flag, which
 * makes one secureRandomBytes draw fail and with it a sealAES256GCM that takes its nonce from that
 * draw. openAES256GCM reads back the layout that sealAES256GCM writes, so the two must change
 * together. KQAES256CounterMode differs in holding a cipher context whose position moves on with
 * each transform, so the order of its calls matters.
 */
#include "platform/security/KQCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/security/KQCryptoTesting.h"

namespace {

// OpenSSL sets itself up on first use, keeping error state in the calling
// thread. Done at load time, that thread is the main thread, which lives as
// long as the process; a worker thread's copy would be lost when it ends.
// Nor does it tear itself down at exit: a worker queue still hashing while
// the process exits would find its tables freed under it.
const bool kCryptoInitialised = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// The digests are static objects owned by OpenSSL and must not be freed. A value outside the enum
// gives nullptr, which the callers assert against.
const EVP_MD* messageDigest(KQDigestAlgorithm algorithm) {
    switch (algorithm) {
    case KQDigestAlgorithm::SHA256:
        return EVP_sha256();
    case KQDigestAlgorithm::MD5:
        return EVP_md5();
    case KQDigestAlgorithm::SHA1:
        return EVP_sha1();
    }
    return nullptr;
}

// Set by the test face and used up by the next secureRandomBytes; atomic because draws may come
// from several threads.
std::atomic<bool> gFailNextRandomDraw{false};

// Frees the context on each early return of the ciphers below; EVP_CIPHER_CTX_free also wipes the
// key material it holds.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Both lengths are part of the sealed format: data sealed earlier no longer opens if either
// changes.
constexpr size_t kGCMNonceLength = 12;
constexpr size_t kGCMTagLength = 16;

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64Alphabet, so 'b' gives 27. '=' gives -1 like other foreign characters,
// which is how base64Decode refuses misplaced padding.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void KQCryptoTesting::failNextRandomDraw() {
    // The static makes the reset hook register once, however often tests call this.
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { gFailNextRandomDraw = false; });
        return true;
    }();
    (void)registered;
    gFailNextRandomDraw = true;
}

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
    // An empty input may come with a null pointer, so a valid address stands in for it; with
    // length 0 it is not read.
    int ok = EVP_Digest(length > 0 ? bytes : &kEmpty, length, out.data(), &written, md, nullptr);
    KQ_ASSERT(ok == 1 && written == out.size());
    return out;
}

// For callers with no way to handle failure: a failed draw trips the assertion. The test flag has
// no effect here.
KQData KQCrypto::randomBytes(size_t count) {
    KQData out(count);
    if (count > 0) KQ_ASSERT(RAND_bytes(out.data(), int(count)) == 1);
    return out;
}

std::optional<KQData> KQCrypto::secureRandomBytes(size_t count) {
    // The exchange reads and clears the flag in one step, so exactly one draw fails, even one of
    // zero bytes.
    if (gFailNextRandomDraw.exchange(false)) return std::nullopt;
    KQData out(count);
    if (count > 0 && RAND_bytes(out.data(), int(count)) != 1) return std::nullopt;
    return out;
}

std::optional<KQData> KQCrypto::pbkdf2HMACSHA256(const KQData& password, const KQData& salt, uint32_t iterations,
                                                 size_t length) {
    // Zero iterations or a zero length is refused here, before OpenSSL is asked.
    if (iterations == 0 || length == 0) return std::nullopt;
    KQData out(length);
    static const uint8_t kEmpty = 0;
    int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.empty() ? &kEmpty : password.data()),
                               int(password.size()), salt.empty() ? &kEmpty : salt.data(), int(salt.size()),
                               int(iterations), EVP_sha256(), int(length), out.data());
    if (ok != 1) return std::nullopt;
    return out;
}

// Three bytes become four characters of six bits each: "Man" gives "TWFu". A single "M" (0x4d)
// gives v = 0x4d0000, hence indexes 19 and 16 and the text "TQ==".
std::string KQCrypto::base64Encode(const KQData& data) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += kBase64Alphabet[v >> 18];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    size_t rest = data.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
        out += kBase64Alphabet[v >> 18];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Empty text decodes to empty data. "TQ==" gives v = 0x4d0000 and the single byte 0x4d, whereas
// "TR==" gives 0x4d1000 and is refused for its stray low bits.
std::optional<KQData> KQCrypto::base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    KQData out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding counts only at the end of the last group. Anywhere else '=' goes to base64Value
        // and fails, as the second character of "T===" does.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            int value = j >= 4 - size_t(pad) ? 0 : base64Value(text[i + j]);
            if (value < 0) return std::nullopt;
            v = v << 6 | uint32_t(value);
        }
        // Bits below the last whole byte must be zero, so each text has one decoding.
        if ((pad == 1 && (v & 0xff) != 0) || (pad == 2 && (v & 0xffff) != 0)) return std::nullopt;
        out.push_back(uint8_t(v >> 16));
        if (pad < 2) out.push_back(uint8_t(v >> 8));
        if (pad < 1) out.push_back(uint8_t(v));
    }
    return out;
}

std::optional<KQData> KQCrypto::sealAES256GCM(const KQData& key, const KQData& plaintext, const KQData& associated) {
    if (key.size() != kAES256KeyLength) return std::nullopt;
    // The nonce must be new for each message: repeating one under the same key breaks GCM's
    // secrecy and its authentication.
    auto nonce = secureRandomBytes(kGCMNonceLength);
    if (!nonce) return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce->data()) != 1)
        return std::nullopt;
    int length = 0;
    // A null output marks these bytes as associated data, which GCM must receive before any
    // plaintext.
    if (!associated.empty() &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, associated.data(), int(associated.size())) != 1)
        return std::nullopt;
    KQData out = *nonce;
    // For 100 bytes of plaintext the result has 12 + 100 + 16 = 128 bytes, with the tag at offset
    // 112. The resize comes before `cursor` is taken, since it may move the buffer.
    out.resize(kGCMNonceLength + plaintext.size() + kGCMTagLength);
    uint8_t* cursor = out.data() + kGCMNonceLength;
    if (!plaintext.empty() && EVP_EncryptUpdate(context.get(), cursor, &length, plaintext.data(),
                                                int(plaintext.size())) != 1)
        return std::nullopt;
    int finalLength = 0;
    // GCM writes no bytes here, but this step completes the tag, so it must come before the tag is
    // fetched.
    if (EVP_EncryptFinal_ex(context.get(), cursor + plaintext.size(), &finalLength) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kGCMTagLength),
                            cursor + plaintext.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<KQData> KQCrypto::openAES256GCM(const KQData& key, const KQData& sealed, const KQData& associated) {
    // The shortest sealed form is 28 bytes, a nonce and a tag around an empty plaintext.
    if (key.size() != kAES256KeyLength || sealed.size() < kGCMNonceLength + kGCMTagLength) return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1)
        return std::nullopt;
    int length = 0;
    if (!associated.empty() &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, associated.data(), int(associated.size())) != 1)
        return std::nullopt;
    size_t bodyLength = sealed.size() - kGCMNonceLength - kGCMTagLength;
    KQData out(bodyLength);
    // What this writes to `out` is not yet authenticated; it may leave the function only after
    // EVP_DecryptFinal_ex has accepted the tag.
    if (bodyLength > 0 && EVP_DecryptUpdate(context.get(), out.data(), &length, sealed.data() + kGCMNonceLength,
                                            int(bodyLength)) != 1)
        return std::nullopt;
    // The control call takes a non-const pointer, hence a copy of the tag.
    KQData tag(sealed.end() - kGCMTagLength, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kGCMTagLength), tag.data()) != 1)
        return std::nullopt;
    uint8_t scratch[16];
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(context.get(), scratch, &finalLength) != 1) return std::nullopt;
    return out;
}

// Defined here so that the header needs no OpenSSL types; the destructor must stay in this file
// too, where State is complete.
struct KQAES256CounterMode::State {
    CipherContext context;
};

KQAES256CounterMode::KQAES256CounterMode(std::unique_ptr<State> state) : state_(std::move(state)) {}
KQAES256CounterMode::~KQAES256CounterMode() = default;

std::unique_ptr<KQAES256CounterMode> KQAES256CounterMode::make(const uint8_t* key, size_t keyLength,
                                                               const uint8_t* initialCounter, size_t counterLength) {
    if (!key || !initialCounter || keyLength != KQCrypto::kAES256KeyLength || counterLength != kBlockLength)
        return nullptr;
    auto state = std::make_unique<State>();
    state->context.reset(EVP_CIPHER_CTX_new());
    // OpenSSL's counter mode counts the whole 128-bit block up, big-endian.
    if (!state->context ||
        EVP_EncryptInit_ex(state->context.get(), EVP_aes_256_ctr(), nullptr, key, initialCounter) != 1)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<KQAES256CounterMode>(new KQAES256CounterMode(std::move(state)));
}

// The position in the key stream lives in the context, so calls of 10 and then 6 bytes give the
// same result as one of 16. After a false, earlier chunks are already transformed and the position
// has moved.
bool KQAES256CounterMode::transform(uint8_t* bytes, size_t length) {
    // Chunks keep well below int's range.
    while (length > 0) {
        int step = int(std::min<size_t>(length, size_t(1) << 30));
        int written = 0;
        if (EVP_EncryptUpdate(state_->context.get(), bytes, &written, bytes, step) != 1 || written != step)
            return false;
        bytes += step;
        length -= size_t(step);
    }
    return true;
}

std::string KQCrypto::md5LowerHex(std::string_view text) {
    KQData d = digest(KQDigestAlgorithm::MD5, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(d.size() * 2);
    // High half first: the byte 0x4f becomes "4f".
    for (uint8_t b : d) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}
