/*
 * Exchanges dictionary messages with the default paired device over a device-link service. The
 * calls that send or register must come from outside the endpoint's serial queue; they hop onto
 * it, where the underscore methods encode, send and file the caller's block under the identifier
 * the service gave. Delegate callbacks arrive on that same queue, take the matching block out of
 * its map and hand it to a second serial queue. Caller code therefore runs apart from the queue
 * that guards the maps, and may call the endpoint again. Transactions count pending work and keep
 * the process alive until it has run.
 */
#include "swrelay/Common/QWZMessageEndpoint.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

namespace {

// The daemon's one handle: every part of the relay logs to "Logging".
KQ_LOG_HANDLE(endpointLog, "com.orvane.swrelay", "Logging")

std::atomic<int64_t> gTransactionCount{0};

}  // namespace

// One unit of pending work: the shared count and the platform keep-alive,
// both logged, for as long as the object lives.
class QWZMessageEndpoint::Transaction {
public:
    // The count logged is the one before this transaction: with nothing else pending, it logs 0
    // here and 0 again when it ends. `place` tells apart the transactions of one operation, such
    // as 1 for the hop onto the queue, 2 for the held block and 3 for a failed send.
    Transaction(const char* operation, int place) : operation_(operation), place_(place) {
        const int64_t before = gTransactionCount.fetch_add(1);
        KQLogDebug(endpointLog(), "TX ⬆: %ld %s %d", before, operation_, place_);
        keepAlive_ = KQOSTransaction::create(operation_);
    }
    // `fetch_sub` returns the old value, so one is taken off to get the new count. A negative
    // result means that more transactions ended than began.
    ~Transaction() {
        keepAlive_.reset();
        const int64_t after = gTransactionCount.fetch_sub(1) - 1;
        KQLogDebug(endpointLog(), "TX ⬇: %ld %s %d", after, operation_, place_);
        KQ_ASSERT(after >= 0);
    }
    // A copy would lower the count a second time for a single increment.
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    // The pointer is kept, not the text, so it has to outlive the transaction; the callers here
    // pass string literals.
    const char* operation_;
    int place_;
    std::shared_ptr<KQOSTransaction> keepAlive_;
};

namespace {

// A caller's block that holds a transaction until it has run, and runs once.
template <class... Args>
std::function<void(Args...)> holdingTransaction(std::function<void(Args...)> block, const char* operation) {
    // An empty block stays empty instead of being wrapped, because the send methods test it to
    // learn whether the caller wants an answer.
    if (!block) return {};
    // Shared, because std::function needs a copyable target and a transaction cannot be copied.
    auto tx = std::make_shared<QWZMessageEndpoint::Transaction>(operation, 2);
    KQOnceCallback<Args...> once(
        [block = std::move(block), tx](Args... args) mutable {
            // The transaction ends after the block has returned, and at that point even if the
            // wrapper itself lives on.
            block(args...);
            tx.reset();
        },
        operation);
    return [once](Args... args) { once(args...); };
}

}  // namespace

// Counts across the whole process, not per endpoint. A sent message whose completion or reply is
// still filed counts as pending.
int64_t QWZMessageEndpoint::transactionCount() { return gTransactionCount.load(); }

std::shared_ptr<QWZMessageEndpoint> QWZMessageEndpoint::sharedEndpoint() {
    return KQShared<QWZMessageEndpoint>::get([] { return init(); });
}

// Builds a separate endpoint with its own queues. It has to be owned by a shared_ptr because
// `self()` relies on shared_from_this.
std::shared_ptr<QWZMessageEndpoint> QWZMessageEndpoint::init() {
    return std::shared_ptr<QWZMessageEndpoint>(new QWZMessageEndpoint());
}

