#pragma once

// The push-service connection, reduced to what its callers use: the phone's
// device identity. The certificate and private key are PEM files under the
// state root ("/var/owner/Library/Push/DeviceIdentity/certificate.pem" and
// "…/key.pem"); the key file must be a regular file only its owner can read
// or write (mode 0600). Nothing is built in and nothing is cached: each call
// reads them again.

#include <memory>

#include "platform/security/KQCertificate.h"

inline constexpr const char* kOPVDeviceIdentityCertificatePath = "/var/owner/Library/Push/DeviceIdentity/certificate.pem";
inline constexpr const char* kOPVDeviceIdentityKeyPath = "/var/owner/Library/Push/DeviceIdentity/key.pem";

class OPVConnection {
public:
    // nullptr when neither file can be read; an identity whose certificate or
    // key is unreadable answers nullptr for that part.
    static std::shared_ptr<KQIdentity> copyIdentity();
};
