/*
 * Sends and receives protobuf messages over a QLX service and tells a delegate and observers about
 * the paired device. The service's callbacks and the send bookkeeping run on qlxQueue_, the chosen
 * device and its flags on defaultPairedDeviceQueue_, the receiver list on delegateQueue_, and
 * client callbacks on clientQueue_ or the delivery queue that targets it. Blocking waits go in
 * that order, from qlxQueue_ to the device queue to the delegate queue; a wait the other way could
 * deadlock. A send's callbacks are kept under the identifier the service returns until a result,
 * response, time-out or invalidation removes them.
 */
#include "registry/devicelink/VXRemoteObject.h"

#include <cmath>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VXRemoteObjectMessage)
KQ_REGISTER_CLASS(VXPBSelectorItem)
KQ_REGISTER_CLASS(VXRemoteObjectTrafficClasses)


namespace {

// A send time-out at or under this is fire-and-forget.
constexpr double kFireAndForgetLimit = 10.0;
// Slack for the comparison: a time-out of 10.0 gives a difference of 0, below this, and counts as
// fire-and-forget, while 10.5 gives 0.5 and does not.
constexpr double kFireAndForgetEpsilon = 1.1920928955078125e-7;


// Names the error without its details, which may carry private data.
std::string redacted(const KQErrorRef& error) {
    return error ? KQFormat("%@:%lld", error->domain(), static_cast<long long>(error->code())) : "(null)";
}

// Puts the direction above the 16 bits of the type, so a request and a response of the same type
// get separate entries: type 5 gives 5 as a request (kind 0) and 65541 as a response (kind 1).
uint64_t handlerKey(uint16_t type, int sendKind) { return uint64_t(type) + 65536u * uint64_t(sendKind); }

std::string joined(const std::set<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

std::string describeSet(const std::set<std::string>& items) { return '{' + joined(items) + '}'; }

}  // namespace

// ---- small records

std::shared_ptr<VXRemoteObjectMessage> VXRemoteObjectMessage::initWithProtobufAndQLXBTUUID(QLXProtobufRef protobuf,
                                                                                            std::optional<KQUUID> btUUID) {
    auto m = std::shared_ptr<VXRemoteObjectMessage>(new VXRemoteObjectMessage());
    m->protobuf_ = std::move(protobuf);
    m->qlxBTUUID_ = std::move(btUUID);
    return m;
}

// What one send needs, gathered on the caller's thread and then handed to qlxQueue_ through a
// shared pointer. Either `uuid` or, for cloud sends, `destinations` or `request` says where it
// goes; if the one needed is absent, the send fails through its callbacks.
struct VXRemoteObject::SendRequest {
    KQData bytes;
    std::string label;  // description, else the record's class name
    std::string className;
    uint16_t type = 0;
    std::optional<double> timeout;
    // Has an effect only together with `response`; without that callback no timer is started.
    std::optional<double> responseTimeout;
    std::optional<std::string> onlyOneFor;
    int64_t priority = kVXRemoteObjectDefaultPriority;
    std::optional<KQUUID> uuid;
    // Values of uniqueIDOverride, turned into destination identifiers when the send reaches
    // qlxQueue_.
    std::optional<std::set<std::string>> destinations;
    VXRemoteObjectMessageRef request;  // set for a response
    SentCallback didSend;
    ResponseCallback response;
    bool cloud = false;

    const char* kind() const { return request ? "response" : "request"; }
};

// ---- construction

VXRemoteObject::VXRemoteObject(const std::string& name, bool alwaysConnected, KQQueueRef clientQueue,
                               std::weak_ptr<VXRemoteObjectDelegate> delegate)
    : serviceName_(name), alwaysConnected_(alwaysConnected), delegate_(std::move(delegate)) {
    // self() needs an owning shared pointer, which does not exist during construction, so the
    // constructor just makes queues and _finishInitialization does the rest.
    qlxQueue_ = KQQueue::serial(serviceName_);
    clientQueue_ = clientQueue ? std::move(clientQueue) : KQQueue::serial(serviceName_ + ".client");
    KQQueueAttributes delivery;
    // Suspending the delivery queue holds back messages without stopping the client queue, yet its
    // work still runs on the client queue and keeps in line with the other callbacks.
    delivery.target = clientQueue_;
    incomingMessageDeliveryQueue_ = KQQueue::serial(serviceName_ + ".incomingDeliveryQueue", delivery);
    delegateQueue_ = KQQueue::serial(serviceName_ + ".delegate");
}

void VXRemoteObject::_finishInitialization() {
    // The delivery queue is shut before the service can hand anything over; it opens, for example,
    // when a device is announced or the always-connected flag is turned on.
    qlxQueue_->sync([this] {
        if (!alwaysConnected_) _suspendMessageDeliveryQueue();
    });
    defaultPairedDeviceQueue_ = KQQueue::serial(serviceName_ + ".DPD");
    auto service = QLXService::initWithService(serviceName_);
    {
        // Set before the handlers are registered, because _registerIncoming uses service_
        // directly.
        std::lock_guard<std::mutex> lock(serviceMutex_);
        service_ = service;
    }
    // Handlers go in before the object becomes the service's delegate, so callbacks that follow
    // find the table filled.
    registerProtobufHandlers();
    service->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(self()), qlxQueue_);
    // Until someone calls setDisconnected(false), the first evaluation below stores a device but
    // announces none.
    setDisconnected(true);
    // The first evaluation, as if the platform had just told us.
    std::weak_ptr<VXRemoteObject> weak = self();
    // The weak reference lets the object go before this runs. The empty lists do no harm in the
    // last two calls, which ignore their arguments and read the service again.
    qlxQueue_->async([weak] {
        auto object = weak.lock();
        if (!object || !object->service_) return;
        const QLXServiceRef service = object->service_;
        object->serviceDevicesChanged(service, service->devices());
        object->serviceNearbyDevicesChanged(service, {});
        object->serviceConnectedDevicesChanged(service, {});
    });
    KQLogDefault(vx_daemon_log(), "Created QLX service %@", serviceName_);
}

VXRemoteObjectRef VXRemoteObject::initWithServiceNameIsAlwaysConnectedAndClientQueueAndDelegate(
    const std::string& name, bool alwaysConnected, KQQueueRef clientQueue,
    std::weak_ptr<VXRemoteObjectDelegate> delegate) {
    return make<VXRemoteObject>(name, alwaysConnected, std::move(clientQueue), std::move(delegate));
}

VXRemoteObjectRef VXRemoteObject::initWithServiceNameAndClientQueueAndDelegate(
    const std::string& name, KQQueueRef clientQueue, std::weak_ptr<VXRemoteObjectDelegate> delegate) {
    return initWithServiceNameIsAlwaysConnectedAndClientQueueAndDelegate(name, false, std::move(clientQueue),
                                                                         std::move(delegate));
}

VXRemoteObjectRef VXRemoteObject::initWithServiceNameAndClientQueue(const std::string& name, KQQueueRef clientQueue) {
    return initWithServiceNameAndClientQueueAndDelegate(name, std::move(clientQueue), {});
}

