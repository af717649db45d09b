#pragma once
// One named device-link service: typed protobufs by type with requests and
// responses, raw data, and resources with metadata, sent to paired watches
// with a priority and options; send results and incoming traffic reach the
// delegates on the queues given with them.
//
// Delivery: a message waits while its device is not connected and leaves in
// priority order (higher first, then in send order) when the link comes up.
// Each accepted send gets exactly one result: success when the peer took it
// (at hand-over to the link for fire-and-forget), or failure with an error
// after its time-out (QLXErrorDomain / QLXErrorMessageTimedOut), when it is
// replaced by a newer message with the same queue-one identifier
// (QLXErrorMessageReplaced), when it is pushed out of what waits for the
// watches (QLXErrorMessageDropped: per service and in all, the oldest first),
// or when its device is removed.
//
// Several service objects may share a name; each gets every incoming
// message. Options other than the time-out, queue-one, fire-and-forget,
// expects-peer-response, peer-response-identifier and traffic-classifier
// keys are accepted and have no effect on the in-process link.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/dispatch/KQQueue.h"

class QLXService;
using QLXServiceRef = std::shared_ptr<QLXService>;
using QLXMessageContextRef = std::shared_ptr<QLXMessageContext>;
using QLXProtobufRef = std::shared_ptr<QLXProtobuf>;

namespace kq::detail {
class QLXLinkRecord;
struct QLXFrame;
}

// Every operation is optional.
class QLXServiceDelegate {
public:
    virtual ~QLXServiceDelegate() = default;

    virtual void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service,
                                                                 const QLXAccountRef& account,
                                                                 const std::string& identifier, bool success,
                                                                 const KQErrorRef& error) {
        (void)service, (void)account, (void)identifier, (void)success, (void)error;
    }
    // The service calls this form; by default it forwards to the one without context.
    virtual void serviceAccountIdentifierDidSendWithSuccessErrorContext(const QLXServiceRef& service,
                                                                        const QLXAccountRef& account,
                                                                        const std::string& identifier, bool success,
                                                                        const KQErrorRef& error,
                                                                        const QLXMessageContextRef& context) {
        (void)context;
        serviceAccountIdentifierDidSendWithSuccessError(service, account, identifier, success, error);
    }
    // The peer acknowledged the message (after its successful send result).
    virtual void serviceAccountIdentifierHasBeenDeliveredWithContext(const QLXServiceRef& service,
                                                                     const QLXAccountRef& account,
                                                                     const std::string& identifier,
                                                                     const QLXMessageContextRef& context) {
        (void)service, (void)account, (void)identifier, (void)context;
    }
    virtual void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const KQData& data, const std::string& fromID,
                                                         const QLXMessageContextRef& context) {
        (void)service, (void)account, (void)data, (void)fromID, (void)context;
    }
    // A protobuf of a type and direction with no action.
    virtual void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                                      const QLXAccountRef& account,
                                                                      const QLXProtobufRef& protobuf,
                                                                      const std::string& fromID,
                                                                      const QLXMessageContextRef& context) {
        (void)service, (void)account, (void)protobuf, (void)fromID, (void)context;
    }
    // The file lives under the state root's temporary folder; the receiver moves or copies it.
    virtual void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                          const QLXAccountRef& account,
                                                                          const KQURL& url, const KQDictionary& metadata,
                                                                          const std::string& fromID,
                                                                          const QLXMessageContextRef& context) {
        (void)service, (void)account, (void)url, (void)metadata, (void)fromID, (void)context;
    }
    virtual void serviceActiveAccountsChanged(const QLXServiceRef& service, const std::vector<QLXAccountRef>& accounts) {
        (void)service, (void)accounts;
    }
    virtual void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) {
        (void)service, (void)devices;
    }
    virtual void serviceNearbyDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) {
        (void)service, (void)devices;
    }
    virtual void serviceConnectedDevicesChanged(const QLXServiceRef& service,
                                                const std::vector<QLXDeviceRef>& devices) {
        (void)service, (void)devices;
    }
    // The default paired device moved (device: the new one, or none). The
    // default implementation acknowledges at once.
    virtual void serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef& service,
                                                                        const QLXDeviceRef& device,
                                                                        std::function<void()> acknowledgement) {
        (void)service, (void)device;
        if (acknowledgement) acknowledgement();
    }
    virtual void serviceAllowedTrafficClassifiersDidReset(const QLXServiceRef& service) { (void)service; }
};

class QLXService : public KQObject {
    KQ_CLASS(QLXService, KQObject)

public:
    // One action per (type, direction); runs on the queue of the first delegate.
    using QLXProtobufAction = std::function<void(const QLXProtobufRef& protobuf)>;

    static QLXServiceRef initWithService(std::string serviceName);
    // A service that acknowledges each incoming message itself
    // (sendAckForMessageWithContext), once it handled it; the watch's send
    // stays unconfirmed until then.
    static QLXServiceRef initWithServiceManuallyAckMessages(std::string serviceName, bool manuallyAckMessages);
    ~QLXService() override;

