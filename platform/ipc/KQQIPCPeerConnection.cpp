#include "platform/ipc/KQQIPCPeerConnection.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/log/KQLog.h"

using kq::detail::qipcError;
using kq::detail::qipcLog;

// ---- messages and events

std::string KQQIPCDictionary::getString(const std::string& key) const {
    KQValue v = get(key);
    return v.isString() ? v.stringValue() : std::string();
}

int64_t KQQIPCDictionary::getInt64(const std::string& key) const {
    KQValue v = get(key);
    return v.isNumber() ? v.integerValue() : 0;
}

uint64_t KQQIPCDictionary::getUInt64(const std::string& key) const {
    KQValue v = get(key);
    return v.isNumber() ? v.unsignedValue() : 0;
}

bool KQQIPCDictionary::getBool(const std::string& key) const {
    KQValue v = get(key);
    return v.isNumber() && v.boolValue();
}

double KQQIPCDictionary::getDouble(const std::string& key) const {
    KQValue v = get(key);
    return v.isNumber() ? v.doubleValue() : 0;
}

KQData KQQIPCDictionary::getData(const std::string& key) const { return get(key).dataValue(); }

std::string KQQIPCPeerEvent::description() const {
    switch (type) {
        case Type::Connection: return "<connection " + (connection ? connection->description() : "") + ">";
        case Type::Message: return "<message " + message.values().description() + ">";
        case Type::Error: return "<error " + (error ? error->description() : "") + ">";
    }
    return "<event>";
}

namespace {

KQQIPCPeerEvent errorEvent(int64_t code) {
    KQQIPCPeerEvent event;
    event.type = KQQIPCPeerEvent::Type::Error;
    event.error = qipcError(code, code == KQQIPCConnectionInterrupted ? "the connection was interrupted"
                                                                      : "the connection is invalid");
    return event;
}

// Messages carry values only; an archivable object would be refused by the
// receiver, so refuse it here where the sender can hear of it.
bool holdsObject(const KQValue& value) {
    switch (value.kind()) {
        case KQValueKind::Object: return true;
        case KQValueKind::Array:
            for (const KQValue& v : value.arrayValue())
                if (holdsObject(v)) return true;
            return false;
        case KQValueKind::Set:
            for (const KQValue& v : value.setValue())
                if (holdsObject(v)) return true;
            return false;
        case KQValueKind::Dictionary:
            for (const auto& [k, v] : value.dictionaryValue())
                if (holdsObject(k) || holdsObject(v)) return true;
            return false;
        default: return false;
    }
}

}  // namespace

// ---- connection

std::shared_ptr<KQQIPCPeerConnection> KQQIPCPeerConnection::initWithServiceName(std::string serviceName) {
    return std::shared_ptr<KQQIPCPeerConnection>(new KQQIPCPeerConnection(std::move(serviceName)));
}

std::shared_ptr<KQQIPCPeerConnection> KQQIPCPeerConnection::_initWithLink(std::string serviceName,
                                                                          std::shared_ptr<kq::detail::QIPCLink> link) {
    auto connection = initWithServiceName(std::move(serviceName));
    connection->adoptServerLink(std::move(link));
    return connection;
}

void KQQIPCPeerConnection::setEventHandler(KQQIPCPeerEventHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void KQQIPCPeerConnection::setTargetQueue(KQQueueRef queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_) target_ = std::move(queue);
}

std::string KQQIPCPeerConnection::description() const {
    return "<KQQIPCPeerConnection: " + serviceName_ + " peer " + peerIdentity().description() + ">";
}

void KQQIPCPeerConnection::cancel() { end(false, true); }

void KQQIPCPeerConnection::send(const KQQIPCDictionary& message) { transmit(message, nullptr); }

void KQQIPCPeerConnection::sendWithReply(const KQQIPCDictionary& message, KQQueueRef replyQueue,
                                         KQQIPCPeerEventHandler handler) {
    auto pending = std::make_shared<PendingReply>();
    pending->queue = std::move(replyQueue);
    pending->handler = std::move(handler);
    transmit(message, std::move(pending));
}

