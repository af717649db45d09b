#include "registry/store/VXRegistryProxy.h"

#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"

KQ_REGISTER_CLASS(VXRegistryProxy)

std::shared_ptr<VXRegistryProxy> VXRegistryProxy::init() { return std::shared_ptr<VXRegistryProxy>(new VXRegistryProxy()); }

std::shared_ptr<KQQIPCInterface> VXRegistryProxy::registryAccessInterface() const {
    return VXQIPCRegistryInterface::serverExportedInterface();
}

std::shared_ptr<KQQIPCInterface> VXRegistryProxy::clientInterface() {
    return VXQIPCRegistryInterface::clientRemoteObjectInterface();
}

VXEntitlementSet VXRegistryProxy::entitlements() const {
    return {"com.orvane.bluetoothregistry",
            "com.orvane.veska.veskaregistry",
            VXRegistryEntitlementPairUnpairObliterate,
            "com.orvane.veska.veskaregistry.qlx.plugin",
            VXRegistryEntitlementApplyDiff,
            VXRegistryEntitlementInternal,
            "com.orvane.veska.veskaregistry.unpairwithbrick",
            "com.orvane.veskaregistry.BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2"};
}

std::shared_ptr<VXQIPCRegistryDelegate> VXRegistryProxy::registryDelegate() const {
    return std::dynamic_pointer_cast<VXQIPCRegistryDelegate>(target());
}

bool VXRegistryProxy::loudHasEntitlement(std::string_view entitlement) const {
    if (hasEntitlement(entitlement)) return true;
    KQCallerLogError(vx_daemon_log(), "client %{public}@ is missing the %@ entitlement", appPath(),
                     std::string(entitlement));
    return false;
}

bool VXRegistryProxy::_hasInternalEntitlement() const {
    if (VXIsInternalInstall()) return loudHasEntitlement(VXRegistryEntitlementInternal);
    KQLogError(vx_daemon_log(), "Internal functionality not available in customer builds");
    return false;
}

// A forwarded call with no delegate drops its reply, which the connection
// answers as an unanswered call.

void VXRegistryProxy::qipcGetDeviceCollectionWithBlock(
    std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
        reply) {
    const bool entitled = hasEntitlements();
    auto delegate = registryDelegate();
    if (!delegate) return;
    auto send = throughConnection(std::move(reply));
    delegate->qipcGetDeviceCollectionWithBlock(
        [send, entitled](std::shared_ptr<VXMutableDeviceCollection> collection,
                         std::shared_ptr<VXSecureDevicePropertyStore> secure, uint64_t token) {
            send(std::move(collection), entitled ? std::move(secure) : nullptr, token);
        });
}

void VXRegistryProxy::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
    uint64_t token, bool wantSecureProperties,
    std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply) {
    const bool wish = wantSecureProperties && hasEntitlements();
    if (auto delegate = registryDelegate()) {
        delegate->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(token, wish, throughConnection(std::move(reply)));
    }
}

void VXRegistryProxy::qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                                        std::function<void(std::optional<KQDictionary>)> reply) {
    if (!hasEntitlements()) {
        reply(std::nullopt);
        return;
    }
    if (auto delegate = registryDelegate()) {
        delegate->qipcRetrieveSecurePropertiesBlock(std::move(propertyIDs), throughConnection(std::move(reply)));
    }
}

void VXRegistryProxy::qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) {
    auto send = throughConnection(std::move(reply));
    if (!_hasInternalEntitlement()) {
        send(nullptr);
        return;
    }
    if (auto delegate = registryDelegate()) delegate->qipcGetChangeHistoryWithBlock(send);
}

void VXRegistryProxy::qipcSwitchIndex(std::function<void(uint32_t)> reply) {
    if (auto delegate = registryDelegate()) delegate->qipcSwitchIndex(throughConnection(std::move(reply)));
}

void VXRegistryProxy::qipcDeviceIDAtSwitchIndexWithBlock(
    uint32_t index, std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) {
    if (auto delegate = registryDelegate()) {
        delegate->qipcDeviceIDAtSwitchIndexWithBlock(index, throughConnection(std::move(reply)));
    }
}

void VXRegistryProxy::qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) {
    if (!_hasInternalEntitlement()) {
        reply(std::nullopt);
        return;
    }
    if (auto delegate = registryDelegate()) delegate->qipcClientInfo(throughConnection(std::move(reply)));
}

void VXRegistryProxy::qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                             KQDictionary secureProperties,
                                                             std::function<void(KQErrorRef)> reply) {
    auto send = throughConnection(std::move(reply));
    if (!loudHasEntitlement(VXRegistryEntitlementApplyDiff)) {
        send(KQError::make(VXRegistryErrorDomain, VXRegistryErrorEntitlementRequired,
                           {{KQLocalizedDescriptionKey, "entitlement required"}}));
        return;
    }
    if (auto delegate = registryDelegate()) {
        delegate->qipcApplyDiffWithSecurePropertiesBlock(std::move(diff), std::move(secureProperties), send);
    }
}

void VXRegistryProxy::qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                                    std::function<void()> reply) {
    auto send = throughConnection(std::move(reply));
    // A refusal answers like a success: the client cannot tell them apart.
    if (!loudHasEntitlement(VXRegistryEntitlementPairUnpairObliterate)) {
        send();
        return;
    }
    if (auto delegate = registryDelegate()) delegate->qipcSetMigrationConsentedForDeviceIDWithBlock(consented, pairingID, send);
}
