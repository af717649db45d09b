#pragma once

// The registry service's endpoint, one per client connection: it decides
// what a client may see or do before the daemon (the server's target, which
// implements VXQIPCRegistryDelegate) serves the operation, and hands the
// reply back through the connection. The operations are final so an endpoint
// that also serves pairing keeps these rules.

#include <memory>
#include <string>
#include <string_view>

#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"

inline constexpr const char VXRegistryEntitlementApplyDiff[] = "com.orvane.veska.veskaregistry.applydiff";

class VXRegistryProxy : public VXPairingProxy, public VXQIPCRegistryDelegate {
    KQ_CLASS(VXRegistryProxy, VXPairingProxy)

public:
    static std::shared_ptr<VXRegistryProxy> init();

    std::shared_ptr<KQQIPCInterface> registryAccessInterface() const override;
    // What clients of registry access set as their remote interface.
    static std::shared_ptr<KQQIPCInterface> clientInterface();
    VXEntitlementSet entitlements() const override;
    bool requireAnEntitlement() const override { return false; }

    std::shared_ptr<VXQIPCRegistryDelegate> registryDelegate() const;
    // hasEntitlement, logging which client lacks which entitlement.
    bool loudHasEntitlement(std::string_view entitlement) const;
    bool _hasInternalEntitlement() const;

    void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
            reply) final;
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply)
        final;
    void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs, std::function<void(std::optional<KQDictionary>)> reply) final;
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) final;
    void qipcSwitchIndex(std::function<void(uint32_t)> reply) final;
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) final;
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) final;
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff, KQDictionary secureProperties,
                                                std::function<void(KQErrorRef)> reply) final;
    void qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID, std::function<void()> reply) final;

protected:
    VXRegistryProxy() = default;
};