std::optional<KQQIPCDictionary> KQQIPCPeerConnection::replyTo(const KQQIPCDictionary& message) const {
    if (!message.expectsReply()) return std::nullopt;
    KQQIPCDictionary reply;
    reply.replyTo_ = message.messageID_;
    return reply;
}

void KQQIPCPeerConnection::runPending(const std::shared_ptr<PendingReply>& pending, KQQIPCPeerEvent event) {
    if (!pending->handler) return;
    auto work = [pending, event = std::move(event)] { pending->handler(event); };
    if (pending->queue) pending->queue->async(std::move(work));
    else enqueue(std::move(work));
}

void KQQIPCPeerConnection::transmit(const KQQIPCDictionary& message, std::shared_ptr<PendingReply> pending) {
    KQErrorRef error;
    std::optional<KQData> body;
    if (holdsObject(message.values()))
        error = qipcError(KQCoderInvalidValueError, "a message holds values only, not objects");
    else
        body = KQKeyedArchiver::archivedDataWithRootObject(message.values(), &error);
    if (!body) {
        KQLogError(qipcLog(), "dropped a message to %{public}@ that cannot be encoded: %{public}@", serviceName_,
                   error ? error->localizedDescription() : std::string());
        if (pending) runPending(pending, errorEvent(KQQIPCConnectionInvalid));
        return;
    }
    std::shared_ptr<kq::detail::QIPCLink> link;
    std::optional<KQData> frame;
    bool lookupFailed = false;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) {
            refused = true;
        } else {
            uint64_t messageID = 0;
            if (pending) {
                messageID = nextMessageID_++;
                pending_[messageID] = pending;
            }
            frame = kq::detail::qipcEncodeFrame(
                {{"t", "msg"}, {"body", *body}, {"rid", messageID}, {"re", message.replyTo_}});
            if (holdOrRouteLocked(frame, link, lookupFailed)) return;
        }
    }
    if (refused) {
        if (pending) runPending(pending, errorEvent(KQQIPCConnectionInvalid));
        return;
    }
    if (lookupFailed) {
        reportMissingService();
        return;
    }
    if (link && frame) link->sendFrame(*frame);
}

void KQQIPCPeerConnection::deliverEvent(KQQIPCPeerEvent event) {
    auto self = std::static_pointer_cast<KQQIPCPeerConnection>(shared_from_this());
    enqueue([self, event = std::move(event)] {
        KQQIPCPeerEventHandler handler;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            handler = self->handler_;
        }
        if (handler) handler(event);
    });
}

void KQQIPCPeerConnection::linkReceivedFrame(const KQData& data) {
    auto frame = kq::detail::qipcDecodeFrame(data);
    if (!frame || frame->get("t").stringValue() != "msg") {
        KQCallerLogError(qipcLog(), "dropped a malformed frame on %{public}@", serviceName_);
        return;
    }
    KQErrorRef error;
    KQValue body = KQKeyedUnarchiver::unarchivedObjectOfClasses(KQValueClasses::propertyListClasses(),
                                                                frame->get("body").dataValue(), &error);
    if (!body.isDictionary()) {
        KQCallerLogError(qipcLog(), "dropped a message on %{public}@ that is not a dictionary: %{public}@", serviceName_,
                   error ? error->localizedDescription() : std::string());
        return;
    }
    KQQIPCDictionary message(body.dictionaryValue());
    message.messageID_ = frame->get("rid").unsignedValue();
    uint64_t replyTo = frame->get("re").unsignedValue();
    if (replyTo == 0) {
        KQQIPCPeerEvent event;
        event.type = KQQIPCPeerEvent::Type::Message;
        event.message = std::move(message);
        deliverEvent(std::move(event));
        return;
    }
    std::shared_ptr<PendingReply> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pending_.find(replyTo);
        if (it != pending_.end()) {
            pending = std::move(it->second);
            pending_.erase(it);
        }
    }
    if (!pending) return;  // a second reply to one message, or one after the link failed
    message.replyTo_ = replyTo;
    KQQIPCPeerEvent event;
    event.type = KQQIPCPeerEvent::Type::Message;
    event.message = std::move(message);
    runPending(pending, std::move(event));
}