VXRemoteObjectRef VXRemoteObject::initWithServiceName(const std::string& name) {
    return initWithServiceNameAndClientQueue(name, nullptr);
}

VXRemoteObject::~VXRemoteObject() { KQLogDefault(vx_daemon_log(), "VXRemoteObject- %@ dealloc", serviceName_); }

// For callers off qlxQueue_. Code on that queue reads service_ without the lock, since after
// set-up the one write, in invalidate, happens there too.
QLXServiceRef VXRemoteObject::service() {
    std::lock_guard<std::mutex> lock(serviceMutex_);
    return service_;
}

// After invalidate service_ is null, so a late callback from the old service fails this test, as
// does a null service.
bool VXRemoteObject::isOwnService(const QLXServiceRef& service) const { return service && service == service_; }

void VXRemoteObject::_suspendMessageDeliveryQueue() {
    // The flag lets one suspend through until the next resume: two losses of the device in a row
    // still need a single resume. The callers run on qlxQueue_, which guards the flag.
    if (isIncomingMessageDeliveryQueueSuspended_) return;
    isIncomingMessageDeliveryQueueSuspended_ = true;
    incomingMessageDeliveryQueue_->suspend();
}

void VXRemoteObject::_resumeMessageDeliveryQueue() {
    if (!isIncomingMessageDeliveryQueueSuspended_) return;
    isIncomingMessageDeliveryQueueSuspended_ = false;
    // Resumed from the client queue, behind whatever was told before, so
    // held messages never overtake the announcement that releases them.
    KQQueueRef delivery = incomingMessageDeliveryQueue_;
    // Captures the queue rather than the object, so the resume takes place even if the object is
    // gone by then.
    clientQueue_->async([delivery] { delivery->resume(); });
}

void VXRemoteObject::_onClientQueue(std::function<void()> work) { clientQueue_->async(std::move(work)); }

// ---- registration

void VXRemoteObject::_storeProtobufActionMessageTypeMessageSendTypeConnectedOnly(std::optional<VXSelector> action,
                                                                                uint16_t type, int sendKind,
                                                                                bool connectedOnly) {
    // The new item replaces an earlier one for the same type and direction. With no action it is
    // stored without a method, and handleIncomingMessage then treats the type as having no
    // handler.
    auto item = VXPBSelectorItem::init();
    item->setConnected(connectedOnly);
    if (action) {
        item->setSelector(action->name);
        item->setMethod(action->method);
    }
    qlxRequestMessageTypeToSelector_[handlerKey(type, sendKind)] = item;
}

// Records the handler and has the service route the type to handleIncomingMessage. sendKind is 0
// for requests and 1 for responses; connectedOnly decides whether messages wait in the delivery
// queue until a device is available or go straight to the client queue.
void VXRemoteObject::_registerIncoming(std::optional<VXSelector> action, uint16_t type, int sendKind,
                                       bool connectedOnly) {
    // A response type without an operation only takes part in response matching.
    if (action || sendKind == 0)
        _storeProtobufActionMessageTypeMessageSendTypeConnectedOnly(std::move(action), type, sendKind, connectedOnly);
    // The service keeps this closure and the object keeps the service, so a strong reference here
    // would form a cycle.
    std::weak_ptr<VXRemoteObject> weak = self();
    QLXService::QLXProtobufAction deliver = [weak](const QLXProtobufRef& p) {
        if (auto o = weak.lock()) o->handleIncomingMessage(p);
    };
    if (sendKind == 0) service_->setProtobufActionForIncomingRequestsOfType(std::move(deliver), type);
    else service_->setProtobufActionForIncomingResponsesOfType(std::move(deliver), type);
}

// Messages of this type are held while the delivery queue is suspended; the `Always` forms are for
// those that must get through regardless.
void VXRemoteObject::setConnectedProtobufActionForIncomingRequestsOfType(std::optional<VXSelector> action,
                                                                         uint16_t type) {
    _registerIncoming(std::move(action), type, 0, true);
}

void VXRemoteObject::setConnectedProtobufActionForIncomingResponsesOfType(std::optional<VXSelector> action,
                                                                          uint16_t type) {
    _registerIncoming(std::move(action), type, 1, true);
}

// Skips the delivery queue, so these messages may overtake connected-only ones that arrived
// earlier and are still held.
void VXRemoteObject::setAlwaysProtobufActionForIncomingRequestsOfType(std::optional<VXSelector> action, uint16_t type) {
    _registerIncoming(std::move(action), type, 0, false);
}

void VXRemoteObject::setAlwaysProtobufActionForIncomingResponsesOfType(std::optional<VXSelector> action,
                                                                       uint16_t type) {
    _registerIncoming(std::move(action), type, 1, false);
}

// ---- incoming

std::optional<KQUUID> VXRemoteObject::_btUUIDForSender(const std::string& senderIdentifier) {
    // Uses the locked accessor because the handler block calls this from the client side, not just
    // from qlxQueue_. An empty or unknown sender, or an invalidated object, gives nullopt.
    QLXServiceRef service = this->service();
    if (!service || senderIdentifier.empty()) return std::nullopt;
    for (const auto& device : service->devices())
        if (device->destinationIdentifier() == senderIdentifier) return device->kquuid();
    return std::nullopt;
}