// Two queues are needed: a caller's block run on `queue_` would trip assertNotOnQueue as soon as
// it sent another message.
QWZMessageEndpoint::QWZMessageEndpoint()
    : service_(QLXService::initWithService(QWZMessageEndpointServiceName)),
      queue_(KQQueue::serial(QWZMessageEndpointQueueLabel, KQQueueAttributes::autoreleasing())),
      callbackQueue_(KQQueue::serial(QWZMessageEndpointCallbackQueueLabel, KQQueueAttributes::autoreleasing())) {}

// Passes the raw pointer, since shared_from_this no longer works once the last owner is gone.
QWZMessageEndpoint::~QWZMessageEndpoint() { service_->removeDelegate(this); }

std::shared_ptr<QWZMessageEndpoint> QWZMessageEndpoint::self() {
    return std::static_pointer_cast<QWZMessageEndpoint>(shared_from_this());
}

// setHandlerForMessagesOfTypes waits on this serial queue, so calling it from there would
// deadlock. The other entry points keep to the same rule.
void QWZMessageEndpoint::assertNotOnQueue() const { KQ_ASSERT_MSG(!queue_->isCurrent(), "called on the endpoint's queue"); }

// The transaction begins on the caller's thread, so the count has risen before this returns. The
// captured `self` keeps the endpoint alive until the work has run.
void QWZMessageEndpoint::onQueue(const char* operation, int place, std::function<void(QWZMessageEndpoint&)> work) {
    auto tx = std::make_shared<Transaction>(operation, place);
    queue_->async([self = self(), tx, work = std::move(work)]() mutable {
        work(*self);
        tx.reset();
    });
}

// Does not capture the endpoint, so a block can still run after the endpoint is gone. When called
// from work in onQueue, the new transaction begins before the outer one ends, which leaves no gap
// with a count of zero.
void QWZMessageEndpoint::onCallbackQueue(const char* operation, int place, std::function<void()> block) {
    auto tx = std::make_shared<Transaction>(operation, place);
    callbackQueue_->async([tx, block = std::move(block)]() mutable {
        block();
        tx.reset();
    });
}

// Registers with `queue_` as the delivery queue; the delegate methods assert that they run there
// and touch the maps without a lock.
void QWZMessageEndpoint::resume() {
    assertNotOnQueue();
    onQueue("resume", 1, [](QWZMessageEndpoint& self) {
        self.service_->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(self.self()), self.queue_);
    });
}

// Removes just the delegate registration. Handlers and filed completions or replies stay in their
// maps.
void QWZMessageEndpoint::suspend() {
    assertNotOnQueue();
    onQueue("suspend", 1, [](QWZMessageEndpoint& self) { self.service_->removeDelegate(&self); });
}

// ---- sending

