/*
 * Turns outgoing messages into encoded frames for the shared link record and hands what comes back
 * to delegates and protobuf actions on their queues. The public send methods each fill in a frame
 * and meet in send, which checks, names, encodes and enqueues it. The link methods are the way
 * back: messages pass through dispatch, while send results and device changes go straight to
 * toDelegates. mutex_ guards the delegates, actions, waiting messages, remembered sub-services and
 * last reported device lists, and is released before any callback is queued. A service registers
 * with the record when created and unregisters when destroyed.
 */
#include "platform/devicelink/QLXService.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXLinkRecord.h"
#include "platform/log/KQLog.h"

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;
using kq::detail::QLXLinkRecord;

namespace {

const KQLogHandle& serviceLog() {
    static const KQLogHandle handle = KQLogCreate("com.kq.devicelink", "service");
    return handle;
}

KQErrorRef refusal(int64_t code, const std::string& description) {
    KQDictionary info;
    info.set(KQLocalizedDescriptionKey, description);
    return KQError::make(QLXErrorDomain, code, info);
}

// The result is always false, so a failing method can report and leave in one return statement.
// Callers may pass a null error.
bool refuse(KQErrorRef* error, int64_t code, const std::string& description) {
    if (error) *error = refusal(code, description);
    return false;
}

// Requests and responses of one type need separate actions, so the flag is placed above the 16-bit
// type: type 7 gives 7 for a request and 0x10007 for a response.
uint32_t actionKey(uint16_t type, bool isResponse) { return type | (isResponse ? 0x10000u : 0u); }

// An integer is accepted and turned into its text; a missing option or one of another kind gives
// an empty string, which send treats as not set.
std::string stringOption(const KQDictionary& options, const char* key) {
    const KQValue v = options.get(key);
    if (v.isString()) return v.stringValue();
    if (v.isInteger()) return v.description();
    return {};
}

// The result keeps the order of devices. linkDevicesChanged compares these lists element by
// element, so a new order counts as a change.
std::vector<std::string> destinationsOf(const std::vector<QLXDeviceRef>& devices, bool (QLXDevice::*flag)() const) {
    std::vector<std::string> out;
    for (const auto& d : devices)
        if (((*d).*flag)()) out.push_back(d->destinationIdentifier());
    return out;
}

std::vector<QLXDeviceRef> devicesWith(const std::vector<QLXDeviceRef>& devices, bool (QLXDevice::*flag)() const) {
    std::vector<QLXDeviceRef> out;
    for (const auto& d : devices)
        if (((*d).*flag)()) out.push_back(d);
    return out;
}

}  // namespace

// An empty name yields null and nothing is registered, so every service made here or below has a
// non-empty name_.
QLXServiceRef QLXService::initWithService(std::string serviceName) {
    if (serviceName.empty()) return nullptr;
    auto service = QLXServiceRef(new QLXService(std::move(serviceName)));
    QLXLinkRecord::shared().registerService(service);
    return service;
}

QLXServiceRef QLXService::initWithServiceManuallyAckMessages(std::string serviceName, bool manuallyAckMessages) {
    if (serviceName.empty()) return nullptr;
    auto service = QLXServiceRef(new QLXService(std::move(serviceName), manuallyAckMessages));
    QLXLinkRecord::shared().registerService(service);
    return service;
}

// The raw pointer is passed because no shared pointer to this object can be obtained any more once
// its destructor runs.
QLXService::~QLXService() { QLXLinkRecord::shared().unregisterService(this); }

bool QLXService::sendAckForMessageWithContext(const QLXMessageContextRef& context) {
    // Only a context that arrived on this service can be acknowledged. Contexts built for send
    // results and delivery reports never get an origin, so their service name is empty and they
    // are refused here.
    if (!context || context->_serviceName() != name_ || context->identifier().empty()) return false;
    QLXLinkRecord::shared().acknowledge(context->_device(), name_, context->identifier());
    return true;
}

