#include "voicemail/Daemon/KQUUID+Voicemail.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+VMCarrierServicesController.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+ZOV.h"

#include "platform/intl/KQPhoneNumber.h"
#include "platform/security/KQCrypto.h"

std::optional<KQUUID> uuidForPhoneNumber(const std::string& phoneNumber) {
    if (phoneNumber.empty()) return std::nullopt;
    auto normalised = _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(phoneNumber);
    if (!normalised || normalised->empty()) return std::nullopt;
    static const KQUUID space = *KQUUID::initWithUUIDString(kVMPhoneNumberUUIDNamespace);
    KQData name(space.bytes().begin(), space.bytes().end());
    name.insert(name.end(), normalised->begin(), normalised->end());
    KQData digest = KQCrypto::digest(KQDigestAlgorithm::SHA1, name);
    KQUUID::Bytes bytes{};
    std::copy_n(digest.begin(), 16, bytes.begin());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return KQUUID(bytes);
}

std::optional<KQUUID> uuidFromPhoneNumber(const QTQIPCServiceSubscriptionContext& context) {
    if (!context.phoneNumber()) return std::nullopt;
    return uuidForPhoneNumber(*context.phoneNumber());
}

std::optional<KQUUID> vmaild_labelUUID(const QTQIPCServiceSubscriptionContext& context) {
    if (!context.labelID() || context.labelID()->empty()) return std::nullopt;
    return KQUUID::initWithUUIDString(*context.labelID());
}
