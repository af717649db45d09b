#pragma once

// X.509 certificates, RSA private keys and identities (a certificate with its
// private key), over OpenSSL. Objects hold their encoded bytes; nothing is
// cached outside them, so dropping the last reference releases the key.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQCertificate : public KQObject {
    KQ_CLASS(KQCertificate, KQObject)

public:
    // nullptr when the bytes are not one DER certificate.
    static std::shared_ptr<KQCertificate> createWithData(const KQData& der);
    // Every certificate of PEM text, in order (empty when there is none).
    static std::vector<std::shared_ptr<KQCertificate>> certificatesFromPEM(const KQData& pem);

    // The DER encoding.
    const KQData& copyData() const { return der_; }
    std::string subjectSummary() const;
    std::string description() const override { return subjectSummary(); }
    bool isEqual(const KQObject& other) const override;

protected:
    explicit KQCertificate(KQData der) : der_(std::move(der)) {}

private:
    KQData der_;
};

// Padding modes of raw signing.
enum class KQPadding : uint8_t {
    // The input is a SHA-256 digest: it is wrapped in its DigestInfo, then
    // padded as PKCS #1 v1.5 says.
    PKCS1SHA256,
};

class KQPrivateKey : public KQObject {
    KQ_CLASS(KQPrivateKey, KQObject)

public:
    // PEM text of a private key (PKCS #8 or the traditional forms); nullptr
    // when it holds none.
    static std::shared_ptr<KQPrivateKey> createWithPEM(const KQData& pem);

    // Bytes of a signature (the modulus length for RSA).
    size_t blockSize() const;
    // Signs `digest` into `signature`, which holds `*length` bytes on entry;
    // on success `*length` is the signature's length. False when the key
    // cannot sign with that padding (not RSA) or the buffer is too small.
    bool rawSign(KQPadding padding, const KQData& digest, uint8_t* signature, size_t* length) const;

    // Never the key material.
    std::string description() const override { return "<KQPrivateKey>"; }

protected:
    explicit KQPrivateKey(std::shared_ptr<void> key) : key_(std::move(key)) {}

private:
    std::shared_ptr<void> key_;  // EVP_PKEY
};

class KQIdentity : public KQObject {
    KQ_CLASS(KQIdentity, KQObject)

public:
    static std::shared_ptr<KQIdentity> create(std::shared_ptr<KQCertificate> certificate,
                                              std::shared_ptr<KQPrivateKey> key);
    // nullptr when the identity has none.
    std::shared_ptr<KQCertificate> copyCertificate() const { return certificate_; }
    std::shared_ptr<KQPrivateKey> copyPrivateKey() const { return key_; }
    std::string description() const override { return "<KQIdentity>"; }

protected:
    KQIdentity(std::shared_ptr<KQCertificate> certificate, std::shared_ptr<KQPrivateKey> key)
        : certificate_(std::move(certificate)), key_(std::move(key)) {}

private:
    std::shared_ptr<KQCertificate> certificate_;
    std::shared_ptr<KQPrivateKey> key_;
};