bool QLXService::cancelIdentifierError(const std::string& identifier, KQErrorRef* error) {
    // The identifier is the one send gave out. Success also clears the caller's error, so an old
    // value cannot be mistaken for a failure.
    if (QLXLinkRecord::shared().cancel(identifier)) {
        if (error) *error = nullptr;
        return true;
    }
    return refuse(error, QLXErrorInvalidArguments, "No waiting message " + identifier);
}

void QLXService::updateSubServices(std::vector<std::string> subServices) {
    std::lock_guard lock(mutex_);
    subServices_ = std::move(subServices);
}

std::vector<std::string> QLXService::subServices() const {
    std::lock_guard lock(mutex_);
    return subServices_;
}

// --- delegates and actions

void QLXService::addDelegateQueue(std::weak_ptr<QLXServiceDelegate> delegate, KQQueueRef queue) {
    // The raw pointer serves only as an identity and is never dereferenced, so an entry can still
    // be found and removed after its delegate has gone.
    const QLXServiceDelegate* key = delegate.lock().get();
    // A delegate that has already expired is ignored, and the waiting messages stay where they
    // are.
    if (!key) return;
    if (!queue) queue = KQQueue::main();
    std::vector<std::shared_ptr<Incoming>> waiting;
    {
        std::lock_guard lock(mutex_);
        // Adding a delegate a second time replaces its queue instead of making a second entry, so
        // it does not hear each event twice.
        auto it = std::find_if(delegates_.begin(), delegates_.end(), [&](const auto& e) { return e.key == key; });
        if (it != delegates_.end()) {
            it->queue = std::move(queue);
            it->delegate = std::move(delegate);
        } else {
            delegates_.push_back({std::move(delegate), key, std::move(queue)});
        }
        // Messages that arrived while nobody listened are taken over in one step under the lock,
        // so no other caller can dispatch them as well.
        waiting.swap(waiting_);
    }
    // This runs after the lock is released because dispatch takes mutex_ itself. The messages go
    // out in the order they were stored.
    for (auto& incoming : waiting) dispatch(incoming);
}

void QLXService::removeDelegate(const QLXServiceDelegate* delegate) {
    std::lock_guard lock(mutex_);
    std::erase_if(delegates_, [&](const auto& e) { return e.key == delegate; });
}

void QLXService::setProtobufActionForIncomingRequestsOfType(QLXProtobufAction action, uint16_t type) {
    std::lock_guard lock(mutex_);
    const uint32_t key = actionKey(type, false);
    // The old entry goes first, which keeps at most one action per key. Passing an empty action
    // therefore just removes the current one.
    std::erase_if(actions_, [&](const auto& a) { return a.first == key; });
    if (action) actions_.emplace_back(key, std::move(action));
}

void QLXService::setProtobufActionForIncomingResponsesOfType(QLXProtobufAction action, uint16_t type) {
    std::lock_guard lock(mutex_);
    const uint32_t key = actionKey(type, true);
    std::erase_if(actions_, [&](const auto& a) { return a.first == key; });
    if (action) actions_.emplace_back(key, std::move(action));
}

// Returns a copy so that callers can go through the delegates without holding mutex_. Expired
// entries are skipped but stay in the list.
std::vector<QLXService::DelegateEntry> QLXService::liveDelegates() const {
    std::lock_guard lock(mutex_);
    std::vector<DelegateEntry> out;
    for (const auto& e : delegates_)
        if (!e.delegate.expired()) out.push_back(e);
    return out;
}

void QLXService::toDelegates(std::function<void(QLXServiceDelegate&, const QLXServiceRef&)> call) {
    // The service must be owned by a shared pointer here. Each queued block holds self, so the
    // service lives until the last of them has run.
    auto self = std::static_pointer_cast<QLXService>(shared_from_this());
    // All blocks share one copy of the call and of whatever it captured, instead of copying it for
    // each delegate.
    auto shared = std::make_shared<decltype(call)>(std::move(call));
    for (const auto& entry : liveDelegates()) {
        // Only a weak reference is queued: a delegate that goes away before its block runs is
        // skipped, not kept alive.
        entry.queue->async([weak = entry.delegate, self, shared] {
            if (auto delegate = weak.lock()) (*shared)(*delegate, self);
        });
    }
}

