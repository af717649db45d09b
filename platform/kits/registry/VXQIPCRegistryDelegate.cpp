#include "platform/kits/registry/VXQIPCRegistryDelegate.h"

#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/registry/VXDeviceCollection.h"

namespace {
constexpr const char* kGetCollection = "qipcGetDeviceCollectionWithBlock:";
constexpr const char* kGetDiff = "qipcGetDiffSinceTokenValue:getSecureProperties:withBlock:";
constexpr const char* kRetrieveSecure = "qipcRetrieveSecureProperties:block:";
constexpr const char* kGetHistory = "qipcGetChangeHistoryWithBlock:";
constexpr const char* kSwitchIndex = "qipcSwitchIndex:";
constexpr const char* kDeviceIDAtSwitchIndex = "qipcDeviceIDAtSwitchIndex:withBlock:";
constexpr const char* kClientInfo = "qipcClientInfo:";
constexpr const char* kApplyDiff = "qipcApplyDiff:withSecureProperties:block:";
constexpr const char* kMigrationConsent = "qipcSetMigrationConsented:forDeviceID:withBlock:";
constexpr const char* kSetActiveWithAssertion = "qipcSetActivePairedDevice:withAssertionBlock:";
constexpr const char* kReleaseAssertion = "qipcReleaseActiveDeviceAssertion:";

KQClassSet secureValueClasses(bool keyedByID) {
    KQClassSet classes = VXSecureDevicePropertyStore::enclosedClassTypes();
    classes.insert(KQValueClasses::dictionary());
    if (keyedByID) classes.insert(VXSecureDevicePropertyID::kqClass());
    return classes;
}

std::vector<KQQIPCOperation> operations() {
    using P = VXQIPCRegistryDelegate;
    return {
        // The registry may hold its collection as the mutable kind (once a diff has emptied it).
        KQQIPCOperation(kGetCollection, &P::qipcGetDeviceCollectionWithBlock)
            .replyClasses(0, {VXDeviceCollection::kqClass(), VXMutableDeviceCollection::kqClass()}),
        KQQIPCOperation(kGetDiff, &P::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock),
        KQQIPCOperation(kRetrieveSecure, &P::qipcRetrieveSecurePropertiesBlock)
            .argumentClasses(0, {KQValueClasses::set(), VXSecureDevicePropertyID::kqClass()}),
        KQQIPCOperation(kGetHistory, &P::qipcGetChangeHistoryWithBlock),
        KQQIPCOperation(kSwitchIndex, &P::qipcSwitchIndex),
        KQQIPCOperation(kDeviceIDAtSwitchIndex, &P::qipcDeviceIDAtSwitchIndexWithBlock),
        KQQIPCOperation(kClientInfo, &P::qipcClientInfo),
        KQQIPCOperation(kApplyDiff, &P::qipcApplyDiffWithSecurePropertiesBlock).argumentClasses(1, secureValueClasses(true)),
        KQQIPCOperation(kMigrationConsent, &P::qipcSetMigrationConsentedForDeviceIDWithBlock),
        KQQIPCOperation(kSetActiveWithAssertion, &P::qipcSetActivePairedDeviceWithAssertionBlock),
        KQQIPCOperation(kReleaseAssertion, &P::qipcReleaseActiveDeviceAssertion),
    };
}
}  // namespace

std::shared_ptr<KQQIPCInterface> VXQIPCRegistryInterface::serverExportedInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VXQIPCRegistryDelegate, VXQIPCRegistryRemote>("VXQIPCRegistryDelegate", operations()));
    return iface;
}

std::shared_ptr<KQQIPCInterface> VXQIPCRegistryInterface::clientRemoteObjectInterface() {
    static const auto& iface = KQQIPCLastingInterface([] {
        auto ops = operations();
        for (auto& op : ops) {
            if (op.selector() == kRetrieveSecure) op.replyClasses(0, secureValueClasses(true));
            if (op.selector() == kGetDiff) op.replyClasses(1, secureValueClasses(true));
            if (op.selector() == kClientInfo) op.replyClasses(0, {KQValueClasses::array(), VXClientInfo::kqClass()});
        }
        return KQQIPCInterface::interfaceWithProtocol<VXQIPCRegistryDelegate, VXQIPCRegistryRemote>(
            "VXQIPCRegistryDelegate", std::move(ops));
    }());
    return iface;
}

void VXQIPCRegistryRemote::qipcGetDeviceCollectionWithBlock(
    std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
        reply) {
    call(kGetCollection, std::move(reply));
}

void VXQIPCRegistryRemote::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
    uint64_t token, bool wantSecureProperties,
    std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply) {
    call(kGetDiff, token, wantSecureProperties, std::move(reply));
}

void VXQIPCRegistryRemote::qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                                             std::function<void(std::optional<KQDictionary>)> reply) {
    call(kRetrieveSecure, propertyIDs, std::move(reply));
}

void VXQIPCRegistryRemote::qipcGetChangeHistoryWithBlock(
    std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) {
    call(kGetHistory, std::move(reply));
}

void VXQIPCRegistryRemote::qipcSwitchIndex(std::function<void(uint32_t)> reply) { call(kSwitchIndex, std::move(reply)); }

void VXQIPCRegistryRemote::qipcDeviceIDAtSwitchIndexWithBlock(
    uint32_t index, std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) {
    call(kDeviceIDAtSwitchIndex, index, std::move(reply));
}

void VXQIPCRegistryRemote::qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) {
    call(kClientInfo, std::move(reply));
}

void VXQIPCRegistryRemote::qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                                  KQDictionary secureProperties,
                                                                  std::function<void(KQErrorRef)> reply) {
    call(kApplyDiff, diff, secureProperties, std::move(reply));
}

void VXQIPCRegistryRemote::qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                                         std::function<void()> reply) {
    call(kMigrationConsent, consented, pairingID, std::move(reply));
}

void VXQIPCRegistryRemote::qipcSetActivePairedDeviceWithAssertionBlock(
    KQUUID pairingID, std::function<void(std::optional<std::string>, KQErrorRef)> reply) {
    call(kSetActiveWithAssertion, pairingID, std::move(reply));
}

void VXQIPCRegistryRemote::qipcReleaseActiveDeviceAssertion(std::string identifier) {
    call(kReleaseAssertion, identifier);
}
