#pragma once

// The base of the registry daemon's device-link services: one named service
// of the device link turned into typed request / response messaging with the
// watch, plus the service's view of the default paired watch (available,
// nearby, connected), told to a delegate and to connectivity observers.
//
// Queues: the service queue (named after the service) owns the pending
// tables, the handler table and the service object; callbacks, delegate calls
// and handlers run on the client queue, or on the incoming delivery queue
// (which targets it and is suspended while the service is not available).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/proto/WPCodable.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"

class VXRemoteObject;

inline constexpr const char kVXRemoteObjectNoDefaultPairedDeviceErrorDomain[] =
    "com.orvane.veskaregistry.qlx.nodefaultpaireddevice";
inline constexpr const char kVXRemoteObjectFailNoErrorDomain[] = "com.orvane.veskaregistry.qlx.failnoerror";
inline constexpr const char kVXRemoteObjectFailErrorDomain[] = "com.orvane.veskaregistry.qlx.fail";
inline constexpr const char kVXRemoteObjectDaemonErrorDomain[] = "com.orvane.veskaregistryd";
inline constexpr int64_t kVXRemoteObjectInvalidatedErrorCode = 567;
inline constexpr int64_t kVXRemoteObjectDefaultPriority = 300;

// What a handler or a response callback receives.
class VXRemoteObjectMessage : public KQObject {
    KQ_CLASS(VXRemoteObjectMessage, KQObject)

public:
    static std::shared_ptr<VXRemoteObjectMessage> initWithProtobufAndQLXBTUUID(QLXProtobufRef protobuf,
                                                                                std::optional<KQUUID> btUUID);
    const QLXProtobufRef& protobuf() const { return protobuf_; }
    void setProtobuf(QLXProtobufRef protobuf) { protobuf_ = std::move(protobuf); }
    const std::optional<KQUUID>& qlxBTUUID() const { return qlxBTUUID_; }
    void setQlxBTUUID(std::optional<KQUUID> uuid) { qlxBTUUID_ = std::move(uuid); }

protected:
    VXRemoteObjectMessage() = default;

private:
    QLXProtobufRef protobuf_;
    std::optional<KQUUID> qlxBTUUID_;
};
using VXRemoteObjectMessageRef = std::shared_ptr<VXRemoteObjectMessage>;

// A handler operation of a subclass: its name (for the logs) and its entry point.
using VXRemoteObjectMethod =
    std::function<void(VXRemoteObject& object, const std::string& selector, const VXRemoteObjectMessageRef& message)>;
struct VXSelector {
    std::string name;
    VXRemoteObjectMethod method;

    // The subclass's member function as the entry point.
    template <class T>
    static VXSelector make(std::string name, void (T::*member)(const VXRemoteObjectMessageRef&)) {
        return {std::move(name), [member](VXRemoteObject& object, const std::string&, const VXRemoteObjectMessageRef& m) {
                    (static_cast<T&>(object).*member)(m);
                }};
    }
};

// One row of the handler table.
class VXPBSelectorItem : public KQObject {
    KQ_CLASS(VXPBSelectorItem, KQObject)

public:
    static std::shared_ptr<VXPBSelectorItem> init() { return std::shared_ptr<VXPBSelectorItem>(new VXPBSelectorItem()); }
    bool connected() const { return connected_; }
    void setConnected(bool connected) { connected_ = connected; }
    const std::optional<std::string>& selector() const { return selector_; }
    void setSelector(std::optional<std::string> selector) { selector_ = std::move(selector); }
    const VXRemoteObjectMethod& method() const { return method_; }
    void setMethod(VXRemoteObjectMethod method) { method_ = std::move(method); }

protected:
    VXPBSelectorItem() = default;

private:
    bool connected_ = false;
    std::optional<std::string> selector_;
    VXRemoteObjectMethod method_;
};

// What the delegate wants applied to the watch's device-link traffic.
class VXRemoteObjectTrafficClasses : public KQObject {
    KQ_CLASS(VXRemoteObjectTrafficClasses, KQObject)

public:
    static std::shared_ptr<VXRemoteObjectTrafficClasses> init() {
        return std::shared_ptr<VXRemoteObjectTrafficClasses>(new VXRemoteObjectTrafficClasses());
    }
    const std::set<std::string>& trafficClasses() const { return trafficClasses_; }
    void setTrafficClasses(std::set<std::string> classes) { trafficClasses_ = std::move(classes); }
    bool shouldDropUnmatchingTraffic() const { return shouldDropUnmatchingTraffic_; }
    void setShouldDropUnmatchingTraffic(bool drop) { shouldDropUnmatchingTraffic_ = drop; }

protected:
    VXRemoteObjectTrafficClasses() = default;

private:
    bool shouldDropUnmatchingTraffic_ = false;
    std::set<std::string> trafficClasses_;
};
using VXRemoteObjectTrafficClassesRef = std::shared_ptr<VXRemoteObjectTrafficClasses>;