std::optional<std::string> QWZMessageEndpoint::_sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(
    const std::optional<KQDictionary>& message, const std::string& replyingTo, bool expectsResponse,
    std::optional<double> timeout, bool isCritical, KQErrorRef* error) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Stores the error if the caller asked for one and yields the empty result, so that a failure
    // path can return in one step.
    auto fail = [&](KQErrorRef e) -> std::optional<std::string> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    if (!message) {
        KQLogError(endpointLog(), "Cannot send nil message");
        return fail(QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, nullptr, "Cannot send nil message"));
    }
    // Property lists have no null, so null entries are left out rather than failing the whole
    // message. This looks at the top level alone; a null nested deeper is left to the encoder.
    KQDictionary copy;
    for (const auto& [key, value] : *message)
        if (!value.isNull()) copy.set(key, value);

    KQErrorRef encodeError;
    auto data = KQPlist::dataFromValue(copy, KQPlistFormat::Binary, &encodeError);
    if (!data) {
        auto e = QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, encodeError, "Failed to serialize message '%@'",
                                QWZRedactedMessage(copy));
        KQLogError(endpointLog(), "Failed to serialize message '%@'", QWZRedactedMessage(copy));
        return fail(e);
    }

    KQDictionary options;
    options.set(QLXSendMessageOptionExpectsPeerResponseKey, expectsResponse);
    // An empty `replyingTo` means a new message. Otherwise the option ties this message to the
    // peer's, which is how the other side finds the waiting reply.
    if (!replyingTo.empty()) options.set(QLXSendMessageOptionPeerResponseIdentifierKey, replyingTo);
    // Tests whether a timeout was given, not its value: an explicit 0 is passed on as 0, while an
    // absent one picks the default by criticality.
    options.set(QLXSendMessageOptionTimeoutKey,
                timeout ? *timeout : (isCritical ? QWZCriticalMessageTimeout : QWZNonCriticalMessageTimeout));
    options.set(QLXSendMessageOptionEnforceRemoteTimeoutsKey, false);

    // Filled in by the send. The callers use it as the key under which a completion or reply
    // waits.
    std::string identifier;
    KQErrorRef sendError;
    const bool sent = service_->sendDataToDestinationsPriorityOptionsIdentifierError(
        *data, KQSet{KQValue(QLXDefaultPairedDevice)}, isCritical ? QLXPriorityUrgent : QLXPriorityDefault, options,
        &identifier, &sendError);
    if (!sent) {
        KQLogError(endpointLog(), "Failed to send message: %@", sendError);
        return fail(QWZCreateError(QWZErrorDomain, QWZErrorSendFailed, sendError, "Failed to send message: %@",
                                   sendError));
    }
    if (!replyingTo.empty())
        KQLogDefault(endpointLog(), "Sent message reply to: %{public}@ with identifier: %{public}@", replyingTo,
                     identifier);
    else
        KQLogDefault(endpointLog(), "Sent message: %{public}@ with identifier: %{public}@", copy.get(QWZMessageTypeKey),
                     identifier);
    return identifier;
}

// Without a timeout, the default for critical or non-critical messages applies.
void QWZMessageEndpoint::sendMessageIsCriticalCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                                         QWZMessageCompletion completion) {
    sendMessageIsCriticalUseTimeoutCompletion(message, isCritical, std::nullopt, std::move(completion));
}

void QWZMessageEndpoint::sendMessageIsCriticalUseTimeoutCompletion(const std::optional<KQDictionary>& message,
                                                                   bool isCritical, std::optional<double> timeout,
                                                                   QWZMessageCompletion completion) {
    assertNotOnQueue();
    // The completion gets its own transaction while the one for this hop is still held, so the
    // work counts as pending without a break from the call to the answer.
    onQueue("sendMessage:completion:", 1, [=, completion = std::move(completion)](QWZMessageEndpoint& self) mutable {
        self._sendMessageIsCriticalUseTimeoutCompletion(
            message, isCritical, timeout, holdingTransaction(std::move(completion), "sendMessage:completion:"));
    });
}

void QWZMessageEndpoint::_sendMessageIsCriticalUseTimeoutCompletion(const std::optional<KQDictionary>& message,
                                                                    bool isCritical, std::optional<double> timeout,
                                                                    QWZMessageCompletion completion) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQErrorRef error;
    auto identifier =
        _sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(message, {}, false, timeout, isCritical, &error);
    // Without a completion the message has still gone out; a failure then shows in the log alone.
    if (!completion) return;
    // Filing the block after the send is early enough: the result arrives on this same serial
    // queue and so cannot run before this method returns.
    if (identifier) {
        pendingMessageCompletions_[*identifier] = std::move(completion);
        return;
    }
    // A message that was not sent has no identifier and will get no delegate callback, so the
    // error is delivered from here.
    onCallbackQueue("sendMessage:completion:", 3, [completion = std::move(completion), error] { completion(error); });
}

void QWZMessageEndpoint::sendMessageIsCriticalWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                                        QWZMessageReply reply) {
    sendMessageIsCriticalUseTimeoutWithReply(message, isCritical, std::nullopt, std::move(reply));
}