void KQQIPCPeerConnection::linkClosed(bool interrupted) { end(interrupted, false); }

void KQQIPCPeerConnection::end(bool interrupted, bool closeLink) {
    std::shared_ptr<kq::detail::QIPCLink> link;
    std::vector<std::shared_ptr<PendingReply>> pending;
    bool final = !interrupted || serverSide_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return;
        link = std::move(link_);
        for (auto& [id, p] : pending_) pending.push_back(std::move(p));
        pending_.clear();
        if (final) {
            ended_ = true;
            outbox_.clear();
            releaseQueueLocked();
        }
    }
    if (closeLink && link) link->close();
    int64_t code = final ? KQQIPCConnectionInvalid : KQQIPCConnectionInterrupted;
    for (const auto& p : pending) runPending(p, errorEvent(code));
    deliverEvent(errorEvent(code));
    if (final) {
        auto self = std::static_pointer_cast<KQQIPCPeerConnection>(shared_from_this());
        enqueue([self] {
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                self->handler_ = nullptr;
            }
            kq::detail::qipcRelease(self.get());
        });
    }
}

// ---- listener

std::shared_ptr<KQQIPCPeerListener> KQQIPCPeerListener::initWithServiceName(std::string serviceName) {
    return std::shared_ptr<KQQIPCPeerListener>(new KQQIPCPeerListener(std::move(serviceName)));
}

KQQIPCPeerListener::~KQQIPCPeerListener() { kq::detail::qipcTransport().stopListening(serviceName_, this); }

void KQQIPCPeerListener::setEventHandler(KQQIPCPeerEventHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void KQQIPCPeerListener::setTargetQueue(KQQueueRef queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_) target_ = std::move(queue);
}

void KQQIPCPeerListener::deliver(KQQIPCPeerEvent event) {
    auto self = std::static_pointer_cast<KQQIPCPeerListener>(shared_from_this());
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue = queue_;
    }
    (queue ? queue : KQQueue::global())->async([self, event = std::move(event)] {
        KQQIPCPeerEventHandler handler;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            handler = self->handler_;
        }
        if (handler) handler(event);
    });
}

void KQQIPCPeerListener::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (resumed_ || cancelled_) return;
        resumed_ = true;
        KQQueueAttributes attributes;
        attributes.target = target_;
        queue_ = KQQueue::serial("com.kq.qipc.peerlistener." + serviceName_, attributes);
    }
    if (!kq::detail::qipcTransport().listen(serviceName_, kq::weakAs<kq::detail::QIPCAcceptor>(this),
                                            kq::detail::currentProcessIdentity())) {
        KQLogError(qipcLog(), "another listener already serves %{public}@", serviceName_);
        deliver(errorEvent(KQQIPCConnectionInvalid));
        return;
    }
    kq::detail::qipcRetain(shared_from_this());
}

void KQQIPCPeerListener::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
    }
    kq::detail::qipcTransport().stopListening(serviceName_, this);
    deliver(errorEvent(KQQIPCConnectionInvalid));
    kq::detail::qipcRelease(this);
}

void KQQIPCPeerListener::acceptLink(std::shared_ptr<kq::detail::QIPCLink> link) {
    KQQIPCPeerEvent event;
    event.type = KQQIPCPeerEvent::Type::Connection;
    event.connection = KQQIPCPeerConnection::_initWithLink(serviceName_, std::move(link));
    // Dropped unresumed by the handler, the connection closes its link and
    // the client hears it is invalid.
    deliver(std::move(event));
}