using VXRemoteObjectRef = std::shared_ptr<VXRemoteObject>;

// Every operation is optional; the defaults do nothing.
class VXRemoteObjectConnectivityObserver {
public:
    virtual ~VXRemoteObjectConnectivityObserver() = default;
    virtual void remoteObjectQLXServiceAvailableWithQLXDevice(const VXRemoteObjectRef& object,
                                                              const VXImmutableQLXDeviceRef& device) {
        (void)object, (void)device;
    }
    virtual void remoteObjectQLXServiceUnavailable(const VXRemoteObjectRef& object) { (void)object; }
    virtual void remoteObjectIsNearby(const VXRemoteObjectRef& object, bool nearby) { (void)object, (void)nearby; }
    virtual void remoteObjectIsConnected(const VXRemoteObjectRef& object, bool connected) {
        (void)object, (void)connected;
    }
    virtual void remoteObjectDefaultPairedDeviceDidChange(const VXRemoteObjectRef& object,
                                                          const VXImmutableQLXDeviceRef& device) {
        (void)object, (void)device;
    }
    // Told to the delegate only.
    virtual void remoteObjectDevicesChanged(const VXRemoteObjectRef& object) { (void)object; }
};

class VXRemoteObjectTrafficClassDelegate {
public:
    virtual ~VXRemoteObjectTrafficClassDelegate() = default;
    // nullopt: the delegate does not answer the question at all.
    virtual std::optional<VXRemoteObjectTrafficClassesRef> remoteObjectNeedsTrafficClassesWithQLXDevice(
        const VXRemoteObjectRef& object, const VXImmutableQLXDeviceRef& device) {
        (void)object, (void)device;
        return std::nullopt;
    }
};

class VXRemoteObjectDelegate : public VXRemoteObjectConnectivityObserver, public VXRemoteObjectTrafficClassDelegate {};

class VXRemoteObject : public KQObject, public QLXServiceDelegate {
    KQ_CLASS(VXRemoteObject, KQObject)

public:
    // Called once, on the client queue: none when sent, an error otherwise.
    using SentCallback = std::function<void(const KQErrorRef& error)>;
    // Called once, on the client queue (or the delivery queue): the response, or none.
    using ResponseCallback = std::function<void(const VXRemoteObjectMessageRef& response)>;

    // The class-D and class-C form (not always connected).
    static VXRemoteObjectRef initWithServiceNameAndClientQueueAndDelegate(
        const std::string& name, KQQueueRef clientQueue, std::weak_ptr<VXRemoteObjectDelegate> delegate);
    static VXRemoteObjectRef initWithServiceNameIsAlwaysConnectedAndClientQueueAndDelegate(
        const std::string& name, bool alwaysConnected, KQQueueRef clientQueue,
        std::weak_ptr<VXRemoteObjectDelegate> delegate);
    // Honours the queue it is given.
    static VXRemoteObjectRef initWithServiceNameAndClientQueue(const std::string& name, KQQueueRef clientQueue);
    static VXRemoteObjectRef initWithServiceName(const std::string& name);
    // A subclass made the same way: T's constructor takes (name, alwaysConnected, clientQueue, delegate).
    template <class T>
    static std::shared_ptr<T> make(const std::string& name, bool alwaysConnected, KQQueueRef clientQueue,
                                   std::weak_ptr<VXRemoteObjectDelegate> delegate) {
        std::shared_ptr<T> object(new T(name, alwaysConnected, std::move(clientQueue), std::move(delegate)));
        object->_finishInitialization();
        return object;
    }
    ~VXRemoteObject() override;

    // Subclasses say whether messages from senders that are not service devices are dropped.
    virtual bool messagesShouldHaveValidSender() const { return false; }

    // ---- registration (from registerProtobufHandlers)
    void setConnectedProtobufActionForIncomingRequestsOfType(std::optional<VXSelector> action, uint16_t type);
    void setConnectedProtobufActionForIncomingResponsesOfType(std::optional<VXSelector> action, uint16_t type);
    void setAlwaysProtobufActionForIncomingRequestsOfType(std::optional<VXSelector> action, uint16_t type);
    void setAlwaysProtobufActionForIncomingResponsesOfType(std::optional<VXSelector> action, uint16_t type);
    void _storeProtobufActionMessageTypeMessageSendTypeConnectedOnly(std::optional<VXSelector> action, uint16_t type,
                                                                    int sendKind, bool connectedOnly);
    virtual void registerProtobufHandlers() {}