void QWZMessageEndpoint::sendMessageIsCriticalUseTimeoutWithReply(const std::optional<KQDictionary>& message,
                                                                  bool isCritical, std::optional<double> timeout,
                                                                  QWZMessageReply reply) {
    assertNotOnQueue();
    onQueue("sendMessage:withReply:", 1, [=, reply = std::move(reply)](QWZMessageEndpoint& self) mutable {
        self._sendMessageIsCriticalUseTimeoutWithReply(message, isCritical, timeout,
                                                       holdingTransaction(std::move(reply), "sendMessage:withReply:"));
    });
}

void QWZMessageEndpoint::_sendMessageIsCriticalUseTimeoutWithReply(const std::optional<KQDictionary>& message,
                                                                   bool isCritical, std::optional<double> timeout,
                                                                   QWZMessageReply reply) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQErrorRef error;
    // A response is requested from the peer only when there is a block to receive it.
    auto identifier = _sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(
        message, {}, static_cast<bool>(reply), timeout, isCritical, &error);
    if (!reply) return;
    if (identifier) {
        // A successful send leaves the reply here. It comes out when the peer's response arrives
        // or when the service reports that sending failed.
        pendingMessageReplies_[*identifier] = std::move(reply);
        return;
    }
    onCallbackQueue("sendMessage:withReply:", 3, [reply = std::move(reply), error] { reply(std::nullopt, error); });
}

// There is no completion, so the caller is not told of a failed reply; it is logged. `identifier`
// is the one the message handler received.
void QWZMessageEndpoint::sendReplyToMessageIsCritical(const KQDictionary& reply, const std::string& identifier,
                                                      bool isCritical) {
    assertNotOnQueue();
    onQueue("sendReply:", 1, [=](QWZMessageEndpoint& self) { self._sendReplyToMessageIsCritical(reply, identifier, isCritical); });
}

void QWZMessageEndpoint::_sendReplyToMessageIsCritical(const KQDictionary& reply, const std::string& identifier,
                                                       bool isCritical) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQErrorRef error;
    if (!_sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(reply, identifier, false, std::nullopt,
                                                                          isCritical, &error))
        KQLogError(endpointLog(), "Failed to send reply to message identifier '%{public}@': %@", identifier, error);
}

void QWZMessageEndpoint::sendErrorReplyToMessageIsCritical(const KQErrorRef& error, const std::string& identifier,
                                                           bool isCritical) {
    assertNotOnQueue();
    onQueue("sendErrorReply:", 1,
            [=](QWZMessageEndpoint& self) { self._sendErrorReplyToMessageIsCritical(error, identifier, isCritical); });
}

void QWZMessageEndpoint::_sendErrorReplyToMessageIsCritical(const KQErrorRef& error, const std::string& identifier,
                                                            bool isCritical) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Without an identifier the peer could not match the error to a message, so nothing is sent.
    // The incoming-data path relies on this when a message came without a context.
    if (identifier.empty()) return;
    // A null error is archived as a null value, so the reply still has an entry under QWZErrorKey
    // and the receiver treats it as a failure.
    KQErrorRef archiveError;
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(
        error ? KQValue(error) : KQValue(), true, &archiveError);
    if (!data) {
        KQLogError(endpointLog(), "Failed to archive error '%@'", error);
        return;
    }
    KQErrorRef sendError;
    if (!_sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(KQDictionary{{QWZErrorKey, *data}}, identifier,
                                                                          false, std::nullopt, isCritical, &sendError))
        KQLogError(endpointLog(), "Failed to send error reply: %@", sendError);
}

// ---- handlers and connection state

void QWZMessageEndpoint::setHandlerForMessagesOfType(QWZMessageHandler handler, const std::string& type) {
    setHandlerForMessagesOfTypes(std::move(handler), {type});
}

