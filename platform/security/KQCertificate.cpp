/*
 * Turns DER and PEM input into certificate and key objects and signs digests through OpenSSL. A
 * certificate keeps only its DER bytes and is parsed again whenever its subject is asked for,
 * while a private key holds the parsed OpenSSL key. Factories report unusable input with nullptr
 * or an empty list, not by throwing.
 */
#include "platform/security/KQCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "platform/security/KQOpenSSL.h"


// Parsing serves only as a check here; the parsed form is dropped and the given bytes are kept.
std::shared_ptr<KQCertificate> KQCertificate::createWithData(const KQData& der) {
    if (!kq::detail::parseCertificate(der)) return nullptr;
    return std::shared_ptr<KQCertificate>(new KQCertificate(der));
}

std::vector<std::shared_ptr<KQCertificate>> KQCertificate::certificatesFromPEM(const KQData& pem) {
    std::vector<std::shared_ptr<KQCertificate>> out;
    if (pem.empty()) return out;
    kq::detail::BIOPtr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return out;
    // The read returns null both at the end of the text and on a block it cannot parse, so
    // certificates found before a bad block are still returned.
    while (X509* raw = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        kq::detail::X509Ptr cert(raw);
        // The first call only measures. The second writes and advances the pointer it is given,
        // hence the separate cursor.
        int length = i2d_X509(cert.get(), nullptr);
        if (length <= 0) break;
        KQData der(size_t(length), 0);
        uint8_t* cursor = der.data();
        i2d_X509(cert.get(), &cursor);
        out.push_back(std::shared_ptr<KQCertificate>(new KQCertificate(std::move(der))));
    }
    return out;
}

std::string KQCertificate::subjectSummary() const {
    auto cert = kq::detail::parseCertificate(der_);
    if (!cert) return {};
    // The zeroed buffer makes a subject without a common name give an empty string; longer names
    // are cut to 255 bytes.
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, buffer, sizeof buffer);
    return buffer;
}

bool KQCertificate::isEqual(const KQObject& other) const {
    auto* certificate = dynamic_cast<const KQCertificate*>(&other);
    return certificate && certificate->der_ == der_;
}

std::shared_ptr<KQPrivateKey> KQPrivateKey::createWithPEM(const KQData& pem) {
    if (pem.empty()) return nullptr;
    kq::detail::BIOPtr bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key) return nullptr;
    // The deleter travels with the void pointer, so the header needs no OpenSSL types.
    return std::shared_ptr<KQPrivateKey>(new KQPrivateKey(std::shared_ptr<void>(key, kq::detail::PKeyDeleter())));
}

size_t KQPrivateKey::blockSize() const {
    int size = EVP_PKEY_get_size(static_cast<EVP_PKEY*>(key_.get()));
    return size > 0 ? size_t(size) : 0;
}

bool KQPrivateKey::rawSign(KQPadding padding, const KQData& digest, uint8_t* signature, size_t* length) const {
    auto* key = static_cast<EVP_PKEY*>(key_.get());
    if (!signature || !length || padding != KQPadding::PKCS1SHA256) return false;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || digest.size() != 32) return false;
    kq::detail::PKeyContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
    // Initialising for signing must come first, since the padding and digest settings apply to
    // that operation.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1) return false;
    if (EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) return false;
    // With a signature digest set, the input is wrapped in that digest's DigestInfo.
    if (EVP_PKEY_CTX_set_signature_md(context.get(), EVP_sha256()) != 1) return false;
    // OpenSSL reads the buffer's capacity from this variable and writes the signature's size back;
    // using a copy leaves the caller's length unchanged on failure.
    size_t written = *length;
    if (EVP_PKEY_sign(context.get(), signature, &written, digest.data(), digest.size()) != 1) return false;
    *length = written;
    return true;
}

// Either part may be null; the pair is stored as given.
std::shared_ptr<KQIdentity> KQIdentity::create(std::shared_ptr<KQCertificate> certificate,
                                               std::shared_ptr<KQPrivateKey> key) {
    return std::shared_ptr<KQIdentity>(new KQIdentity(std::move(certificate), std::move(key)));
}