    // ---- sending (never from the service queue; each returns at once)
    void sendRequestTypeToQLXBTUUID(const WPCodable& message, uint16_t type, const KQUUID& uuid);
    void sendRequestTypeToQLXBTUUIDDidSend(const WPCodable& message, uint16_t type, const KQUUID& uuid,
                                           SentCallback didSend);
    void sendRequestTypeWithTimeoutToQLXBTUUIDDidSend(const WPCodable& message, uint16_t type,
                                                      std::optional<double> timeout, const KQUUID& uuid,
                                                      SentCallback didSend);
    void sendRequestTypeWithTimeoutWithDescriptionToQLXBTUUIDDidSend(const WPCodable& message, uint16_t type,
                                                                     std::optional<double> timeout,
                                                                     std::optional<std::string> description,
                                                                     const KQUUID& uuid, SentCallback didSend);
    void sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<double> responseTimeout,
        std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
        const KQUUID& uuid, SentCallback didSend, ResponseCallback response);
    void sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        const WPCodable& message, uint16_t type, const VXRemoteObjectMessageRef& request, std::optional<double> timeout,
        std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
        SentCallback didSend);
    void sendCloudRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToDestinationsDidSendAndResponse(
        const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<double> responseTimeout,
        std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
        std::optional<std::set<std::string>> destinations, SentCallback didSend, ResponseCallback response);
    void sendCloudResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        const WPCodable& message, uint16_t type, const VXRemoteObjectMessageRef& request, std::optional<double> timeout,
        std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
        SentCallback didSend);

    // The platform's incoming message action (service queue).
    void handleIncomingMessage(const QLXProtobufRef& protobuf);
    // The timer's user information is the request's send identifier.
    void _messageResponseTimeout(const std::string& sendIdentifier);
    // Synchronous; never from the service queue.
    void invalidate();

    // ---- connectivity
    bool isQLXConnectedNotification();
    void setIsQLXConnectedNotification(bool announced);
    bool isQLXNearby();
    bool isQLXConnected();
    void setQLXNearby(bool nearby);
    void setQLXConnected(bool connected);
    bool isDisconnected();
    void setDisconnected(bool disconnected);
    std::set<std::string> deviceUniqueIdentifiers();
    void setDeviceUniqueIdentifiers(std::set<std::string> identifiers);
    bool hasAccounts();
    void setHasAccounts(bool hasAccounts);
    // None while disconnected.
    VXImmutableQLXDeviceRef defaultPairedDevice();
    VXImmutableQLXDeviceRef _rawDefaultPairedDevice();
    void setDefaultPairedDevice(VXImmutableQLXDeviceRef device);
    std::shared_ptr<VXRemoteObjectDelegate> delegate();
    void setDelegate(std::weak_ptr<VXRemoteObjectDelegate> delegate);
    void addConnectivityObserver(const std::shared_ptr<VXRemoteObjectConnectivityObserver>& observer);
    void removeConnectivityObserver(const VXRemoteObjectConnectivityObserver* observer);
    std::vector<std::shared_ptr<VXRemoteObjectConnectivityObserver>> connectivityObservers();
    void setConnectivityObservers(std::vector<std::weak_ptr<VXRemoteObjectConnectivityObserver>> observers);
    std::optional<std::string> deprecatedQLXDeviceIdentifierForBTUUID(const KQUUID& uuid);
    std::optional<std::string> qlxDeviceIdentifierForBTUUID(const KQUUID& uuid);
    VXImmutableQLXDeviceRef _areAccountsAndDevicesPresentAndDevices(const std::vector<QLXAccountRef>& accounts,
                                                                    const std::vector<QLXDeviceRef>& devices);
    void updateTrafficClasses();
    void updateTrafficClassesWithClasses(VXRemoteObjectTrafficClassesRef classes);
    void redeliverMessages();
    bool isAlwaysConnected();
    // On the service queue; an always-connected service releases its held connected-only traffic.
    void setIsAlwaysConnected(bool alwaysConnected);
    void setAlwaysConnected(bool alwaysConnected) { alwaysConnected_ = alwaysConnected; }

    const std::string& serviceName() const { return serviceName_; }
    const KQQueueRef& clientQueue() const { return clientQueue_; }
    const KQQueueRef& incomingMessageDeliveryQueue() const { return incomingMessageDeliveryQueue_; }
    const KQQueueRef& qlxQueue() const { return qlxQueue_; }
    bool isIncomingMessageDeliveryQueueSuspended() const { return isIncomingMessageDeliveryQueueSuspended_; }
    // None after invalidation.
    QLXServiceRef service();
    // The response timer of a pending request, if any (for tests and diagnostics).
    KQPersistentTimerRef _responseTimerForSendIdentifier(const std::string& sendIdentifier);

    // ---- platform callbacks (service queue)
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceActiveAccountsChanged(const QLXServiceRef& service, const std::vector<QLXAccountRef>& accounts) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceNearbyDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef& service,
                                                                const QLXDeviceRef& device,
                                                                std::function<void()> acknowledgement) override;
    void serviceAllowedTrafficClassifiersDidReset(const QLXServiceRef& service) override;