// --- sending

bool QLXService::send(QLXFrame frame, const KQSet& destinations, const KQDictionary& options,
                      std::string* identifier, KQErrorRef* error) {
    if (destinations.empty()) return refuse(error, QLXErrorInvalidArguments, "No destinations");
    // A refusal taken from the record ends the send before the destinations are examined or an
    // identifier is made.
    if (KQErrorRef refusal; QLXLinkRecord::shared().takeSendRefusal(refusal)) {
        if (error) *error = refusal;
        return false;
    }
    std::vector<std::string> targets;
    // One bad entry refuses the whole message; it is never sent to just the valid destinations.
    for (const auto& d : destinations) {
        if (!d.isString() || d.stringValue().empty())
            return refuse(error, QLXErrorInvalidArguments, "A destination is not an identifier");
        targets.push_back(d.stringValue());
    }
    // Missing, non-positive or oversized time-outs mean the maximum.
    double timeout = QLXMaxMessageTimeout;
    const KQValue t = options.get(QLXSendMessageOptionTimeoutKey);
    // NaN fails both comparisons and so also ends up as the maximum.
    if (t.isNumber() && t.doubleValue() > 0 && t.doubleValue() < QLXMaxMessageTimeout) timeout = t.doubleValue();

    // 16 bytes under the UUID option name the send; anything else is refused.
    const KQValue uuid = options.get(QLXSendMessageOptionUUIDKey);
    // The size is checked before fromBytes reads the buffer below; a shorter one would be read
    // past its end.
    if (!uuid.isNil() && (!uuid.isData() || uuid.dataValue().size() != 16))
        return refuse(error, QLXErrorInvalidArguments, "The UUID option is not 16 bytes");
    // This identifier names the message from here on: in cancel, in the send result, and as the
    // value an answer carries back.
    frame.identifier = uuid.isNil() ? KQUUID::random().UUIDString() : KQUUID::fromBytes(uuid.dataValue().data()).UUIDString();
    frame.service = name_;
    frame.subService = stringOption(options, QLXSendMessageOptionSubServiceKey);
    frame.peerResponseIdentifier = stringOption(options, QLXSendMessageOptionPeerResponseIdentifierKey);
    frame.expectsPeerResponse = options.get(QLXSendMessageOptionExpectsPeerResponseKey).boolValue();
    std::vector<std::string> classifiers;
    // Entries that are not strings are skipped and do not refuse the send.
    for (const auto& c : options.get(QLXSendMessageOptionTrafficClassifiersKey).arrayValue())
        if (c.isString()) classifiers.push_back(c.stringValue());

    // Measured before encoding, so the log and the record get the size of the content alone,
    // without the rest of the frame.
    const size_t payloadBytes = frame.payload.size();
    auto encoded = kq::detail::encodeFrame(frame);
    // Until this point no identifier has been handed out and nothing remembered, so a refused send
    // leaves nothing to clean up.
    if (!encoded) return refuse(error, QLXErrorEncodingFailed, "The message holds values that cannot be sent");

    KQLogDebug(serviceLog(), "%{public}@: sending %{public}@ bytes=%zu priority=%lld", name_, frame.identifier,
               payloadBytes, static_cast<long long>(frame.priority));
    if (identifier) *identifier = frame.identifier;
    if (error) *error = nullptr;
    if (!frame.subService.empty()) {
        std::lock_guard lock(mutex_);
        // Must be stored before enqueue: linkSendResult looks the sub-service up by identifier,
        // and a result that came first would be reported under the service's own name.
        sendSubServices_[frame.identifier] = frame.subService;
    }
    QLXLinkRecord::shared().recordSendOptions(frame.identifier, options);
    // The record gets a shared pointer to this service, so send, like toDelegates, needs the
    // object to be owned by one.
    QLXLinkRecord::shared().enqueue(std::static_pointer_cast<QLXService>(shared_from_this()), frame.identifier,
                                    std::move(*encoded), payloadBytes, frame.priority, std::move(targets), timeout,
                                    stringOption(options, QLXSendMessageOptionQueueOneIdentifierKey),
                                    options.get(QLXSendMessageOptionFireAndForgetKey).boolValue(),
                                    std::move(classifiers));
    // True means the message was handed to the record, not that it arrived; the outcome comes
    // later through linkSendResult.
    return true;
}