// Two steps share this entry. A response carrying an identifier first releases the callback of the
// send it answers; then the handler registered for the type, if there is one, is called as well. A
// response can thus reach both its callback and a handler, and a missing handler does not affect
// the callback.
void VXRemoteObject::handleIncomingMessage(const QLXProtobufRef& protobuf) {
    KQ_ASSERT_ON_QUEUE(qlxQueue_);
    if (!protobuf) return;
    const auto& context = protobuf->context();
    const std::string sender = context ? context->senderIdentifier() : std::string();
    KQLogDefault(vx_daemon_log(), "(%@): QLX message received type=%ld length=%ld response=%@", serviceName_,
                 long(protobuf->type()), long(protobuf->data().size()), KQString::yesNo(protobuf->isResponse()));

    // The check comes before response matching, so a dropped response leaves the callback and
    // timer of its send in place.
    if (messagesShouldHaveValidSender() && !_btUUIDForSender(sender)) {
        KQLogError(vx_daemon_log(), "(%@): Message %@ dropped because it has an invalid sender", serviceName_,
                   context ? context->description() : std::string("(null)"));
        return;
    }

    if (protobuf->isResponse() && context && !context->incomingResponseIdentifier().empty()) {
        const std::string& identifier = context->incomingResponseIdentifier();
        // The timer goes first so that a matched response is not followed by a time-out; one
        // already on its way finds no callback in _messageResponseTimeout and calls nothing.
        if (auto timer = qlxSendIDToTimer_.find(identifier); timer != qlxSendIDToTimer_.end()) {
            timer->second->invalidate();
            qlxSendIDToTimer_.erase(timer);
        }
        auto found = qlxSendIDToResponseHandler_.find(identifier);
        if (found != qlxSendIDToResponseHandler_.end()) {
            // Taken out of the map before it is queued. Response, time-out, failed send and
            // invalidation all remove the entry on qlxQueue_, so the callback is called at most
            // once.
            ResponseCallback callback = std::move(found->second);
            qlxSendIDToResponseHandler_.erase(found);
            KQLogDefault(vx_daemon_log(), "(%@): matched response %{public}@, executing block", serviceName_,
                         identifier);
            auto message = VXRemoteObjectMessage::initWithProtobufAndQLXBTUUID(protobuf, _btUUIDForSender(sender));
            KQQueueRef queue = shortcutMessages_.contains(protobuf) ? clientQueue_ : incomingMessageDeliveryQueue_;
            queue->async([callback = std::move(callback), message] {
                if (callback) callback(message);
            });
        } else {
            KQLogDefault(vx_daemon_log(), "(%@): no ack block found for response %{public}@, ignoring", serviceName_,
                         identifier);
        }
    }

    auto item = qlxRequestMessageTypeToSelector_.find(handlerKey(protobuf->type(), protobuf->isResponse() ? 1 : 0));
    if (item == qlxRequestMessageTypeToSelector_.end() || !item->second->method()) {
        KQLogDefault(vx_daemon_log(), "(%@): No selector found for type=%ld length=%ld response=%@", serviceName_,
                     long(protobuf->type()), long(protobuf->data().size()), KQString::yesNo(protobuf->isResponse()));
        return;
    }
    // A reference of its own: invalidate may clear the table while the block below is still held.
    const auto selector = item->second;
    const std::string name = selector->selector().value_or("");
    KQLogDefault(vx_daemon_log(),
                 "(%@): Calling selector %{public}@ for type=%ld length=%ld response=%@ messageSource=%{public}@",
                 serviceName_, name, long(protobuf->type()), long(protobuf->data().size()),
                 KQString::yesNo(protobuf->isResponse()), sender);
    if (!selector->connected()) shortcutMessages_.set(protobuf, true);
    // Connected-only types wait here for as long as the delivery queue is suspended; the others
    // run as soon as the client queue gets to them.
    KQQueueRef queue = selector->connected() ? incomingMessageDeliveryQueue_ : clientQueue_;
    std::weak_ptr<VXRemoteObject> weak = self();
    queue->async([weak, selector, name, protobuf, sender] {
        auto object = weak.lock();
        if (!object) return;
        KQLogDefault(vx_daemon_log(), "(message processing started)");
        // The sender is looked up now, not on arrival. A message held for a while therefore gets
        // the UUID from the present device list, or none if the device has left it or the object
        // was invalidated.
        selector->method()(*object, name,
                           VXRemoteObjectMessage::initWithProtobufAndQLXBTUUID(protobuf, object->_btUUIDForSender(sender)));
        KQLogDefault(vx_daemon_log(), "(message processing completed)");
    });
}

// ---- sending

void VXRemoteObject::sendRequestTypeToQLXBTUUID(const WPCodable& message, uint16_t type, const KQUUID& uuid) {
    sendRequestTypeToQLXBTUUIDDidSend(message, type, uuid, nullptr);
}

void VXRemoteObject::sendRequestTypeToQLXBTUUIDDidSend(const WPCodable& message, uint16_t type, const KQUUID& uuid,
                                                       SentCallback didSend) {
    sendRequestTypeWithTimeoutToQLXBTUUIDDidSend(message, type, std::nullopt, uuid, std::move(didSend));
}

void VXRemoteObject::sendRequestTypeWithTimeoutToQLXBTUUIDDidSend(const WPCodable& message, uint16_t type,
                                                                  std::optional<double> timeout, const KQUUID& uuid,
                                                                  SentCallback didSend) {
    sendRequestTypeWithTimeoutWithDescriptionToQLXBTUUIDDidSend(message, type, timeout, std::nullopt, uuid,
                                                                std::move(didSend));
}

void VXRemoteObject::sendRequestTypeWithTimeoutWithDescriptionToQLXBTUUIDDidSend(
    const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<std::string> description,
    const KQUUID& uuid, SentCallback didSend) {
    sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        message, type, timeout, std::nullopt, std::move(description), std::nullopt, kVXRemoteObjectDefaultPriority,
        uuid, std::move(didSend), nullptr);
}

std::shared_ptr<VXRemoteObject::SendRequest> VXRemoteObject::_makeSendRequest(
    const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<double> responseTimeout,
    std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
    VXRemoteObjectMessageRef request, SentCallback didSend, ResponseCallback response) {
    // The message itself is read here, on the caller's thread, and is not touched again from
    // qlxQueue_.
    auto send = std::make_shared<SendRequest>();
    send->bytes = message.data();
    send->className = message.className();
    send->label = description.value_or(send->className);
    send->type = type;
    send->timeout = timeout;
    send->responseTimeout = responseTimeout;
    send->onlyOneFor = std::move(onlyOneFor);
    send->priority = priority;
    send->request = std::move(request);
    send->didSend = std::move(didSend);
    send->response = std::move(response);
    return send;
}

// The full form of a request to one device. `didSend` reports the outcome of sending, with a null
// error on success; `response` gets the answer, or null if the send failed, the time-out passed or
// the object was invalidated. Without a response time-out it waits until one of the others
// happens.
void VXRemoteObject::sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
    const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<double> responseTimeout,
    std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
    const KQUUID& uuid, SentCallback didSend, ResponseCallback response) {
    auto send = _makeSendRequest(message, type, timeout, responseTimeout, std::move(description), std::move(onlyOneFor),
                                 priority, nullptr, std::move(didSend), std::move(response));
    send->uuid = uuid;
    _sendMessage(std::move(send));
}

void VXRemoteObject::sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
    const WPCodable& message, uint16_t type, const VXRemoteObjectMessageRef& request, std::optional<double> timeout,
    std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
    SentCallback didSend) {
    auto send = _makeSendRequest(message, type, timeout, std::nullopt, std::move(description), std::move(onlyOneFor),
                                 priority, request, std::move(didSend), nullptr);
    // The answer goes back to the device the request came from. If the request is null, or its
    // sender could not be matched to a device, uuid stays empty and the send fails in
    // _queueSendMessage.
    if (request) send->uuid = request->qlxBTUUID();
    _sendMessage(std::move(send));
}

// `destinations` holds uniqueIDOverride values, not destination identifiers; leaving it out makes
// the send fail, as there is no default.
void VXRemoteObject::sendCloudRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToDestinationsDidSendAndResponse(
    const WPCodable& message, uint16_t type, std::optional<double> timeout, std::optional<double> responseTimeout,
    std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
    std::optional<std::set<std::string>> destinations, SentCallback didSend, ResponseCallback response) {
    auto send = _makeSendRequest(message, type, timeout, responseTimeout, std::move(description), std::move(onlyOneFor),
                                 priority, nullptr, std::move(didSend), std::move(response));
    send->destinations = std::move(destinations);
    send->cloud = true;
    _sendMessage(std::move(send));
}

