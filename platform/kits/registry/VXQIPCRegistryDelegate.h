#pragma once

// The registry connection service's operation interface, shared by the
// daemon's endpoint and every client: the protocol, the client proxy and the
// two interface tables with the classes each side admits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

class VXQIPCRegistryDelegate {
public:
    virtual ~VXQIPCRegistryDelegate() = default;

    virtual void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
            reply) = 0;
    virtual void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply) = 0;
    virtual void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                                   std::function<void(std::optional<KQDictionary>)> reply) = 0;
    virtual void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) = 0;
    virtual void qipcSwitchIndex(std::function<void(uint32_t)> reply) = 0;
    virtual void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                                    std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) = 0;
    virtual void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) = 0;
    virtual void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                        KQDictionary secureProperties,
                                                        std::function<void(KQErrorRef)> reply) = 0;
    virtual void qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                               std::function<void()> reply) = 0;
    // Makes the watch active and pins it until the assertion (its identifier)
    // is released; an endpoint that serves no switches refuses.
    virtual void qipcSetActivePairedDeviceWithAssertionBlock(
        KQUUID pairingID, std::function<void(std::optional<std::string>, KQErrorRef)> reply) {
        (void)pairingID;
        reply(std::nullopt, KQError::make(VXRegistryErrorDomain, VXRegistryErrorSwitchRefused));
    }
    virtual void qipcReleaseActiveDeviceAssertion(std::string identifier) { (void)identifier; }
};

class VXQIPCRegistryRemote : public KQQIPCRemoteProxy<VXQIPCRegistryDelegate> {
public:
    void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
            reply) override;
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply)
        override;
    void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs, std::function<void(std::optional<KQDictionary>)> reply) override;
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) override;
    void qipcSwitchIndex(std::function<void(uint32_t)> reply) override;
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) override;
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) override;
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff, KQDictionary secureProperties,
                                                std::function<void(KQErrorRef)> reply) override;
    void qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                       std::function<void()> reply) override;
    void qipcSetActivePairedDeviceWithAssertionBlock(
        KQUUID pairingID, std::function<void(std::optional<std::string>, KQErrorRef)> reply) override;
    void qipcReleaseActiveDeviceAssertion(std::string identifier) override;
};

struct VXQIPCRegistryInterface {
    // What the server admits: secure-property look-ups by sets of IDs only.
    static std::shared_ptr<KQQIPCInterface> serverExportedInterface();
    // What a client admits in replies: secure values of the store's
    // enclosed classes and client records.
    static std::shared_ptr<KQQIPCInterface> clientRemoteObjectInterface();
};