bool QLXService::sendProtobufToDestinationsPriorityOptionsIdentifierError(const QLXProtobufRef& protobuf,
                                                                          const KQSet& destinations,
                                                                          int64_t priority,
                                                                          const KQDictionary& options,
                                                                          std::string* identifier,
                                                                          KQErrorRef* error) {
    if (!protobuf) return refuse(error, QLXErrorInvalidArguments, "No protobuf");
    QLXFrame frame;
    frame.kind = QLXFrameKind::Protobuf;
    // Type and response flag travel in the frame, and the receiving side uses the two together to
    // find its action.
    frame.type = protobuf->type();
    frame.isResponse = protobuf->isResponse();
    frame.payload = protobuf->data();
    frame.priority = priority;
    return send(std::move(frame), destinations, options, identifier, error);
}

bool QLXService::sendDataToDestinationsPriorityOptionsIdentifierError(const KQData& data, const KQSet& destinations,
                                                                      int64_t priority, const KQDictionary& options,
                                                                      std::string* identifier, KQErrorRef* error) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Data;
    frame.payload = data;
    frame.priority = priority;
    return send(std::move(frame), destinations, options, identifier, error);
}

bool QLXService::sendDataFromAccountToDestinationsPriorityOptionsIdentifierError(
    const KQData& data, const QLXAccountRef& account, const KQSet& destinations, int64_t priority,
    const KQDictionary& options, std::string* identifier, KQErrorRef* error) {
    (void)account;  // one local account
    return sendDataToDestinationsPriorityOptionsIdentifierError(data, destinations, priority, options, identifier,
                                                                error);
}

bool QLXService::sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
    const KQURL& url, const KQDictionary& metadata, const KQSet& destinations, int64_t priority,
    const KQDictionary& options, std::string* identifier, KQErrorRef* error) {
    if (!url.isFileURL()) return refuse(error, QLXErrorInvalidArguments, "Not a file URL");
    std::ifstream in(url.path(), std::ios::binary);
    if (!in) return refuse(error, QLXErrorInvalidArguments, "Cannot read " + url.path());
    QLXFrame frame;
    frame.kind = QLXFrameKind::Resource;
    // The whole file is loaded into memory now, so changing or deleting it after the call does not
    // affect the message.
    frame.payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return refuse(error, QLXErrorInvalidArguments, "Cannot read " + url.path());
    // Only the last path component is sent, so the receiver learns the file's name but not its
    // directory.
    frame.resourceName = url.lastPathComponent();
    frame.metadata = metadata;
    frame.priority = priority;
    return send(std::move(frame), destinations, options, identifier, error);
}

// The record is asked each time and nothing is cached, so two calls may give different lists. Code
// that needs a consistent view should keep one result, as linkDevicesChanged does.
std::vector<QLXDeviceRef> QLXService::devices() const { return QLXLinkRecord::shared().devicesForService(name_); }

// Works on a list the caller already has. The first match wins, null entries are skipped, and null
// is returned when no device is the default.
QLXDeviceRef QLXService::defaultPairedDeviceIn(const std::vector<QLXDeviceRef>& devices) {
    for (const auto& device : devices)
        if (device && device->isDefaultPairedDevice()) return device;
    return nullptr;
}

QLXDeviceRef QLXService::defaultPairedDevice() const { return defaultPairedDeviceIn(devices()); }

std::vector<QLXAccountRef> QLXService::accounts() const { return QLXLinkRecord::shared().accounts(); }

// --- from the link

void QLXService::linkDeliver(std::shared_ptr<Incoming> incoming) {
    {
        // The check and the storing share one lock with addDelegateQueue. Otherwise a delegate
        // could be added between the two steps, and the message would wait although somebody is
        // listening.
        std::lock_guard lock(mutex_);
        // Entries whose delegate has expired do not count, so a message is kept when only such
        // entries are left.
        const bool anyDelegate =
            std::any_of(delegates_.begin(), delegates_.end(), [](const auto& e) { return !e.delegate.expired(); });
        if (!anyDelegate) {
            waiting_.push_back(std::move(incoming));
            return;
        }
    }
    dispatch(incoming);
}