void VXRemoteObject::sendCloudResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
    const WPCodable& message, uint16_t type, const VXRemoteObjectMessageRef& request, std::optional<double> timeout,
    std::optional<std::string> description, std::optional<std::string> onlyOneFor, int64_t priority,
    SentCallback didSend) {
    // No uuid or destination is set: _queueSendCloudMessage takes the sender identifier straight
    // from the request's context, without a device lookup.
    auto send = _makeSendRequest(message, type, timeout, std::nullopt, std::move(description), std::move(onlyOneFor),
                                 priority, request, std::move(didSend), nullptr);
    send->cloud = true;
    _sendMessage(std::move(send));
}

void VXRemoteObject::_sendMessage(std::shared_ptr<SendRequest> request) {
    KQ_ASSERT(!qlxQueue_->isCurrent());
    // The strong reference keeps the object alive until the request is handled, so that the
    // caller's callbacks are not lost.
    auto object = self();
    qlxQueue_->async([object, request] {
        if (request->cloud) object->_queueSendCloudMessage(request);
        else object->_queueSendMessage(request);
    });
}

// Answers a send whose callbacks have not been stored in the maps, so no later event can call them
// again. One block runs both: the error first, then the null response.
void VXRemoteObject::_failSend(const std::shared_ptr<SendRequest>& request, const KQErrorRef& error) {
    _onClientQueue([request, error] {
        if (request->didSend) request->didSend(error);
        if (request->response) request->response(nullptr);
    });
}

void VXRemoteObject::_queueSendMessage(const std::shared_ptr<SendRequest>& request) {
    KQ_ASSERT_ON_QUEUE(qlxQueue_);
    QLXDeviceRef destination;
    // A missing service, as after invalidate, a missing uuid and an unknown device all end in the
    // same error.
    if (service_ && request->uuid)
        for (const auto& device : service_->devices())
            if (device->kquuid() == *request->uuid) {
                destination = device;
                break;
            }
    const std::string target = request->uuid ? request->uuid->UUIDString() : std::string("(null)");
    if (!destination) {
        auto error = KQError::make(kVXRemoteObjectNoDefaultPairedDeviceErrorDomain, 2);
        KQLogDefault(vx_daemon_log(), "Failed to send QLX %s %{public}@ bytes=%ld to %{public}@ because of %{public}@",
                     request->kind(), request->label, long(request->bytes.size()), target, redacted(error));
        _failSend(request, error);
        return;
    }
    _sendToDestinations(request, KQSet{KQValue(destination->destinationIdentifier())}, target);
}

// All or nothing: three identifiers with two matching devices give nullopt rather than a partial
// send. An empty input gives an empty set, which _queueSendCloudMessage turns down.
std::optional<std::set<std::string>> VXRemoteObject::_lookupDestinations(const std::set<std::string>& uniqueIdentifiers) {
    KQLogDefault(vx_daemon_log(), "Looking up cloud destinations %@", describeSet(uniqueIdentifiers));
    std::set<std::string> result;
    if (service_)
        for (const auto& device : service_->devices()) {
            KQLogDefault(vx_daemon_log(), "Lookup: QLXDevice %@ uniqueIDOverride=%@", device->description(),
                         device->uniqueIDOverride());
            if (uniqueIdentifiers.count(device->uniqueIDOverride())) result.insert(device->destinationIdentifier());
        }
    if (result.size() != uniqueIdentifiers.size()) return std::nullopt;
    return result;
}

void VXRemoteObject::_queueSendCloudMessage(const std::shared_ptr<SendRequest>& request) {
    KQ_ASSERT_ON_QUEUE(qlxQueue_);
    std::optional<std::set<std::string>> destinations;
    // A response ignores `destinations` and goes to the request's sender. If the protobuf, context
    // or sender identifier is missing, the local set stays empty and the send fails below.
    if (request->request) {
        const auto& protobuf = request->request->protobuf();
        const auto& context = protobuf ? protobuf->context() : nullptr;
        if (context && !context->senderIdentifier().empty()) destinations = std::set<std::string>{context->senderIdentifier()};
    } else if (request->destinations) {
        destinations = _lookupDestinations(*request->destinations);
    }
    const std::string target = request->destinations ? describeSet(*request->destinations)
                                                     : (destinations ? describeSet(*destinations) : "(null)");
    if (!destinations || destinations->empty()) {
        KQLogDefault(vx_daemon_log(), "Can't send QLX %s %{public}@ bytes=%ld to %{public}@ destinations not found",
                     request->kind(), request->label, long(request->bytes.size()), target);
        _failSend(request, KQError::make(kVXRemoteObjectFailErrorDomain, 2));
        return;
    }
    KQSet set;
    for (const auto& d : *destinations) set.add(KQValue(d));
    _sendToDestinations(request, set, target);
}

// Common end of both send paths, on qlxQueue_. It turns the request into options, hands it to the
// service and, if accepted, files the callbacks under the returned identifier.
void VXRemoteObject::_sendToDestinations(const std::shared_ptr<SendRequest>& request, const KQSet& destinations,
                                         const std::string& target) {
    KQDictionary options;
    options.set(QLXSendMessageOptionTimeoutKey, request->timeout.value_or(QLXMaxMessageTimeout));
    // With no time-out the message gets QLXMaxMessageTimeout and is not fire-and-forget, as the
    // comparison runs only on a value that was given.
    const bool fireAndForget = request->timeout && *request->timeout - kFireAndForgetLimit < kFireAndForgetEpsilon;
    if (fireAndForget) options.set(QLXSendMessageOptionFireAndForgetKey, true);
    options.set(QLXSendMessageOptionEnforceRemoteTimeoutsKey, false);
    if (request->onlyOneFor) options.set(QLXSendMessageOptionQueueOneIdentifierKey, *request->onlyOneFor);
    // The counterpart of the incomingResponseIdentifier by which handleIncomingMessage finds the
    // callback of a send.
    if (request->request && request->request->protobuf() && request->request->protobuf()->context())
        options.set(QLXSendMessageOptionPeerResponseIdentifierKey,
                    request->request->protobuf()->context()->outgoingResponseIdentifier());

    auto protobuf = QLXProtobuf::initWithProtobufData(request->bytes, request->type, request->request != nullptr);
    std::string identifier;
    KQErrorRef error;
    const bool sent = service_ && service_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                                      protobuf, destinations, request->priority, options, &identifier, &error);
    // An error counts as failure even if the call returned true, and a false return without an
    // error gets one made up, so didSend does not see null for a failed send.
    if (!sent || error) {
        if (!error) error = KQError::make(kVXRemoteObjectFailNoErrorDomain, 1);
        KQLogDefault(vx_daemon_log(), "Error sending %s %@ - %@", request->kind(), request->className, redacted(error));
        _failSend(request, error);
        return;
    }
    // Storing after the send is early enough: results and responses are handled on qlxQueue_,
    // which is busy with this block until it returns.
    if (request->didSend) qlxSendIDToCompletionHandler_[identifier] = request->didSend;
    if (request->response) {
        qlxSendIDToResponseHandler_[identifier] = request->response;
        if (request->responseTimeout) {
            // Spaces become dashes: the identifier "a b" gives "com.orvane.request.a-b".
            std::string serviceIdentifier = KQFormat("com.orvane.%s.%@", request->kind(), identifier);
            for (char& c : serviceIdentifier)
                if (c == ' ') c = '-';
            // The object keeps the timer in its map, so the timer's closure holds the object
            // weakly to avoid a cycle.
            std::weak_ptr<VXRemoteObject> weak = self();
            auto timer = KQPersistentTimer::initWithTimeInterval(
                *request->responseTimeout, serviceIdentifier, [weak, identifier](const KQPersistentTimerRef&) {
                    if (auto object = weak.lock()) object->_messageResponseTimeout(identifier);
                });
            // If no timer could be made, the callback stays filed and waits without a time-out.
            if (timer) {
                timer->setMinimumEarlyFireProportion(1.0);
                timer->scheduleInQueue(qlxQueue_);
                qlxSendIDToTimer_[identifier] = timer;
            }
        }
    }
    KQLogDefault(vx_daemon_log(), "Sent QLX %s %{public}@ bytes=%ld to %{public}@ got identifier: %{public}@ %s",
                 request->kind(), request->label, long(request->bytes.size()), target, identifier,
                 fireAndForget ? "fireAndForget is ON" : "");
}

