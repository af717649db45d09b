#pragma once

// The request library's message center, camera flavour: the frames of the
// photos flavour, but nothing persisted and no files. Each outgoing request
// carries its own reply, error and sent handlers and an optional reply timer;
// incoming requests go to a target and action per id; a response matching no
// pending request is offered to the delegate as unpaired; the delegate hears
// the connected state once at start. Misuse of the interface is refused on
// the caller's thread with ZEKMisuseException.
//
// Every callback, handler and delegate call runs on the serial queue
// "ZEKQ.<service>"; a misuse raised by one of them is logged at fault level
// there and goes no further.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "devicelink-requests/ZEKRecords.h"
#include "platform/core/KQSelector.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

class ZEKCameraMessageCenter;

class ZEKRequestHandler : public KQObject {
    KQ_CLASS(ZEKRequestHandler, KQObject)

public:
    static std::shared_ptr<ZEKRequestHandler> initWithTargetAction(std::weak_ptr<KQObject> target, KQSelector action);
    std::weak_ptr<KQObject> target;
    KQSelector action;  // takes the ZEKIncomingRequest

protected:
    ZEKRequestHandler() = default;
};

class ZEKUnpairedResponse : public KQObject {
    KQ_CLASS(ZEKUnpairedResponse, KQObject)

public:
    static std::shared_ptr<ZEKUnpairedResponse> init();
    // Decoded on first use with the response class mapped for the id.
    std::shared_ptr<WPCodable> pbResponse();

    std::weak_ptr<ZEKMessageCenterBase> messageCenter;
    KQData data;  // the frame after its header
    uint16_t messageID = 0;
    std::string qlxIdentifier;

protected:
    ZEKUnpairedResponse() = default;

private:
    std::shared_ptr<WPCodable> pbResponse_;
};

// Every method is optional: an override returns true.
class ZEKCameraMessageCenterDelegate {
public:
    virtual ~ZEKCameraMessageCenterDelegate() = default;
    virtual bool messageCenterDidChangeConnectedState(ZEKCameraMessageCenter&, bool) { return false; }
    virtual bool messageCenterDidReceiveUnknownRequest(ZEKCameraMessageCenter&, const std::shared_ptr<ZEKIncomingRequest>&) {
        return false;
    }
    virtual bool messageCenterDidResolveQLXIdentifierForRequest(ZEKCameraMessageCenter&,
                                                                const std::shared_ptr<ZEKOutgoingRequest>&) {
        return false;
    }
    virtual bool messageCenterDidReceiveUnpairedResponse(ZEKCameraMessageCenter&, const std::shared_ptr<ZEKUnpairedResponse>&) {
        return false;
    }
};

class ZEKCameraMessageCenter : public ZEKMessageCenterBase, public QLXServiceDelegate {
    KQ_CLASS(ZEKCameraMessageCenter, ZEKMessageCenterBase)

public:
    static std::shared_ptr<ZEKCameraMessageCenter> initWithQLXServiceIdentifier(const std::string& serviceIdentifier,
                                                                               KQLogHandle log);
    ~ZEKCameraMessageCenter() override;
    std::string description() const override;
    ZEKFlavour flavour() const override { return ZEKFlavour::Camera; }

    // Refused after resume and when the target's class does not answer the action.
    void addTargetActionForMessageID(const std::shared_ptr<KQObject>& target, const KQSelector& action, uint16_t messageID);
    void mapPBRequestToResponseMessageID(const KQClass* request, const KQClass* response, uint16_t messageID);
    std::shared_ptr<ZEKPBMapping> _pbMappingForMessageID(uint16_t messageID) const override;

    void resume();
    const QLXServiceRef& qlxService() const { return service_; }
    const KQQueueRef& actionQ() const { return queue_; }
    KQQueueRef _queue() const override { return queue_; }
    KQLogHandle _log() const override { return log_; }
    void setDelegate(std::weak_ptr<ZEKCameraMessageCenterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ZEKCameraMessageCenterDelegate> delegate() const { return delegate_.lock(); }
    const QLXDeviceRef& connectedDevice() const { return connectedDevice_; }

    void sendRequest(const std::shared_ptr<ZEKOutgoingRequest>& request);
    void _sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) override;
    void _handleErrorForRequest(const KQErrorRef& error, const std::shared_ptr<ZEKOutgoingRequest>& request) override;
    void _handleErrorForResponse(const KQErrorRef& error, const std::shared_ptr<ZEKOutgoingResponse>& response);
    void _invalidateOutgoingRequest(const std::shared_ptr<ZEKOutgoingRequest>& request) override;
    // On the queue.
    std::shared_ptr<ZEKOutgoingRequest> _findPendingRequestByIdentifier(const std::string& identifier) const;
    // Seconds of the monotonic clock since data last arrived; callable from any thread.
    double timeSinceLastDataReceived() const;
    // Stops every reply timer and forgets every pending request and response; calls nothing.
    void dropExtantMessages();
    size_t pendingRequestCount() const { return pendingRequests_.size(); }

    // Device-link callbacks (on the queue).
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                 const KQData& data, const std::string& fromID,
                                                 const QLXMessageContextRef& context) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;

protected:
    ZEKCameraMessageCenter() = default;

private:
    void refuseAfterResume(const char* operation) const;
    void refuseBeforeResume(const char* operation) const;
    // Runs a handler on the queue; a misuse it raises ends there as a fault line.
    template <class F>
    void guarded(F&& body) const;
    void _checkConnectedDevice();
    void _setConnectedDevice(const QLXDeviceRef& device);
    void _notifyDidChangeConnectedState();
    bool fromDefaultPairedDevice(const std::string& fromID) const;
    std::weak_ptr<ZEKCameraMessageCenter> weak() {
        return std::static_pointer_cast<ZEKCameraMessageCenter>(ZEKMessageCenterBase::shared_from_this());
    }

    std::string serviceIdentifier_;
    KQLogHandle log_;
    QLXServiceRef service_;
    std::map<uint16_t, std::shared_ptr<ZEKRequestHandler>> requestHandlers_;
    std::map<std::string, std::shared_ptr<ZEKOutgoingRequest>> pendingRequests_;
    std::map<std::string, std::shared_ptr<ZEKIncomingRequest>> pendingResponses_;
    std::map<uint16_t, std::shared_ptr<ZEKPBMapping>> pbMapping_;
    std::atomic<double> lastDataReceived_{0};
    std::weak_ptr<ZEKCameraMessageCenterDelegate> delegate_;
    QLXDeviceRef connectedDevice_;
    KQQueueRef queue_;
};
