#pragma once

// The terms-acknowledgement service's endpoint, one per client connection:
// only clients holding the service's entitlement connect. Each request is
// logged, held alive by a keep-alive token until it completes, and moved onto
// the registry daemon queue.

#include <memory>
#include <string>
#include <string_view>

#include "platform/kits/registry/VXQIPCProxy.h"
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"

class VXTermsAcknowledgementRegistryProxy : public VXQIPCProxy, public VXTermsAcknowledgementRegistryProtocol {
    KQ_CLASS(VXTermsAcknowledgementRegistryProxy, VXQIPCProxy)

public:
    static std::shared_ptr<VXTermsAcknowledgementRegistryProxy> init();

    std::string connServiceName() const override { return VXTermsAcknowledgementRegistryServiceName; }
    std::shared_ptr<KQQIPCInterface> serverExportedInterface() const override;
    VXEntitlementSet entitlements() const override { return {VXTermsAcknowledgementRegistryEntitlement}; }
    bool requireAnEntitlement() const override { return true; }
    // The service object.
    std::shared_ptr<VXTermsAcknowledgementRegistryProtocol> registryDelegate() const;

    void addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                      std::function<void(KQErrorRef)> completion) override;
    void checkForAcknowledgementForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                          std::function<void(bool, KQErrorRef)> completion) override;

protected:
    VXTermsAcknowledgementRegistryProxy() = default;

private:
    // Marks the event as this client's and hands it on; raises on a request
    // that cannot be carried out.
    std::shared_ptr<VXTermsAcknowledgementRegistryProtocol> prepare(const std::shared_ptr<VXTermsEvent>& event) const;
};