// Works from whatever thread the timer calls on, by going through qlxQueue_. If the response was
// handled first, the callback has left the map and only the timer entry, if still there, is
// erased.
void VXRemoteObject::_messageResponseTimeout(const std::string& identifier) {
    auto object = self();
    qlxQueue_->async([object, identifier] {
        KQLogDefault(vx_daemon_log(), "%{public}@", identifier);
        object->qlxSendIDToTimer_.erase(identifier);
        auto found = object->qlxSendIDToResponseHandler_.find(identifier);
        if (found == object->qlxSendIDToResponseHandler_.end()) return;
        ResponseCallback callback = std::move(found->second);
        object->qlxSendIDToResponseHandler_.erase(found);
        object->_onClientQueue([callback] { callback(nullptr); });
    });
}

// Reports the fate of a send the service had accepted. Only success without an error counts as
// sent. Success with an error passes on that error, and failure without one gets a substitute, so
// after the early return below `result` is non-null and can be read for the log.
void VXRemoteObject::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                     const std::string& identifier, bool success,
                                                                     const KQErrorRef& error) {
    KQ_ASSERT_ON_QUEUE(qlxQueue_);
    KQErrorRef result = error;
    // A failure must never read as success to the caller.
    if (!success && !result) result = KQError::make(kVXRemoteObjectFailNoErrorDomain, 1);
    if (success && !error) result = nullptr;
    if (auto found = qlxSendIDToCompletionHandler_.find(identifier); found != qlxSendIDToCompletionHandler_.end()) {
        SentCallback callback = std::move(found->second);
        qlxSendIDToCompletionHandler_.erase(found);
        _onClientQueue([callback, result] { callback(result); });
    }
    // The response callback stays filed, since the answer is still to come.
    if (success && !error) {
        KQLogDefault(vx_daemon_log(), "QLX success sending request: %{public}@", identifier);
        return;
    }
    // Replacement is logged as an ordinary event, not an error, but its callbacks are still
    // answered like those of other failures.
    if (result->domain() == QLXErrorDomain && result->code() == QLXErrorMessageReplaced) {
        KQLogDefault(vx_daemon_log(), "QLX message %{public}@ was replaced by another message", identifier);
    } else {
        KQLogError(vx_daemon_log(), "QLX error sending request: %{public}@ %{public}@", redacted(result), identifier);
    }
    // A message that was not sent gets no answer, so the response callback ends here with null.
    // Its timer, if it has one, is left to run out; _messageResponseTimeout then finds no callback
    // and just drops the timer entry.
    if (auto found = qlxSendIDToResponseHandler_.find(identifier); found != qlxSendIDToResponseHandler_.end()) {
        ResponseCallback callback = std::move(found->second);
        qlxSendIDToResponseHandler_.erase(found);
        _onClientQueue([callback] { callback(nullptr); });
    }
}

// ---- invalidation

void VXRemoteObject::invalidate() {
    KQ_ASSERT(!qlxQueue_->isCurrent());
    KQLogDefault(vx_daemon_log(), "Invalidating VXRemoteObject service %@", serviceName_);
    setDefaultPairedDevice(nullptr);
    qlxQueue_->sync([this] {
        if (service_) service_->removeDelegate(this);
        {
            std::lock_guard<std::mutex> lock(serviceMutex_);
            service_.reset();
        }
        // Messages and matched response callbacks may still be held in the delivery queue; without
        // this resume they would stay there.
        _resumeMessageDeliveryQueue();
        for (auto& [identifier, timer] : qlxSendIDToTimer_) timer->invalidate();
        qlxSendIDToTimer_.clear();
        qlxRequestMessageTypeToSelector_.clear();
        auto error = KQError::make(kVXRemoteObjectDaemonErrorDomain, kVXRemoteObjectInvalidatedErrorCode,
                                   {{KQLocalizedDescriptionKey, "VXRemoteObject invalidated"}});
        // Send callbacks get the error and response callbacks null. They are moved out and queued
        // to the client, so client code does not run while the maps are being walked.
        for (auto& [identifier, callback] : qlxSendIDToCompletionHandler_)
            _onClientQueue([callback = std::move(callback), error] { callback(error); });
        qlxSendIDToCompletionHandler_.clear();
        for (auto& [identifier, callback] : qlxSendIDToResponseHandler_)
            _onClientQueue([callback = std::move(callback)] { callback(nullptr); });
        qlxSendIDToResponseHandler_.clear();
    });
    // Receivers are dropped last, through delegateQueue_; calls already queued for them hold
    // strong references and still run.
    setDelegate({});
    setConnectivityObservers({});
    KQLogDefault(vx_daemon_log(), "Invalidating VXRemoteObject service %@- complete", serviceName_);
}

KQPersistentTimerRef VXRemoteObject::_responseTimerForSendIdentifier(const std::string& sendIdentifier) {
    KQPersistentTimerRef timer;
    qlxQueue_->sync([&] {
        auto found = qlxSendIDToTimer_.find(sendIdentifier);
        if (found != qlxSendIDToTimer_.end()) timer = found->second;
    });
    return timer;
}

bool VXRemoteObject::isAlwaysConnected() {
    bool result = false;
    qlxQueue_->sync([&] { result = alwaysConnected_; });
    return result;
}

void VXRemoteObject::setIsAlwaysConnected(bool alwaysConnected) {
    auto object = self();
    qlxQueue_->async([object, alwaysConnected] {
        object->alwaysConnected_ = alwaysConnected;
        // Turning the flag off does not shut the queue at once; that waits until an announced
        // device is lost.
        if (alwaysConnected) object->_resumeMessageDeliveryQueue();
    });
}

// ---- connectivity: delegate and observers

std::shared_ptr<VXRemoteObjectDelegate> VXRemoteObject::delegate() {
    // Waits on delegateQueue_, whose own blocks wait on no other queue, so the service and device
    // queues may call this.
    std::shared_ptr<VXRemoteObjectDelegate> result;
    delegateQueue_->sync([&] { result = delegate_.lock(); });
    return result;
}