// Waits for the queue, so the handlers are in place on return, and the captures by reference stay
// valid for that reason. A later handler for the same type replaces the earlier one, but a message
// already handed to the callback queue keeps the old one.
void QWZMessageEndpoint::setHandlerForMessagesOfTypes(QWZMessageHandler handler, const std::vector<std::string>& types) {
    assertNotOnQueue();
    queue_->sync([&] {
        for (const auto& type : types) messageHandlers_[type] = handler;
    });
}

void QWZMessageEndpoint::executeBlockWhenDisconnected(QWZDisconnectionBlock block) {
    assertNotOnQueue();
    if (!block) return;
    // The block is filed first and the connection checked afterwards, so it runs soon if the
    // device is already disconnected and otherwise waits for a change in connectivity.
    onQueue("executeBlockWhenDisconnected:", 1, [block = std::move(block)](QWZMessageEndpoint& self) mutable {
        if (!self.queuedDisconnectionBlock_) self.queuedDisconnectionBlock_.emplace();
        self.queuedDisconnectionBlock_->push_back(std::move(block));
        self._checkConnectivityForQueuedDisconnectedBlocks();
    });
}

// The first device marked as the default paired one decides. With no such device the answer is
// false, so disconnection blocks run then too.
bool QWZMessageEndpoint::isConnected() const {
    for (const auto& device : service_->devices())
        if (device->isDefaultPairedDevice()) return device->isConnected();
    return false;
}

void QWZMessageEndpoint::_checkConnectivityForQueuedDisconnectedBlocks() {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!queuedDisconnectionBlock_ || isConnected()) return;
    // Takes the whole list out before the hop, so another connectivity change cannot run the same
    // blocks twice.
    auto blocks = std::move(*queuedDisconnectionBlock_);
    queuedDisconnectionBlock_.reset();
    // The blocks share one transaction and run in the order in which they were queued.
    onCallbackQueue("executeBlockWhenDisconnected:", 2, [blocks = std::move(blocks)] {
        for (const auto& block : blocks) block();
    });
}

// ---- device-link delegate

void QWZMessageEndpoint::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>&) {
    // Ignores the device list it is handed; the check asks the service for its current devices.
    _checkConnectivityForQueuedDisconnectedBlocks();
}

void QWZMessageEndpoint::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                         const std::string& identifier, bool success,
                                                                         const KQErrorRef& error) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // A failure the service reports without an error object is still a failure.
    KQErrorRef failure;
    // An error counts as a failure even when `success` is true. The original error, if there is
    // one, is wrapped in the new one.
    if (!success || error)
        failure = QWZCreateError(QWZErrorDomain, QWZErrorSendFailed, error, "failed to send message");

    QWZMessageCompletion completion;
    // Taken out of the map before it is called, so a second report for the same identifier finds
    // nothing.
    if (auto it = pendingMessageCompletions_.find(identifier); it != pendingMessageCompletions_.end()) {
        completion = std::move(it->second);
        pendingMessageCompletions_.erase(it);
    }
    QWZMessageReply reply;
    // A successful send says nothing about the answer, so the reply stays filed until the peer
    // responds. A failed send means no response will come, so it is ended here.
    if (failure) {
        if (auto it = pendingMessageReplies_.find(identifier); it != pendingMessageReplies_.end()) {
            reply = std::move(it->second);
            pendingMessageReplies_.erase(it);
        }
    }
    // This is the usual end for messages sent without a block, such as replies, which file
    // nothing.
    if (!completion && !reply) return;
    // A null `failure` tells the completion that the send succeeded.
    onCallbackQueue("didSendWithSuccess", 1, [completion = std::move(completion), reply = std::move(reply), failure] {
        if (completion) completion(failure);
        if (reply) reply(std::nullopt, failure);
    });
}

