#pragma once

// The class-D device-link service: will-unpair requests from the watch,
// compatibility-state (pairing mode) requests to it, pings both ways and the
// watch-migration completion.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "registry/devicelink/VXRemoteObjectService.h"

class VXRemoteObjectClassD;

class VXRemoteObjectClassDDelegate {
public:
    virtual ~VXRemoteObjectClassDDelegate() = default;
    virtual void remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>& service,
                                                   const std::optional<std::string>& advertisedName,
                                                   bool shouldObliterate, bool shouldBrick, bool shouldPreserveESim,
                                                   std::optional<int32_t> pairingFailureCode,
                                                   const std::optional<std::string>& abortReason,
                                                   const VXRemoteObjectMessageRef& requestIdentifier,
                                                   const std::optional<KQUUID>& fromQLXBTUUID) = 0;
    virtual int64_t maxPairingCompatibilityVersion() = 0;
    virtual int64_t minPairingCompatibilityVersion() = 0;
    virtual void receivedPingRequestOfType(int32_t type) { (void)type; }
    virtual void remoteObjectReceivedWatchMigrationCompletion(uint64_t status) { (void)status; }
};

class VXRemoteObjectClassD : public VXRemoteObjectService<VXRemoteObjectClassDDelegate> {
    KQ_CLASS(VXRemoteObjectClassD, VXRemoteObject)

public:
    using SentBlock = std::function<void(bool sent)>;
    // (answered, seconds out, seconds back)
    using PingResponseBlock = std::function<void(bool answered, double outbound, double inbound)>;

    template <class D>
    static std::shared_ptr<VXRemoteObjectClassD> initWithDelegateAndQueue(const std::shared_ptr<D>& delegate,
                                                                          KQQueueRef queue) {
        return _makeService<VXRemoteObjectClassD>(kServiceName, false, delegate, std::move(queue));
    }
    static constexpr const char* kServiceName = "com.orvane.private.meltra.bluetoothregistry";

    void registerProtobufHandlers() override;
    void sendPairingModeRequestToQLXBTUUIDWithSentBlock(uint16_t pairingMode, const KQUUID& uuid, SentBlock sent);
    void qlxHandleWillUnpair(const VXRemoteObjectMessageRef& message);
    void sendPingRequestType(int32_t type, int64_t priority, uint64_t messageSize, double timeout, const KQUUID& uuid,
                             PingResponseBlock response);
    void qlxHandlePingRequest(const VXRemoteObjectMessageRef& message);
    void qlxHandleWatchMigrationCompletionRequest(const VXRemoteObjectMessageRef& message);
    void sendMigrationCompletionWithStatusToQLXBTUUIDWithResponseBlock(uint64_t status, const KQUUID& uuid,
                                                                       SentBlock response);

    const std::optional<std::string>& currentCompatibilityStateRequestID() const {
        return currentCompatibilityStateRequestID_;
    }
    void setCurrentCompatibilityStateRequestID(std::optional<std::string> id) {
        currentCompatibilityStateRequestID_ = std::move(id);
    }

protected:
    friend class VXRemoteObject;
    VXRemoteObjectClassD(const std::string& name, bool alwaysConnected, KQQueueRef queue,
                         std::weak_ptr<VXRemoteObjectDelegate> delegate)
        : VXRemoteObjectService(name, alwaysConnected, std::move(queue), std::move(delegate)) {}

private:
    std::shared_ptr<VXRemoteObjectClassD> self() {
        return std::static_pointer_cast<VXRemoteObjectClassD>(shared_from_this());
    }
    std::optional<std::string> currentCompatibilityStateRequestID_;
};