void VXRemoteObject::setDelegate(std::weak_ptr<VXRemoteObjectDelegate> delegate) {
    auto object = self();
    delegateQueue_->async([object, delegate = std::move(delegate)] { object->delegate_ = delegate; });
}

// No check for duplicates: an observer added twice is told twice, and one removal takes out one
// entry. Adding also clears entries whose observer is gone.
void VXRemoteObject::addConnectivityObserver(const std::shared_ptr<VXRemoteObjectConnectivityObserver>& observer) {
    auto object = self();
    std::weak_ptr<VXRemoteObjectConnectivityObserver> weak = observer;
    delegateQueue_->async([object, weak] {
        object->connectivityObservers_.push_back(weak);
        std::erase_if(object->connectivityObservers_, [](const auto& o) { return o.expired(); });
    });
}

// Waits, so events raised after the return no longer reach the observer. A call already queued on
// the client queue holds it strongly and still arrives.
void VXRemoteObject::removeConnectivityObserver(const VXRemoteObjectConnectivityObserver* observer) {
    delegateQueue_->sync([&] {
        for (auto it = connectivityObservers_.begin(); it != connectivityObservers_.end(); ++it) {
            auto live = it->lock();
            if (live.get() == observer) {
                connectivityObservers_.erase(it);
                return;
            }
        }
    });
}

std::vector<std::shared_ptr<VXRemoteObjectConnectivityObserver>> VXRemoteObject::connectivityObservers() {
    std::vector<std::shared_ptr<VXRemoteObjectConnectivityObserver>> live;
    delegateQueue_->sync([&] {
        for (const auto& o : connectivityObservers_)
            if (auto s = o.lock()) live.push_back(std::move(s));
    });
    return live;
}

void VXRemoteObject::setConnectivityObservers(std::vector<std::weak_ptr<VXRemoteObjectConnectivityObserver>> observers) {
    auto object = self();
    delegateQueue_->async([object, observers = std::move(observers)] { object->connectivityObservers_ = observers; });
}

// Takes a snapshot of the receivers when the event happens and calls them later on the client
// queue, the delegate first and then the observers in the order they were added. The strong
// references keep them alive until then. One event is one block, so with a serial client queue its
// receivers all hear it before the next event starts.
void VXRemoteObject::_tellAll(std::function<void(VXRemoteObjectConnectivityObserver&, const VXRemoteObjectRef&)> call) {
    std::shared_ptr<VXRemoteObjectDelegate> delegate;
    std::vector<std::shared_ptr<VXRemoteObjectConnectivityObserver>> observers;
    delegateQueue_->sync([&] {
        delegate = delegate_.lock();
        for (const auto& o : connectivityObservers_)
            if (auto s = o.lock()) observers.push_back(std::move(s));
    });
    auto object = self();
    _onClientQueue([object, delegate, observers = std::move(observers), call = std::move(call)] {
        if (delegate) call(*delegate, object);
        for (const auto& observer : observers) call(*observer, object);
    });
}

// ---- connectivity: device queue state

bool VXRemoteObject::isQLXConnectedNotification() {
    bool result = false;
    defaultPairedDeviceQueue_->sync([&] { result = isQLXConnectedNotification_; });
    return result;
}

void VXRemoteObject::setIsQLXConnectedNotification(bool announced) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, announced] { object->isQLXConnectedNotification_ = announced; });
}

// The stored flag is left alone while disconnected and merely hidden, so it counts again after
// setDisconnected(false).
bool VXRemoteObject::isQLXNearby() {
    bool result = false;
    defaultPairedDeviceQueue_->sync([&] { result = !disconnected_ && isQLXNearby_; });
    return result;
}

bool VXRemoteObject::isQLXConnected() {
    bool result = false;
    defaultPairedDeviceQueue_->sync([&] { result = !disconnected_ && isQLXConnected_; });
    return result;
}

// The setters without an underscore hop to the device queue; the underscored ones expect to be on
// it already, which lets setDefaultPairedDevice change several things in one block.
void VXRemoteObject::setQLXNearby(bool nearby) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, nearby] { object->_setQLXNearby(nearby); });
}

void VXRemoteObject::setQLXConnected(bool connected) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, connected] { object->_setQLXConnected(connected); });
}

void VXRemoteObject::_setQLXNearby(bool nearby) {
    isQLXNearby_ = nearby;
    _generateNearbyConnectedDelegateCalls();
}

void VXRemoteObject::_setQLXConnected(bool connected) {
    isQLXConnected_ = connected;
    _generateNearbyConnectedDelegateCalls();
}

// Compares the visible state, which is false while disconnected, with what was last told, and
// reports only a change. With the nearby flag stored as true, a reconnect turns the visible value
// from false to true and receivers are told once; a second call with no change tells nobody.
void VXRemoteObject::_generateNearbyConnectedDelegateCalls() {
    KQ_ASSERT_ON_QUEUE(defaultPairedDeviceQueue_);
    const bool nearby = !disconnected_ && isQLXNearby_;
    if (nearby != wasQLXNearby_) {
        wasQLXNearby_ = nearby;
        _tellAll([nearby](auto& receiver, const auto& object) { receiver.remoteObjectIsNearby(object, nearby); });
    }
    const bool connected = !disconnected_ && isQLXConnected_;
    if (connected != wasQLXConnected_) {
        wasQLXConnected_ = connected;
        _tellAll([connected](auto& receiver, const auto& object) { receiver.remoteObjectIsConnected(object, connected); });
    }
}

bool VXRemoteObject::isDisconnected() {
    bool result = false;
    defaultPairedDeviceQueue_->sync([&] { result = disconnected_; });
    return result;
}

// Hides or reveals the device without forgetting it. A change is announced through qlxQueue_,
// where availability is decided.
void VXRemoteObject::setDisconnected(bool disconnected) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, disconnected] {
        if (disconnected != object->disconnected_) {
            object->disconnected_ = disconnected;
            KQLogDefault(vx_daemon_log(), "Disconnected=%d, for %@", int(disconnected), object->serviceName_);
            // Read directly, since defaultPairedDevice() waits on this very queue and would hide
            // the device while disconnected.
            const VXImmutableQLXDeviceRef stored = object->defaultPairedDevice_;
            // Must be async: _fireQLXAvailableDelegateIfNeededWithQLXDevice waits on the device
            // queue, which is running this block. By the time it gets through, disconnected_ has
            // its new value.
            object->qlxQueue_->async([object, stored, disconnected] {
                object->_fireQLXAvailableDelegateIfNeededWithQLXDevice(stored);
                if (!disconnected) object->_updateTrafficClasses();
            });
            // The watch is chosen afresh; these read the service on its own queue.
            object->qlxQueue_->async([object] {
                if (!object->service_) return;
                object->serviceNearbyDevicesChanged(object->service_, {});
                object->serviceConnectedDevicesChanged(object->service_, {});
            });
        }
        // Runs even without a change; it stays silent when there is nothing new to tell.
        object->_generateNearbyConnectedDelegateCalls();
    });
}