void QWZMessageEndpoint::serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                                 const KQData& data, const std::string&,
                                                                 const QLXMessageContextRef& context) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // A non-empty `replyID` marks the data as the answer to a message sent from here. `ownID` is
    // what an answer to this message must quote. Without a context both are empty, so the data
    // counts as a new message that cannot be answered.
    const std::string replyID = context ? context->incomingResponseIdentifier() : std::string();
    const std::string ownID = context ? context->outgoingResponseIdentifier() : std::string();

    KQErrorRef decodeError;
    KQValue decoded = KQPlist::valueFromData(data, &decodeError);
    std::optional<KQDictionary> message;
    if (decoded.isDictionary()) {
        message = decoded.dictionaryValue();
    } else {
        // Data can decode properly and still be something else, such as an array. There is no
        // decode error then, so one is made for the paths below to pass on.
        if (!decodeError)
            decodeError = KQError::make(KQBaseErrorDomain, KQPropertyListReadCorruptError,
                                        {{KQLocalizedDescriptionKey, "The message is not a dictionary"}});
        KQLogError(endpointLog(), "Failed to parse QLX message %{public}@: %@", ownID, decodeError);
    }

    // Responses are handled before the check for an unreadable message, so that a garbled one
    // still fails the waiting request instead of leaving it pending.
    if (!replyID.empty()) {
        auto it = pendingMessageReplies_.find(replyID);
        // The reply may already have been ended by a failed send, or never have been asked for.
        // The data is logged and dropped, and no error goes back to the peer.
        if (it == pendingMessageReplies_.end()) {
            KQLogError(endpointLog(), "No reply handler set for message identifier %{public}@", replyID);
            return;
        }
        QWZMessageReply reply = std::move(it->second);
        pendingMessageReplies_.erase(it);
        onCallbackQueue("incomingData", 1, [reply = std::move(reply), message, decodeError, replyID] {
            // The reply gets either a message or an error: decoding failed, the peer sent an error
            // entry, or the message is a normal answer.
            if (!message) {
                reply(std::nullopt, decodeError);
            } else if (message->contains(QWZErrorKey)) {
                KQErrorRef error = QWZUnarchivedObjectForKey<KQError>(*message, QWZErrorKey);
                // An error entry that does not decode still fails the request.
                if (!error)
                    error = QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, nullptr, "Unparseable QLX message");
                reply(std::nullopt, error);
            } else {
                KQLogDefault(endpointLog(), "Received message reply (%@) to message with identifier: %{public}@",
                             QWZRedactedMessage(*message), replyID);
                reply(message, nullptr);
            }
        });
        return;
    }

    if (!message) {
        _sendErrorReplyToMessageIsCritical(
            QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, decodeError, "Unparseable QLX message"), ownID, true);
        return;
    }
    const KQValue type = message->get(QWZMessageTypeKey);
    // Covers a missing key as well as a type that is not a string; the sender gets the same error
    // for both.
    if (!type.isString()) {
        KQLogError(endpointLog(), "Got message %{public}@ without %s key", ownID, QWZMessageTypeKey);
        _sendErrorReplyToMessageIsCritical(QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, nullptr,
                                                          "Dropping message without '%s' key", QWZMessageTypeKey),
                                           ownID, true);
        return;
    }
    auto handler = messageHandlers_.find(type.stringValue());
    if (handler == messageHandlers_.end()) {
        KQLogError(endpointLog(), "No handler for message %{public}@ of type %{public}@", ownID, type);
        _sendErrorReplyToMessageIsCritical(QWZCreateError(QWZErrorDomain, QWZErrorMalformedMessage, nullptr,
                                                          "No handler for message type '%@'", type),
                                           ownID, true);
        return;
    }
    // Copies the handler out of the map, so replacing it meanwhile does not affect this message.
    // The handler gets `ownID` so that it can pass it to the reply methods.
    onCallbackQueue("incomingData", 2, [handler = handler->second, message = *message, type, ownID] {
        KQLogDefault(endpointLog(), "Received message: %{public}@; identifier: %{public}@", type, ownID);
        handler(message, ownID);
    });
}