void QLXService::dispatch(const std::shared_ptr<Incoming>& incoming) {
    const QLXFrame& frame = incoming->frame;
    auto context = QLXMessageContext::init();
    context->setIdentifier(frame.identifier);
    // An answer has to name the message it answers. If message A arrives as the answer to our
    // message B, identifier and outgoing response identifier are both A, and the incoming response
    // identifier is B.
    context->setOutgoingResponseIdentifier(frame.identifier);
    context->setIncomingResponseIdentifier(frame.peerResponseIdentifier);
    context->setFromID(incoming->fromID);
    // Traffic sent for a sub-service is reported under that name, other traffic under the
    // service's own.
    context->setServiceIdentifier(frame.subService.empty() ? name_ : frame.subService);
    context->setExpectsPeerResponse(frame.expectsPeerResponse);
    // Records where the message came from; sendAckForMessageWithContext checks the service name
    // and acknowledges to this device.
    context->_setOrigin(name_, incoming->device);
    const std::string fromID = incoming->fromID;
    auto account = QLXLinkRecord::shared().localAccount();

    switch (frame.kind) {
        case QLXFrameKind::Protobuf: {
            auto protobuf = QLXProtobuf::initWithProtobufData(frame.payload, frame.type, frame.isResponse);
            protobuf->setContext(context);
            QLXProtobufAction action;
            KQQueueRef queue;
            {
                // Action and queue are copied out under the lock and used after it, so replacing
                // the action meanwhile does not disturb this message.
                std::lock_guard lock(mutex_);
                for (const auto& [key, a] : actions_)
                    if (key == actionKey(frame.type, frame.isResponse)) action = a;
                for (const auto& e : delegates_)
                    if (!e.delegate.expired()) {
                        // Actions have no queue of their own and borrow that of the first live
                        // delegate in the list.
                        queue = e.queue;
                        break;
                    }
            }
            // With an action the delegates do not hear of the message. Without one, or without a
            // live delegate to lend a queue, it goes to the delegates as unhandled.
            if (action && queue) {
                queue->async([action, protobuf] { action(protobuf); });
            } else {
                // Everything is captured by value because the block runs later on another queue,
                // when the locals of this method are gone.
                toDelegates([=](QLXServiceDelegate& d, const QLXServiceRef& s) {
                    d.serviceAccountIncomingUnhandledProtobufFromIDContext(s, account, protobuf, fromID, context);
                });
            }
            break;
        }
        case QLXFrameKind::Data: {
            const KQData data = frame.payload;
            toDelegates([=](QLXServiceDelegate& d, const QLXServiceRef& s) {
                d.serviceAccountIncomingDataFromIDContext(s, account, data, fromID, context);
            });
            break;
        }
        case QLXFrameKind::Resource: {
            // Without a file location there is nothing to hand over, so delegates are not told of
            // the resource.
            if (!incoming->resourceURL) break;
            const KQURL url = *incoming->resourceURL;
            const KQDictionary metadata = frame.metadata;
            toDelegates([=](QLXServiceDelegate& d, const QLXServiceRef& s) {
                d.serviceAccountIncomingResourceAtURLMetadataFromIDContext(s, account, url, metadata, fromID, context);
            });
            break;
        }
        // Acknowledgement frames carry nothing for delegates.
        case QLXFrameKind::Ack:
            break;
    }
}

void QLXService::linkSendResult(const std::string& identifier, bool success, KQErrorRef error) {
    auto context = QLXMessageContext::init();
    context->setIdentifier(identifier);
    std::string serviceIdentifier = name_;
    {
        std::lock_guard lock(mutex_);
        // The entry is erased as it is read, so the map does not grow with finished sends. A
        // message sent without a sub-service has no entry and is reported under name_.
        if (auto it = sendSubServices_.find(identifier); it != sendSubServices_.end()) {
            serviceIdentifier = it->second;
            sendSubServices_.erase(it);
        }
    }
    // An app's traffic names the app.
    context->setServiceIdentifier(serviceIdentifier);
    auto account = QLXLinkRecord::shared().localAccount();
    toDelegates([=](QLXServiceDelegate& d, const QLXServiceRef& s) {
        d.serviceAccountIdentifierDidSendWithSuccessErrorContext(s, account, identifier, success, error, context);
    });
}

