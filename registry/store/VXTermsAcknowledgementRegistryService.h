#pragma once

// The daemon's terms-acknowledgement service: checks that a terms event was
// shown on this phone, finds the active watch the request names and relays
// the event to it over the class-C device link; the watch's answer goes back
// to the client unchanged. It reads the registry only through its delegate
// (the daemon controller) and changes nothing.

#include <functional>
#include <memory>

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"
#include "registry/devicelink/VXTermsEventRelay.h"

// What the service needs of the daemon (the platform protocol of the same
// name as the service class).
class VXTermsAcknowledgementRegistryServiceDelegate {
public:
    virtual ~VXTermsAcknowledgementRegistryServiceDelegate() = default;
    // A copy of the device record (or none) and the secure properties it
    // refers to; answered on the registry queue.
    virtual void termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(
        const KQUUID& pairingID, std::function<void(std::shared_ptr<VXMutableDevice>, KQDictionary)> block) = 0;
    virtual std::shared_ptr<VXTermsEventRelay> termsAcknowledgementServiceGetRemoteObject() = 0;
};

class VXTermsAcknowledgementRegistryService : public KQObject,
                                              public VXQIPCServerDelegate,
                                              public VXTermsAcknowledgementRegistryProtocol {
    KQ_CLASS(VXTermsAcknowledgementRegistryService, KQObject)

public:
    static std::shared_ptr<VXTermsAcknowledgementRegistryService> sharedInstance();
    static const KQClass* proxyClass();

    // Starts accepting connections.
    void resume();

    std::shared_ptr<VXTermsAcknowledgementRegistryServiceDelegate> delegate() const;
    void setDelegate(std::weak_ptr<VXTermsAcknowledgementRegistryServiceDelegate> delegate);
    const std::shared_ptr<VXQIPCServer>& server() const { return server_; }

    // A nil completion is not called; the request is still carried out.
    void addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                      std::function<void(KQErrorRef)> completion) override;
    void checkForAcknowledgementForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                          std::function<void(bool, KQErrorRef)> completion) override;

protected:
    VXTermsAcknowledgementRegistryService() = default;

private:
    // Steps shared by both operations: either an error code or the watch's
    // Bluetooth identifier and the relay to reach it, given to `then`.
    using Route = std::function<void(KQErrorRef, const KQUUID&, const std::shared_ptr<VXTermsEventRelay>&)>;
    void routeEvent(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& pairingID, Route then);

    mutable std::mutex mutex_;
    std::weak_ptr<VXTermsAcknowledgementRegistryServiceDelegate> delegate_;
    std::shared_ptr<VXQIPCServer> server_;
};