std::set<std::string> VXRemoteObject::deviceUniqueIdentifiers() {
    std::set<std::string> result;
    defaultPairedDeviceQueue_->sync([&] { result = deviceUniqueIdentifiers_; });
    return result;
}

// Reports to the delegate alone, not to observers, and only when the set differs, so frequent
// device callbacks do not turn into repeated calls.
void VXRemoteObject::setDeviceUniqueIdentifiers(std::set<std::string> identifiers) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, identifiers = std::move(identifiers)] {
        if (identifiers == object->deviceUniqueIdentifiers_) return;
        object->deviceUniqueIdentifiers_ = identifiers;
        auto delegate = object->delegate();
        if (delegate) object->_onClientQueue([delegate, object] { delegate->remoteObjectDevicesChanged(object); });
    });
}

bool VXRemoteObject::hasAccounts() {
    bool result = false;
    defaultPairedDeviceQueue_->sync([&] { result = hasAccounts_; });
    return result;
}

void VXRemoteObject::setHasAccounts(bool hasAccounts) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, hasAccounts] {
        if (object->hasAccounts_ != hasAccounts) object->hasAccounts_ = hasAccounts;
    });
}

// Null while disconnected; _rawDefaultPairedDevice gives the stored device in that state too.
VXImmutableQLXDeviceRef VXRemoteObject::defaultPairedDevice() {
    VXImmutableQLXDeviceRef result;
    defaultPairedDeviceQueue_->sync([&] { result = disconnected_ ? nullptr : defaultPairedDevice_; });
    return result;
}

VXImmutableQLXDeviceRef VXRemoteObject::_rawDefaultPairedDevice() {
    VXImmutableQLXDeviceRef result;
    defaultPairedDeviceQueue_->sync([&] { result = defaultPairedDevice_; });
    return result;
}

void VXRemoteObject::setDefaultPairedDevice(VXImmutableQLXDeviceRef device) {
    auto object = self();
    defaultPairedDeviceQueue_->async([object, device = std::move(device)] {
        // Device and flags change in one block, so no reader gets in between. A null device turns
        // both flags off.
        object->defaultPairedDevice_ = device;
        object->_setQLXNearby(device && device->isNearby());
        object->_setQLXConnected(device && device->isConnected());
    });
}

bool VXRemoteObject::_updateDPDAndReturnYESIfChangeWithDevice(const VXImmutableQLXDeviceRef& device) {
    bool changed = false;
    defaultPairedDeviceQueue_->sync([&] {
        const bool had = defaultPairedDevice_ != nullptr;
        if (!device && !had) return;
        const std::string uuid = device ? device->kquuid().UUIDString() : std::string();
        if (!device) KQLogDefault(vx_daemon_log(), "dpd %@ cleared", serviceName_);
        else if (!had) KQLogDefault(vx_daemon_log(), "dpd %@ set (%{public}@)", serviceName_, uuid);
        else KQLogDefault(vx_daemon_log(), "dpd %@ changed (%{public}@)", serviceName_, uuid);
        defaultPairedDevice_ = device;
        changed = true;
    });
    return changed;
}

// ---- connectivity: choosing and availability (service queue)

VXImmutableQLXDeviceRef VXRemoteObject::_areAccountsAndDevicesPresentAndDevices(const std::vector<QLXAccountRef>& accounts,
                                                                                const std::vector<QLXDeviceRef>& devices) {
    // Picks the device to work with. One active account is enough; without one the result is null
    // whatever the devices are. hasAccounts is updated on the way in both cases.
    bool active = false;
    for (const auto& account : accounts) active = active || (account && account->isActive());
    setHasAccounts(active);
    if (!active) return nullptr;
    for (const auto& device : devices) {
        // The first default paired device with a known pairing or maximum compatibility version
        // wins. One known version is enough: pairing unknown with a known maximum passes, both
        // unknown is skipped and the search goes on. An always-connected object takes the device
        // without regard to versions.
        if (!device || !device->isDefaultPairedDevice()) continue;
        if (alwaysConnected_ || device->pairingProtocolVersion() != QLXUnknownVersion ||
            device->maxCompatibilityVersion() != QLXUnknownVersion)
            return VXImmutableQLXDevice::initWithQLXDevice(device);
    }
    return nullptr;
}

// Decides availability on qlxQueue_. A visible device is announced on every call, so receivers
// must expect repeats; the loss is told once, because the announced flag is cleared with it. A
// loss with nothing announced stays silent.
void VXRemoteObject::_fireQLXAvailableDelegateIfNeededWithQLXDevice(const VXImmutableQLXDeviceRef& device) {
    KQ_ASSERT_ON_QUEUE(qlxQueue_);
    setDefaultPairedDevice(device);
    _updateDPDAndReturnYESIfChangeWithDevice(device);
    bool disconnected = false, announced = false;
    // This wait lines up behind setDefaultPairedDevice above, so the new device and its nearby and
    // connected reports are in place before availability is decided.
    defaultPairedDeviceQueue_->sync([&] {
        disconnected = disconnected_;
        announced = isQLXConnectedNotification_;
    });
    if (!disconnected && device) {
        setIsQLXConnectedNotification(true);
        _tellAll([device](auto& receiver, const auto& object) {
            receiver.remoteObjectQLXServiceAvailableWithQLXDevice(object, device);
        });
        _resumeMessageDeliveryQueue();
    } else if (announced) {
        setIsQLXConnectedNotification(false);
        // Shut before the loss is told, so connected-only messages that arrive from now on wait
        // for the next device.
        if (!alwaysConnected_) _suspendMessageDeliveryQueue();
        _tellAll([](auto& receiver, const auto& object) { receiver.remoteObjectQLXServiceUnavailable(object); });
    }
}

void VXRemoteObject::serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) {
    if (!isOwnService(service)) return;
    KQLogDefault(vx_daemon_log(), "devicesChanged call from QLX for service %@", serviceName_);
    for (const auto& d : devices)
        KQLogDefault(vx_daemon_log(), "  %@ %@ %@ %@ %llu-%llu (%llu) dpd=%@ active=%@ nearby=%@ connected=%@",
                     d->kquuid().UUIDString(), d->uniqueID(), d->name(), d->productBuildVersion(),
                     static_cast<unsigned long long>(d->minCompatibilityVersion()),
                     static_cast<unsigned long long>(d->maxCompatibilityVersion()),
                     static_cast<unsigned long long>(d->pairingProtocolVersion()), KQString::yesNo(d->isDefaultPairedDevice()),
                     KQString::yesNo(d->isActive()), KQString::yesNo(d->isNearby()), KQString::yesNo(d->isConnected()));
    auto chosen = _areAccountsAndDevicesPresentAndDevices(service->accounts(), devices);
    KQLogDefault(vx_daemon_log(), "%@: decided we're %@", serviceName_, chosen ? "ready" : "not ready");
    // Stores the chosen device before traffic classes are updated, since _updateTrafficClasses
    // starts from defaultPairedDevice().
    _fireQLXAvailableDelegateIfNeededWithQLXDevice(chosen);
    _updateTrafficClasses();
    _updateQLXDeviceUniqueIdentifiers();
}