protected:
    VXRemoteObject(const std::string& name, bool alwaysConnected, KQQueueRef clientQueue,
                   std::weak_ptr<VXRemoteObjectDelegate> delegate);
    // The construction steps that need the finished object.
    void _finishInitialization();

private:
    struct SendRequest;

    VXRemoteObjectRef self() { return std::static_pointer_cast<VXRemoteObject>(shared_from_this()); }
    std::shared_ptr<SendRequest> _makeSendRequest(const WPCodable& message, uint16_t type, std::optional<double> timeout,
                                                  std::optional<double> responseTimeout,
                                                  std::optional<std::string> description,
                                                  std::optional<std::string> onlyOneFor, int64_t priority,
                                                  VXRemoteObjectMessageRef request, SentCallback didSend,
                                                  ResponseCallback response);
    void _registerIncoming(std::optional<VXSelector> action, uint16_t type, int sendKind, bool connectedOnly);
    void _sendMessage(std::shared_ptr<SendRequest> request);
    void _queueSendMessage(const std::shared_ptr<SendRequest>& request);
    void _queueSendCloudMessage(const std::shared_ptr<SendRequest>& request);
    void _sendToDestinations(const std::shared_ptr<SendRequest>& request, const KQSet& destinations,
                             const std::string& target);
    void _failSend(const std::shared_ptr<SendRequest>& request, const KQErrorRef& error);
    std::optional<std::set<std::string>> _lookupDestinations(const std::set<std::string>& uniqueIdentifiers);
    std::optional<KQUUID> _btUUIDForSender(const std::string& senderIdentifier);
    void _suspendMessageDeliveryQueue();
    void _resumeMessageDeliveryQueue();

    // connectivity, by queue
    void _setQLXNearby(bool nearby);
    void _setQLXConnected(bool connected);
    void _generateNearbyConnectedDelegateCalls();
    bool _updateDPDAndReturnYESIfChangeWithDevice(const VXImmutableQLXDeviceRef& device);
    void _updateQLXDeviceUniqueIdentifiers();
    void _fireQLXAvailableDelegateIfNeededWithQLXDevice(const VXImmutableQLXDeviceRef& device);
    void _updateTrafficClasses();
    void _updateTrafficClassesWithClasses(const VXRemoteObjectTrafficClassesRef& classes);
    void _evaluateDevices(const std::vector<QLXAccountRef>& accounts, const std::vector<QLXDeviceRef>& devices,
                          bool storeOnly);
    // Runs `call` for the delegate, then for each live observer, on the client queue.
    void _tellAll(std::function<void(VXRemoteObjectConnectivityObserver&, const VXRemoteObjectRef&)> call);
    void _onClientQueue(std::function<void()> work);
    bool isOwnService(const QLXServiceRef& service) const;

    const std::string serviceName_;
    bool alwaysConnected_;

    // service queue
    std::map<std::string, SentCallback> qlxSendIDToCompletionHandler_;
    std::map<std::string, ResponseCallback> qlxSendIDToResponseHandler_;
    std::map<std::string, KQPersistentTimerRef> qlxSendIDToTimer_;
    std::map<uint64_t, std::shared_ptr<VXPBSelectorItem>> qlxRequestMessageTypeToSelector_;
    KQWeakKeyMap<QLXProtobuf, bool> shortcutMessages_;
    bool isIncomingMessageDeliveryQueueSuspended_ = false;
    // Written on the service queue; the short lock lets other queues read it.
    QLXServiceRef service_;
    std::mutex serviceMutex_;

    // device queue
    VXImmutableQLXDeviceRef defaultPairedDevice_;
    bool isQLXNearby_ = false;
    bool wasQLXNearby_ = false;
    bool isQLXConnected_ = false;
    bool wasQLXConnected_ = false;
    bool disconnected_ = false;
    bool isQLXConnectedNotification_ = false;
    bool hasAccounts_ = false;
    std::set<std::string> deviceUniqueIdentifiers_;

    // delegate queue
    std::weak_ptr<VXRemoteObjectDelegate> delegate_;
    std::vector<std::weak_ptr<VXRemoteObjectConnectivityObserver>> connectivityObservers_;

    KQQueueRef qlxQueue_;
    KQQueueRef delegateQueue_;
    KQQueueRef defaultPairedDeviceQueue_;
    KQQueueRef clientQueue_;
    KQQueueRef incomingMessageDeliveryQueue_;
};