void QLXService::linkDelivered(const std::string& identifier) {
    auto context = QLXMessageContext::init();
    // Only identifier and service name are filled in; the context describes our own message, so it
    // has no sender and cannot be acknowledged.
    context->setIdentifier(identifier);
    context->setServiceIdentifier(name_);
    auto account = QLXLinkRecord::shared().localAccount();
    toDelegates([=](QLXServiceDelegate& d, const QLXServiceRef& s) {
        d.serviceAccountIdentifierHasBeenDeliveredWithContext(s, account, identifier, context);
    });
}

void QLXService::linkDevicesChanged(bool accountsChanged) {
    // One list is read before the lock is taken and used throughout, so the reports sent below
    // agree with each other.
    const auto all = devices();
    const auto connected = destinationsOf(all, &QLXDevice::isConnected);
    const auto nearby = destinationsOf(all, &QLXDevice::isNearby);
    bool connectedChanged = false;
    bool nearbyChanged = false;
    {
        std::lock_guard lock(mutex_);
        // The first report counts as a change even when both lists are empty, so delegates always
        // get a starting state. Later, if a was connected and nearby and b now comes nearby
        // without connecting, only the nearby list is reported as changed.
        connectedChanged = !toldAnything_ || connected != toldConnected_;
        nearbyChanged = !toldAnything_ || nearby != toldNearby_;
        toldConnected_ = connected;
        toldNearby_ = nearby;
        toldAnything_ = true;
    }
    // This report goes out on every call, ahead of the narrower ones, whether or not the connected
    // or nearby lists differ.
    toDelegates([all](QLXServiceDelegate& d, const QLXServiceRef& s) { d.serviceDevicesChanged(s, all); });
    if (nearbyChanged) {
        auto list = devicesWith(all, &QLXDevice::isNearby);
        toDelegates([list](QLXServiceDelegate& d, const QLXServiceRef& s) { d.serviceNearbyDevicesChanged(s, list); });
    }
    if (connectedChanged) {
        auto list = devicesWith(all, &QLXDevice::isConnected);
        toDelegates(
            [list](QLXServiceDelegate& d, const QLXServiceRef& s) { d.serviceConnectedDevicesChanged(s, list); });
    }
    if (accountsChanged) {
        auto accounts = this->accounts();
        toDelegates(
            [accounts](QLXServiceDelegate& d, const QLXServiceRef& s) { d.serviceActiveAccountsChanged(s, accounts); });
    }
}

void QLXService::linkDidSwitch(const std::optional<KQUUID>& device) {
    // Stays null when there is no active device, and also when the named device is not among this
    // service's devices; delegates then get null.
    QLXDeviceRef snapshot;
    if (device)
        for (const auto& d : devices())
            if (d->nsuuid() == *device) snapshot = d;
    // The name is copied so that the acknowledgement can be noted without touching the service,
    // however late the delegate calls it.
    const std::string name = name_;
    toDelegates([snapshot, name](QLXServiceDelegate& d, const QLXServiceRef& s) {
        // Created inside the call, so each delegate has its own acknowledgement and is noted
        // separately in the journal.
        KQOnceCallback<> acknowledged(
            [name] { QLXLinkRecord::shared().note("acknowledged switch " + name); }, "switch acknowledgement");
        d.serviceDidSwitchActivePairedDeviceAcknowledgementBlock(s, snapshot, [acknowledged] { acknowledged(); });
    });
}

void QLXService::linkTrafficClassifiersReset() {
    toDelegates([](QLXServiceDelegate& d, const QLXServiceRef& s) { d.serviceAllowedTrafficClassifiersDidReset(s); });
}