    const std::string& serviceName() const { return name_; }
    bool manuallyAcksMessages() const { return manualAck_; }
    // Acknowledges the message the context came with; false for a context of no incoming message.
    bool sendAckForMessageWithContext(const QLXMessageContextRef& context);
    // Cancels a send that has not left yet: its result is a failure with
    // QLXErrorMessageCancelled. False (and `error`) when there is none.
    bool cancelIdentifierError(const std::string& identifier, KQErrorRef* error);
    // The sub-services (app communication identifiers) this service carries; recorded.
    void updateSubServices(std::vector<std::string> subServices);
    std::vector<std::string> subServices() const;

    // Callbacks and actions reach `delegate` on `queue`. Adding the same
    // delegate again only changes its queue. Incoming messages wait until the
    // service has a delegate.
    void addDelegateQueue(std::weak_ptr<QLXServiceDelegate> delegate, KQQueueRef queue);
    void removeDelegate(const QLXServiceDelegate* delegate);

    // A null action removes it: that type and direction then reach
    // serviceAccountIncomingUnhandledProtobufFromIDContext.
    void setProtobufActionForIncomingRequestsOfType(QLXProtobufAction action, uint16_t type);
    void setProtobufActionForIncomingResponsesOfType(QLXProtobufAction action, uint16_t type);

    // Each send returns whether it was accepted; on acceptance `identifier`
    // gets the message's identifier (named again in its send result and in a
    // peer's answer), on refusal `error` says why. Destinations are strings:
    // QLXDefaultPairedDevice or devices' destination identifiers.
    bool sendProtobufToDestinationsPriorityOptionsIdentifierError(const QLXProtobufRef& protobuf,
                                                                  const KQSet& destinations, int64_t priority,
                                                                  const KQDictionary& options,
                                                                  std::string* identifier, KQErrorRef* error);
    bool sendDataToDestinationsPriorityOptionsIdentifierError(const KQData& data, const KQSet& destinations,
                                                              int64_t priority, const KQDictionary& options,
                                                              std::string* identifier, KQErrorRef* error);
    bool sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(const KQData& data,
                                                                         const QLXAccountRef& account,
                                                                         const KQSet& destinations, int64_t priority,
                                                                         const KQDictionary& options,
                                                                         std::string* identifier, KQErrorRef* error);
    // The file is read when the send is made; metadata must hold plain values
    // (no objects).
    bool sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
        const KQURL& url, const KQDictionary& metadata, const KQSet& destinations, int64_t priority,
        const KQDictionary& options, std::string* identifier, KQErrorRef* error);

    // Snapshots of the locally paired devices, in pairing order.
    std::vector<QLXDeviceRef> devices() const;
    // The first of `devices()` flagged as the default paired device; nil when none is.
    QLXDeviceRef defaultPairedDevice() const;
    static QLXDeviceRef defaultPairedDeviceIn(const std::vector<QLXDeviceRef>& devices);
    std::vector<QLXAccountRef> accounts() const;

private:
    friend class kq::detail::QLXLinkRecord;
    struct DelegateEntry {
        std::weak_ptr<QLXServiceDelegate> delegate;
        const QLXServiceDelegate* key;
        KQQueueRef queue;
    };
    struct Incoming;

    explicit QLXService(std::string name, bool manualAck = false) : name_(std::move(name)), manualAck_(manualAck) {}

    bool send(kq::detail::QLXFrame frame, const KQSet& destinations, const KQDictionary& options,
              std::string* identifier, KQErrorRef* error);
    std::vector<DelegateEntry> liveDelegates() const;
    // Runs `call` on every live delegate's queue.
    void toDelegates(std::function<void(QLXServiceDelegate&, const QLXServiceRef&)> call);

    // Called by the link record, never with its lock held.
    void linkDeliver(std::shared_ptr<Incoming> incoming);
    void linkSendResult(const std::string& identifier, bool success, KQErrorRef error);
    void linkDelivered(const std::string& identifier);
    void linkDevicesChanged(bool accountsChanged);
    void linkDidSwitch(const std::optional<KQUUID>& device);
    void linkTrafficClassifiersReset();
    void dispatch(const std::shared_ptr<Incoming>& incoming);

    std::string name_;
    const bool manualAck_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> subServices_;
    std::map<std::string, std::string> sendSubServices_;  // send identifier -> its sub-service
    std::vector<DelegateEntry> delegates_;
    std::vector<std::shared_ptr<Incoming>> waiting_;  // arrived before any delegate
    std::vector<std::pair<uint32_t, QLXProtobufAction>> actions_;
    std::vector<std::string> toldConnected_;
    std::vector<std::string> toldNearby_;
    bool toldAnything_ = false;
};
