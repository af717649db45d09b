/*
 * Forwards to the platform's crypto helper and keeps no state.
 */
#include "platform/kits/registry/VXSHA256.h"

#include "platform/security/KQCrypto.h"

KQData VXSHA256(const KQData& data) { return KQCrypto::sha256(data); }