void VXRemoteObject::serviceActiveAccountsChanged(const QLXServiceRef& service,
                                                  const std::vector<QLXAccountRef>& accounts) {
    if (!isOwnService(service)) return;
    // Uses the accounts from the callback and pairs them with the service's present device list.
    auto chosen = _areAccountsAndDevicesPresentAndDevices(accounts, service->devices());
    KQLogDefault(vx_daemon_log(), "%@: decided we're %@", serviceName_, chosen ? "ready" : "not ready");
    _fireQLXAvailableDelegateIfNeededWithQLXDevice(chosen);
}

// The arguments are ignored and the choice is made anew from the service. Storing the device
// refreshes the nearby and connected flags, but availability itself is not announced from here.
void VXRemoteObject::serviceNearbyDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    if (!service_) return;
    setDefaultPairedDevice(_areAccountsAndDevicesPresentAndDevices(service_->accounts(), service_->devices()));
}

void VXRemoteObject::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    if (!service_) return;
    setDefaultPairedDevice(_areAccountsAndDevicesPresentAndDevices(service_->accounts(), service_->devices()));
}

void VXRemoteObject::serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef& service,
                                                                            const QLXDeviceRef& device,
                                                                            std::function<void()> acknowledgement) {
    KQLogDefault(vx_daemon_log(), "%@: decided we're %@", serviceName_, device ? "ready" : "not ready");
    if (!isOwnService(service)) {
        // The acknowledgement is run even for a foreign service, so whoever waits for it is not
        // left hanging.
        if (acknowledgement) acknowledgement();
        return;
    }
    KQLogDefault(vx_daemon_log(), "executing QLX acknowledgementBlock");
    // Acknowledged before receivers are told, so the service does not wait for client code.
    if (acknowledgement) acknowledgement();
    KQLogDefault(vx_daemon_log(), "QLX acknowledgementBlock complete");
    auto told = VXImmutableQLXDevice::initWithQLXDevice(device);
    _tellAll([told](auto& receiver, const auto& object) { receiver.remoteObjectDefaultPairedDeviceDidChange(object, told); });
    auto object = self();
    // A separate block, so the switch is queued to receivers ahead of the availability report that
    // follows from it.
    qlxQueue_->async([object, device] {
        object->_fireQLXAvailableDelegateIfNeededWithQLXDevice(VXImmutableQLXDevice::initWithQLXDevice(device));
    });
}

void VXRemoteObject::serviceAllowedTrafficClassifiersDidReset(const QLXServiceRef& service) {
    KQLogDefault(vx_daemon_log(), "allowed traffic classifiers reset for %@", service ? service->serviceName() : "");
    _updateTrafficClasses();
}

// ---- traffic classes, identifiers, redelivery

void VXRemoteObject::_updateTrafficClasses() {
    auto device = defaultPairedDevice();
    auto delegate = this->delegate();
    if (!device || !delegate) return;
    auto object = self();
    _onClientQueue([object, delegate, device] {
        auto answer = delegate->remoteObjectNeedsTrafficClassesWithQLXDevice(object, device);
        if (answer && *answer) object->updateTrafficClassesWithClasses(*answer);
    });
}

void VXRemoteObject::updateTrafficClasses() {
    auto object = self();
    qlxQueue_->async([object] { object->_updateTrafficClasses(); });
}

void VXRemoteObject::_updateTrafficClassesWithClasses(const VXRemoteObjectTrafficClassesRef& classes) {
    // Checked again, because the device may have gone while the delegate was answering.
    auto device = defaultPairedDevice();
    if (!device || !classes) return;
    KQLogDefault(vx_daemon_log(), "setting traffic classes %{public}@", joined(classes->trafficClasses()));
    // The completions capture the name alone, so they do not keep the object alive.
    const std::string name = serviceName_;
    QLXLocalPairingSetAllowedTrafficClassifiers(
        device->kquuid(), classes->trafficClasses(),
        [name](const KQErrorRef& error) {
            if (error)
                KQLogError(vx_daemon_log(), "%@: setting traffic classes failed: %{public}@", name, redacted(error));
        },
        qlxQueue_);
    // Requested after the allowed classes have been submitted, without waiting for their result.
    if (classes->shouldDropUnmatchingTraffic()) {
        KQLogDefault(vx_daemon_log(), "dropping unmatching traffic");
        QLXLocalPairingDropUnmatchedTraffic(
            device->kquuid(),
            [name](const KQErrorRef& error) {
                if (error)
                    KQLogError(vx_daemon_log(), "%@: dropping unmatching traffic failed: %{public}@", name,
                               redacted(error));
            },
            qlxQueue_);
    }
}

void VXRemoteObject::updateTrafficClassesWithClasses(VXRemoteObjectTrafficClassesRef classes) {
    auto object = self();
    qlxQueue_->async([object, classes = std::move(classes)] { object->_updateTrafficClassesWithClasses(classes); });
}

// Devices with an empty override are left out, and equal overrides merge in the set.
void VXRemoteObject::_updateQLXDeviceUniqueIdentifiers() {
    std::set<std::string> identifiers;
    if (service_)
        for (const auto& device : service_->devices())
            if (!device->uniqueIDOverride().empty()) identifiers.insert(device->uniqueIDOverride());
    setDeviceUniqueIdentifiers(std::move(identifiers));
}

// Asks for redelivery for the first default paired device and stops there. The device comes from
// the service's list, so the request is made while the object is disconnected too; without such a
// device nothing is requested.
void VXRemoteObject::redeliverMessages() {
    auto object = self();
    qlxQueue_->async([object] {
        if (!object->service_) return;
        for (const auto& device : object->service_->devices()) {
            if (!device->isDefaultPairedDevice()) continue;
            const std::string name = object->serviceName_;
            QLXLocalPairingRedeliverMessages(
                device->kquuid(),
                [name](const KQErrorRef& error) {
                    if (error) KQLogError(vx_daemon_log(), "%@: redelivery failed: %{public}@", name, redacted(error));
                    else KQLogDefault(vx_daemon_log(), "%@: redelivery requested", name);
                },
                object->qlxQueue_);
            return;
        }
    });
}

// Returns the identifier the service sends to, while qlxDeviceIdentifierForBTUUID returns the
// override that cloud requests take as destinations. Both use the locked accessor and give nullopt
// once the object is invalidated.
std::optional<std::string> VXRemoteObject::deprecatedQLXDeviceIdentifierForBTUUID(const KQUUID& uuid) {
    if (auto service = this->service())
        for (const auto& device : service->devices())
            if (device->kquuid() == uuid) return device->destinationIdentifier();
    return std::nullopt;
}

// A device that matches but has an empty override is passed over, so the result is nullopt rather
// than an empty string.
std::optional<std::string> VXRemoteObject::qlxDeviceIdentifierForBTUUID(const KQUUID& uuid) {
    if (auto service = this->service())
        for (const auto& device : service->devices())
            if (device->kquuid() == uuid && !device->uniqueIDOverride().empty()) return device->uniqueIDOverride();
    return std::nullopt;
}
