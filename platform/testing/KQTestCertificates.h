#pragma once

// Certificates for tests, made with the `openssl` tool at test time, once per
// build tree (kept beside the test binaries); nothing is committed.
// Every certificate is valid from 2020 to 2040, so the virtual clock's dates
// fall inside. Keys are small RSA keys: these are fixtures, not secrets.
//
// - a root CA;
// - two server leaves for kServerHost signed by it, one asserting
//   kEVPolicyOID (extended validation) and one without any policy;
// - a device identity: an RSA key and a certificate for it;
// - an EC key, which cannot make RSA signatures.

#include <string>

#include "platform/core/KQValue.h"

struct KQTestCertificates {
    static constexpr const char* kServerHost = "activation.orvane.com";
    static constexpr const char* kEVPolicyOID = "2.16.840.1.113733.1.7.23.6";

    // Generated on first use; a failure of the tool fails the calling test.
    static const KQTestCertificates& shared();

    KQData caPEM, evLeafPEM, plainLeafPEM, identityCertificatePEM, identityKeyPEM, ecKeyPEM;
    KQData caDER, evLeafDER, plainLeafDER;

    // Under the current state root: the CA as the only anchor and
    // kEVPolicyOID as the only extended-validation policy.
    void installTrustConfiguration() const;
    // Under the current state root: the push-service device identity files
    // (key mode 0600). Empty data leaves that file out.
    static void installDeviceIdentity(const KQData& certificatePEM, const KQData& keyPEM);
    void installDeviceIdentity() const { installDeviceIdentity(identityCertificatePEM, identityKeyPEM); }
};
