/*
 * Carries typed messages between the device link and the handlers or delegate of this process.
 * Incoming protobufs are turned into plain messages and dispatched by type; both outgoing calls
 * build an options dictionary and meet in send(). Starting registers this object with the link for
 * incoming messages and delivery outcomes alike, so handlers and the delegate should be set before
 * that. The mutex guards the delegate, the handler table and the started flag, and is released
 * before outside code is called.
 */
#include "platform/kits/watchmedia/QOBQLXMessageCenter.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(centerLog, "com.orvane.watchmedia", "messagecenter")

int64_t linkPriority(int64_t priority) {
    switch (priority) {
        case 1: return QLXPriorityUrgent;
        case 2: return QLXPriorityDefault;
        // Any value other than 1 or 2 is sent at sync priority, so an unknown 7 is treated like 3.
        default: return QLXPrioritySync;
    }
}
}  // namespace

double QOBMaximumMessageTimeout() { return QLXMaxMessageTimeout; }

std::shared_ptr<QOBQLXMessageCenter> QOBQLXMessageCenter::new_() {
    return std::shared_ptr<QOBQLXMessageCenter>(new QOBQLXMessageCenter(true));
}

QOBQLXMessageCenter::QOBQLXMessageCenter(bool withLink) : queue_(KQQueue::serial("com.kq.watchmedia.messagecenter")) {
    // Without a link, service_ stays null: sends return none and starting just opens the way for
    // messages handed in directly.
    if (withLink) service_ = QLXService::initWithService(QOBRazorezavServiceName);
}

QOBQLXMessageCenter::~QOBQLXMessageCenter() {
    // Passes the raw pointer because a weak reference to this object has already expired by the
    // time the destructor runs.
    if (service_) service_->removeDelegate(this);
}

void QOBQLXMessageCenter::setDelegate(std::weak_ptr<QOBQLXMessageCenterDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void QOBQLXMessageCenter::setMessageHandlerForIncomingMessagesOfType(Handler handler, uint16_t type) {
    std::lock_guard lock(mutex_);
    // A second handler for the same type replaces the first.
    handlers_[type] = std::move(handler);
}

void QOBQLXMessageCenter::startHandlingMessages() {
    {
        std::lock_guard lock(mutex_);
        // Repeated calls return here, so the delegate is registered with the link once.
        if (started_) return;
        started_ = true;
    }
    // started_ is already set at this point, so a message delivered as soon as the delegate is
    // added is not dropped for coming too early.
    if (service_) service_->addDelegateQueue(weak_from_this(), queue_);
}

void QOBQLXMessageCenter::serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef&,
                                                                              const QLXAccountRef&,
                                                                              const QLXProtobufRef& protobuf,
                                                                              const std::string&,
                                                                              const QLXMessageContextRef&) {
    // Replies are not matched to their requests here; they are logged and go no further.
    if (protobuf->isResponse()) {
        KQLogError(centerLog(), "Dropping incoming response of type %u", unsigned(protobuf->type()));
        return;
    }
    QOBQLXIncomingMessage message;
    message.type = protobuf->type();
    message.data = protobuf->data();
    message.context = protobuf->context();
    // Without a context the identifier stays empty, and a later reply cannot name the request it
    // answers.
    if (message.context) message.identifier = message.context->identifier();
    receiveIncomingMessage(message);
}

// Runs the handler on the calling thread: the centre's queue when the link delivers, the caller's
// own thread when a message is handed in directly.
void QOBQLXMessageCenter::receiveIncomingMessage(const QOBQLXIncomingMessage& message) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(message.type);
        // A message that arrives before the start, or for a type without a handler, is dropped
        // rather than kept for later.
        if (found != handlers_.end() && started_) handler = found->second;
    }
    if (!handler) {
        KQLogError(centerLog(), "Dropping incoming message of type %u", unsigned(message.type));
        return;
    }
    // Runs on a copy with the mutex released, so a handler may register handlers or replace
    // itself.
    handler(message);
}

// The common end of both send calls. The returned identifier is the one that a later delivery
// outcome carries, so callers keep it to match the two.
std::optional<std::string> QOBQLXMessageCenter::send(const KQData& data, uint16_t type, bool isResponse,
                                                     int64_t priority, KQDictionary options) {
    if (!service_) return std::nullopt;
    std::string identifier;
    KQErrorRef error;
    if (!service_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            QLXProtobuf::initWithProtobufData(data, type, isResponse), KQSet{QLXDefaultPairedDevice},
            linkPriority(priority), options, &identifier, &error)) {
        KQLogError(centerLog(), "Failed to send message of type %u: %@", unsigned(type),
                   error ? error->description() : std::string("unknown"));
        // A refusal is reported by this empty result alone; the delegate is not told from here.
        return std::nullopt;
    }
    return identifier;
}

std::optional<std::string>
QOBQLXMessageCenter::sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
    const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
    bool expectReply, const std::optional<std::string>& queueOneIdentifier) {
    (void)skipStorage;  // the in-process and socket links keep nothing across restarts
    // The time-out is always passed on, while the other options are set only when asked for and
    // are otherwise left out instead of being set to false.
    KQDictionary options{{QLXSendMessageOptionTimeoutKey, timeout}};
    if (bypassCoupra) options.set(QLXSendMessageOptionBypassCoupraKey, true);
    if (expectReply) options.set(QLXSendMessageOptionExpectsPeerResponseKey, true);
    if (queueOneIdentifier) options.set(QLXSendMessageOptionQueueOneIdentifierKey, *queueOneIdentifier);
    return send(data, type, false, priority, options);
}

std::optional<std::string>
QOBQLXMessageCenter::sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageInReplyTo(
    const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
    const QOBQLXIncomingMessage& inReplyTo) {
    (void)skipStorage;
    KQDictionary options{{QLXSendMessageOptionTimeoutKey, timeout}};
    if (bypassCoupra) options.set(QLXSendMessageOptionBypassCoupraKey, true);
    // Ties the reply to its request. A message without a context still gets its reply sent as a
    // response, but without this link.
    if (inReplyTo.context)
        options.set(QLXSendMessageOptionPeerResponseIdentifierKey, inReplyTo.context->outgoingResponseIdentifier());
    return send(data, type, true, priority, options);
}

void QOBQLXMessageCenter::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                         const std::string& identifier, bool success,
                                                                         const KQErrorRef& error) {
    // Outcomes come through the delegate registration, so they reach this point only once
    // startHandlingMessages() has run.
    tellDelegate(identifier, success, error);
}

void QOBQLXMessageCenter::tellDelegate(const std::string& identifier, bool success, const KQErrorRef& error) {
    std::shared_ptr<QOBQLXMessageCenterDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // The strong copy keeps the delegate alive through the call, and calling it unlocked lets
        // it use the centre again.
        delegate = delegate_.lock();
    }
    if (delegate) delegate->messageCenterMessageWithIdentifierDidSendWithSuccessError(this, identifier, success, error);
}
