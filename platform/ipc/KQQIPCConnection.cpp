/*
 * Turns calls on a remote object into dictionary frames on a link, and turns incoming frames back
 * into invocations, replies or errors. A proxy's send hands a pending reply to _sendCall, which
 * files it under a reply ID; linkReceivedFrame takes it out by that ID, while invalidate and
 * linkClosed fail whatever is still filed. On the serving side a listener wraps an accepted link
 * in a connection, whose queue runs handleCall, and a one-shot sink carries the answer back.
 * Outcomes run on the connection's queue, or on the blocked thread for a synchronous proxy. The
 * connection's mutex guards the shared state and is released before handlers, delegates or
 * outcomes run.
 */
#include "platform/ipc/KQQIPCConnection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <utility>

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQQIPCReadingLink.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"

// ---- shared helpers

namespace kq::detail {

std::optional<KQData> qipcEncodeFrame(const KQDictionary& frame) {
    return KQPlist::dataFromValue(frame, KQPlistFormat::Binary);
}

namespace {
// One-slot hand-over from qipcCheckFrame to qipcDecodeFrame, so that a frame checked on arrival is
// not parsed a second time. bytes serves as an identity to compare by address; it is not
// dereferenced.
struct CheckedFrame {
    const KQData* bytes = nullptr;
    std::optional<KQDictionary> frame;
};
// Per thread, so the slot needs no lock. A decode on another thread than the check finds its own
// slot without a match and parses the bytes again.
thread_local CheckedFrame tlsChecked;

std::optional<KQDictionary> decodeFrameBytes(const KQData& data) {
    KQValue value = decodePlist(data, nullptr, nullptr, true);
    // The type string "t" is the one field required here. A dictionary with just "rid" is
    // rejected, while one with an unknown "t" passes and is dropped later by linkReceivedFrame.
    if (!value.isDictionary() || !value.dictionaryValue().get("t").isString()) return std::nullopt;
    return value.dictionaryValue();
}
}  // namespace

std::optional<KQDictionary> qipcDecodeFrame(const KQData& data) {
    // The match is used up: the pointer is cleared and the frame moved out, so decoding the same
    // object twice parses it the second time.
    if (tlsChecked.bytes == &data) {
        tlsChecked.bytes = nullptr;
        return std::exchange(tlsChecked.frame, std::nullopt);
    }
    return decodeFrameBytes(data);
}

bool qipcCheckFrame(const KQData& data) {
    tlsChecked.frame = decodeFrameBytes(data);
    // A failed check leaves the slot without a match, and a successful one replaces whatever an
    // earlier check had left there.
    tlsChecked.bytes = tlsChecked.frame ? &data : nullptr;
    return tlsChecked.bytes != nullptr;
}

// For a checked frame that will not be decoded after all. The slot matches by address, so a later
// KQData placed at the same address would otherwise be given the old frame.
void qipcForgetCheckedFrame() {
    tlsChecked.bytes = nullptr;
    tlsChecked.frame.reset();
}

KQErrorRef qipcError(int64_t code, const std::string& reason) {
    return KQError::make(KQBaseErrorDomain, code, {{KQLocalizedDescriptionKey, reason}});
}

const KQLogHandle& qipcLog() {
    static const KQLogHandle handle = KQLogCreate("com.kq.platform", "qipc");
    return handle;
}

std::string qipcArgumentKey(size_t index) { return std::to_string(index); }

std::shared_ptr<KQKeyedUnarchiver> qipcArgumentReader(const KQData& data) {
    auto reader = KQKeyedUnarchiver::initForReadingFromData(data);
    // linkReceivedFrame looks for this exception name: when it escapes from a reply's deliver
    // function, the caller's error handler gets KQCoderReadCorruptError instead of the reply.
    if (!reader) throw KQException(KQInvalidUnarchiveOperationException, "the arguments are not an archive");
    return reader;
}

void qipcLogRejectedCall(const std::string& selector, const std::string& reason) {
    KQCallerLogError(qipcLog(), "rejected a call of %{public}@: %{public}@", selector, reason);
}

// The server end of one call's reply block. A block released without being
// called still answers, so the client never waits for nothing.
class QIPCServerReplySink : public QIPCReplySink {
public:
    QIPCServerReplySink(std::weak_ptr<KQQIPCConnection> connection, uint64_t replyID, std::string selector)
        : connection_(std::move(connection)), replyID_(replyID), selector_(std::move(selector)) {}

    ~QIPCServerReplySink() override {
        // Reply ID 0 marks a call that expects no answer, so nothing is owed for it. Otherwise
        // done_ tells whether an answer has already been given.
        if (done_ || replyID_ == 0) return;
        KQCallerLogError(qipcLog(), "the reply block of %{public}@ was released without being called", selector_);
        if (auto c = connection_.lock())
            c->_sendFailure(replyID_, KQQIPCConnectionReplyInvalid, "the reply block of " + selector_ + " was released");
    }

    void sendReply(std::optional<KQData> arguments, KQErrorRef encodeError) override {
        // The exchange lets the first answer win, even when two threads call the reply block at
        // once. It also tells the destructor that no failure is due any more.
        if (done_.exchange(true) || replyID_ == 0) return;
        auto c = connection_.lock();
        if (!c) return;
        // A reply that could not be encoded still produces an answer, a failure frame in its
        // place. Returning silently here would leave the client waiting, since done_ is already
        // set and the destructor would stay quiet.
        if (!arguments) {
            std::string reason = encodeError ? encodeError->localizedDescription() : "cannot be archived";
            KQLogError(qipcLog(), "the reply of %{public}@ cannot be sent: %{public}@", selector_, reason);
            c->_sendFailure(replyID_, KQCoderInvalidValueError, reason);
            return;
        }
        c->_sendReply(replyID_, *arguments);
    }

    void sendFailure(int64_t code, const std::string& reason) override {
        if (done_.exchange(true) || replyID_ == 0) return;
        if (auto c = connection_.lock()) c->_sendFailure(replyID_, code, reason);
    }

private:
    // Weak, so a reply block that is kept for long does not keep its connection alive. Once the
    // connection is gone, answers are dropped.
    std::weak_ptr<KQQIPCConnection> connection_;
    uint64_t replyID_;
    std::string selector_;
    std::atomic<bool> done_{false};
};

namespace {

// Hands a finished call to whoever waits for it: the waiting thread of a
// synchronous proxy, else the connection's queue.
void completeSynchronously(const std::shared_ptr<QIPCPendingReply>& pending, std::function<void()> outcome) {
    {
        std::lock_guard<std::mutex> lock(pending->mutex);
        // Checked under the mutex that send holds when it gives up. Either the outcome is stored
        // before that decision and still counts, or the wait has been abandoned and the outcome is
        // dropped.
        if (pending->abandoned) return;
        pending->outcome = std::move(outcome);
    }
    // Signalled after the outcome is stored, because the woken thread picks it up at once. The
    // mutex is free by then, so that thread does not block on it.
    pending->semaphore->signal();
}

}  // namespace
}  // namespace kq::detail

using kq::detail::qipcError;
using kq::detail::qipcLog;

// ---- interface

KQQIPCOperation& KQQIPCOperation::argumentClasses(size_t index, KQClassSet classes) {
    if (index >= argumentClasses_.size()) KQFatal("argument index out of range for " + selector_);
    argumentClasses_[index] = std::move(classes);
    return *this;
}

KQQIPCOperation& KQQIPCOperation::replyClasses(size_t index, KQClassSet classes) {
    if (index >= replyClasses_.size()) KQFatal("reply argument index out of range for " + selector_);
    replyClasses_[index] = std::move(classes);
    return *this;
}

std::shared_ptr<KQQIPCInterface> KQQIPCInterface::interfaceByJoining(
    std::string name, const std::vector<std::shared_ptr<KQQIPCInterface>>& parts) {
    // The joined interface takes the protocol type of its first non-null part, and that is the
    // type a proxy request is compared with. With no usable part it stays void.
    const std::type_info* type = &typeid(void);
    for (const auto& part : parts) {
        if (part) {
            type = &part->protocolType();
            break;
        }
    }
    auto iface = std::shared_ptr<KQQIPCInterface>(new KQQIPCInterface(std::move(name), *type));
    // Set before the operations are added: without it, add would stop on the first operation whose
    // protocol differs from that of the first part.
    iface->joined_ = true;
    for (const auto& part : parts) {
        if (!part) continue;
        for (const auto& op : part->operations_) iface->add(op);
    }
    return iface;
}

void KQQIPCInterface::add(KQQIPCOperation op) {
    if (!joined_ && op.protocol() != *protocolType_) KQFatal("operation " + op.selector() + " is not of protocol " + protocolName_);
    // Lookups return the first match, so a second operation with the same selector could not be
    // reached. This also applies across joined parts: two parts sharing a selector cannot be
    // joined.
    if (find(op.selector())) KQFatal("operation " + op.selector() + " is listed twice in " + protocolName_);
    operations_.push_back(std::move(op));
}

KQQIPCOperation* KQQIPCInterface::find(std::string_view selector) {
    for (auto& op : operations_)
        if (op.selector() == selector) return &op;
    return nullptr;
}

const KQQIPCOperation* KQQIPCInterface::operation(std::string_view selector) const {
    // The cast lets both lookups share one search. find changes nothing, and the result is handed
    // out as const again.
    return const_cast<KQQIPCInterface*>(this)->find(selector);
}

std::vector<std::string> KQQIPCInterface::selectors() const {
    std::vector<std::string> out;
    for (const auto& op : operations_) out.push_back(op.selector());
    return out;
}

void KQQIPCInterface::setClassesForSelector(KQClassSet classes, std::string_view selector, size_t argumentIndex,
                                            bool ofReply) {
    // Configuring an unknown selector is fatal, while classesForSelector answers the same question
    // with an empty set.
    KQQIPCOperation* op = find(selector);
    if (!op) KQFatal("no operation " + std::string(selector) + " in " + protocolName_);
    if (ofReply) op->replyClasses(argumentIndex, std::move(classes));
    else op->argumentClasses(argumentIndex, std::move(classes));
}

KQClassSet KQQIPCInterface::classesForSelector(std::string_view selector, size_t argumentIndex, bool ofReply) const {
    const KQQIPCOperation* op = operation(selector);
    if (!op) return {};
    const auto& sets = ofReply ? op->replyClassSets() : op->argumentClassSets();
    return argumentIndex < sets.size() ? sets[argumentIndex] : KQClassSet{};
}

std::string KQQIPCInterface::description() const { return "<KQQIPCInterface: " + protocolName_ + ">"; }

// ---- client proxy base

KQQIPCProxyBase::~KQQIPCProxyBase() = default;

void KQQIPCProxyBase::_bind(std::shared_ptr<KQQIPCConnection> connection, std::function<void(KQErrorRef)> errorHandler,
                            bool synchronous, double timeout) {
    // A strong reference: a proxy keeps its connection object alive for as long as it exists
    // itself.
    connection_ = std::move(connection);
    errorHandler_ = std::move(errorHandler);
    synchronous_ = synchronous;
    timeout_ = timeout;
}

std::vector<KQClassSet> KQQIPCProxyBase::replyClassesFor(std::string_view selector) const {
    // Looked up in the interface set at the time of the call, not the one the proxy was made from.
    // Without an interface or a matching operation, the list is empty.
    auto iface = connection_ ? connection_->remoteObjectInterface() : nullptr;
    const KQQIPCOperation* op = iface ? iface->operation(selector) : nullptr;
    return op ? op->replyClassSets() : std::vector<KQClassSet>{};
}

std::shared_ptr<kq::detail::QIPCPendingReply> KQQIPCProxyBase::makePending(
    std::function<void(const KQData&)> deliver) const {
    auto pending = std::make_shared<kq::detail::QIPCPendingReply>();
    pending->deliver = std::move(deliver);
    pending->errorHandler = errorHandler_;
    pending->synchronous = synchronous_;
    // Starts at 0, so the caller blocks until completeSynchronously signals. An asynchronous call
    // has no semaphore, and its outcome must go through the queue instead.
    if (synchronous_) pending->semaphore = KQSemaphore::create(0);
    return pending;
}

void KQQIPCProxyBase::send(std::string_view selector, std::optional<KQData> arguments, KQErrorRef encodeError,
                           std::shared_ptr<kq::detail::QIPCPendingReply> pending) {
    if (!connection_) return;
    auto iface = connection_->remoteObjectInterface();
    if (!iface || !iface->operation(selector))
        KQLogFault(qipcLog(), "%{public}@ is not an operation of the remote interface", std::string(selector));
    // Set before the call is registered, because from then on a reply on another thread may read
    // the selector for its log lines.
    if (pending) pending->selector = std::string(selector);
    const bool synchronous = pending && pending->synchronous;
    // On a socket link the waiting thread reads its reply itself when nobody else
    // reads the link; the semaphore below then has the signal already. Not under
    // the deterministic scheduler: a thread blocked in the socket would hold the baton.
    auto start = std::chrono::steady_clock::now();
    // Null means that this thread should not read the link itself. The casts below then fail, and
    // the call simply waits on its semaphore.
    auto readingLink = [&] {
        return synchronous && !kq::detail::isDeterministicScheduler() ? connection_->_link() : nullptr;
    };
    auto sendCall = [&] {
        // Moves the arguments out, so this lambda may run once per send. The two branches below
        // keep to that.
        connection_->_sendCall(selector, std::move(arguments), std::move(encodeError), pending);
        // The clock restarts once the call is out, so time spent connecting or taking the reading
        // turn does not use up the reply timeout.
        start = std::chrono::steady_clock::now();
    };
    auto replied = [&] {
        std::lock_guard<std::mutex> lock(pending->mutex);
        // A stored outcome is the sign of completion. That is why failures of synchronous calls
        // store a function even when there is no error handler for it to call.
        return bool(pending->outcome);
    };
    // A timeout of 0 means no bound, here as in the semaphore wait further down.
    const double readFor = timeout_ > 0 ? timeout_ : std::numeric_limits<double>::infinity();
    // With the link there already, the turn is taken before the call goes out.
    const auto before = readingLink();
    bool sameLink = false;
    if (auto* reading = dynamic_cast<kq::detail::QIPCReadingLink*>(before.get())) {
        // The reply comes on the link the call went out on: read that one.
        reading->sendThenReadUntil(
            [&] {
                sendCall();
                return sameLink = connection_->_link() == before;
            },
            replied, readFor);
    } else {
        sendCall();
    }
    // Reached with sameLink false when there was no reading link before the call, as on a first
    // call that opens one, or when sending moved the connection to another link. The link in place
    // now is then the one to read.
    if (!sameLink) {
        const auto link = readingLink();
        if (auto* late = dynamic_cast<kq::detail::QIPCReadingLink*>(link.get())) late->readUntil(replied, readFor);
    }
    if (synchronous) {
        // Reading the link already used part of the time. With a timeout of 2 s and 0.5 s spent,
        // 1.5 s remain; after 2.3 s the value is -0.3, which the max below turns into 0.
        const double left =
            timeout_ - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The comma expression makes an unbounded wait count as obtained, so the timeout branch
        // below cannot be taken for it.
        const bool obtained = timeout_ > 0 ? pending->semaphore->wait(std::max(0.0, left)) : (pending->semaphore->wait(), true);
        std::function<void()> outcome;
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            outcome = std::move(pending->outcome);
            // An outcome that landed just as the wait ended still counts.
            if (!obtained && !outcome) {
                // Set in the same locked section that found no outcome, so a reply arriving from
                // now on is dropped and the caller does not hear both a timeout and a result.
                pending->abandoned = true;
                auto handler = pending->errorHandler;
                KQErrorRef error = qipcError(KQQIPCConnectionReplyTimedOut,
                                             "no reply to " + std::string(selector) + " in time");
                outcome = [handler, error] {
                    if (handler) handler(error);
                };
            }
        }
        // Runs on the calling thread after the mutex is released, so a slow handler does not hold
        // up a thread that is completing this call late.
        if (outcome) outcome();
    }
}

// ---- connection

std::shared_ptr<KQQIPCConnection> KQQIPCConnection::initWithServiceName(std::string serviceName) {
    return std::shared_ptr<KQQIPCConnection>(new KQQIPCConnection(std::move(serviceName)));
}

std::shared_ptr<KQQIPCConnection> KQQIPCConnection::_initWithLink(std::string serviceName,
                                                                  std::shared_ptr<kq::detail::QIPCLink> link) {
    auto connection = initWithServiceName(std::move(serviceName));
    connection->adoptServerLink(std::move(link));
    return connection;
}

void KQQIPCConnection::setExportedInterface(std::shared_ptr<KQQIPCInterface> interface) {
    std::lock_guard<std::mutex> lock(mutex_);
    exportedInterface_ = std::move(interface);
}

std::shared_ptr<KQQIPCInterface> KQQIPCConnection::exportedInterface() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exportedInterface_;
}

void KQQIPCConnection::setExported(kq::detail::QIPCExported exported) {
    std::lock_guard<std::mutex> lock(mutex_);
    exported_ = std::move(exported);
}

std::shared_ptr<KQObject> KQQIPCConnection::exportedObject() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exported_.object;
}

void KQQIPCConnection::setRemoteObjectInterface(std::shared_ptr<KQQIPCInterface> interface) {
    std::lock_guard<std::mutex> lock(mutex_);
    remoteInterface_ = std::move(interface);
}

std::shared_ptr<KQQIPCInterface> KQQIPCConnection::remoteObjectInterface() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteInterface_;
}

void KQQIPCConnection::setInterruptionHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    interruptionHandler_ = std::move(handler);
}

std::function<void()> KQQIPCConnection::interruptionHandler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can run the handler without holding the mutex. The mutex is
    // not recursive, and a handler that used the connection would otherwise deadlock.
    return interruptionHandler_;
}

void KQQIPCConnection::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    invalidationHandler_ = std::move(handler);
}

std::function<void()> KQQIPCConnection::invalidationHandler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return invalidationHandler_;
}

void KQQIPCConnection::setTargetQueue(KQQueueRef queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_) {
        KQLogError(qipcLog(), "the target queue of a resumed connection to %{public}@ cannot change", serviceName_);
        return;
    }
    target_ = std::move(queue);
}

KQQueueRef KQQIPCConnection::queue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_;
}

bool KQQIPCConnection::isInvalidated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // True from the moment the connection is marked as ended, which can be before the invalidation
    // handler has run.
    return ended_;
}

std::string KQQIPCConnection::description() const {
    return "<KQQIPCConnection: " + serviceName_ + " peer " + peerIdentity().description() + ">";
}

void KQQIPCConnection::invalidate() {
    std::shared_ptr<kq::detail::QIPCLink> link;
    std::vector<std::shared_ptr<kq::detail::QIPCPendingReply>> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first end wins, whether it comes from here or from linkClosed. Later calls return
        // without failing replies or queueing the handler again.
        if (ended_) return;
        ended_ = true;
        link = std::move(link_);
        // The pending replies are moved out under the lock, so an answer arriving at the same time
        // finds no entry and cannot complete a call that is also being failed here.
        for (auto& [id, p] : pending_) pending.push_back(std::move(p));
        pending_.clear();
        outbox_.clear();
    }
    // Closed without the lock, since linkClosed takes the same mutex.
    if (link) link->close();
    // Goes before finishInvalidation so that error handlers of asynchronous calls are queued ahead
    // of the invalidation handler.
    failPending(std::move(pending), KQQIPCConnectionInvalid);
    finishInvalidation();
}

void KQQIPCConnection::finishInvalidation() {
    // The queued block holds this reference, so the object outlives the qipcRelease call at the
    // block's end even if that drops the last other reference.
    auto self = std::static_pointer_cast<KQQIPCConnection>(shared_from_this());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection that was never resumed still tells its owner.
        releaseQueueLocked();
    }
    enqueue([self] {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            if (self->invalidationDelivered_) return;
            self->invalidationDelivered_ = true;
            // The handlers and the exported object are let go here, which breaks reference cycles
            // such as a handler that captures its own connection. The handler is moved to a local
            // so it can run after the lock is released.
            handler = std::move(self->invalidationHandler_);
            self->invalidationHandler_ = nullptr;
            self->interruptionHandler_ = nullptr;
            self->exported_ = {};
        }
        if (handler) handler();
        kq::detail::qipcRelease(self.get());
    });
}

void KQQIPCConnection::runCompletionBlock(std::function<void()> block) { enqueue(std::move(block)); }

void KQQIPCConnection::failPending(std::vector<std::shared_ptr<kq::detail::QIPCPendingReply>> pending, int64_t code) {
    for (auto& p : pending) {
        std::string reason = code == KQQIPCConnectionInterrupted ? "the connection was interrupted"
                                                                 : "the connection is invalid";
        KQErrorRef error = qipcError(code, reason);
        auto handler = p->errorHandler;
        std::function<void()> outcome = [handler, error] {
            if (handler) handler(error);
        };
        // A synchronous caller must be woken even if it has no handler, or it would wait on. An
        // asynchronous call without a handler has nothing to run, so nothing is queued.
        if (p->synchronous) kq::detail::completeSynchronously(p, std::move(outcome));
        else if (handler) enqueue(std::move(outcome));
    }
}

void KQQIPCConnection::_sendCall(std::string_view selector, std::optional<KQData> arguments, KQErrorRef encodeError,
                                 std::shared_ptr<kq::detail::QIPCPendingReply> pending) {
    // Fails this one call along the same two paths as failPending, for the cases where no frame
    // leaves the process.
    auto failOne = [&](KQErrorRef error) {
        if (!pending) return;
        auto handler = pending->errorHandler;
        std::function<void()> outcome = [handler, error] {
            if (handler) handler(error);
        };
        if (pending->synchronous) kq::detail::completeSynchronously(pending, std::move(outcome));
        else if (handler) enqueue(std::move(outcome));
    };
    // The failure is local: no reply ID is used and the peer hears nothing of the call.
    if (!arguments) {
        std::string reason = encodeError ? encodeError->localizedDescription() : "the arguments cannot be archived";
        KQLogError(qipcLog(), "cannot send %{public}@: %{public}@", std::string(selector), reason);
        failOne(encodeError ? encodeError : qipcError(KQCoderInvalidValueError, reason));
        return;
    }
    std::shared_ptr<kq::detail::QIPCLink> link;
    std::optional<KQData> frame;
    bool lookupFailed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ended_) {
            // 0 tells the peer that no reply is expected, and real IDs start at 1. Two calls with
            // replies and one without in between carry 1, 0 and 2.
            uint64_t replyID = 0;
            if (pending) {
                replyID = nextReplyID_++;
                // Filed under the lock before the frame goes out, because the reply can arrive on
                // another thread before sendFrame returns.
                pending_[replyID] = pending;
            }
            frame = kq::detail::qipcEncodeFrame(
                {{"t", "call"}, {"sel", std::string(selector)}, {"rid", replyID}, {"args", *arguments}});
            if (holdOrRouteLocked(frame, link, lookupFailed)) return;
        }
    }
    // An ended connection skips the block above and leaves frame empty. The pending reply was not
    // filed then, so no later cleanup would reach it and it is failed here.
    if (!frame) {
        failOne(qipcError(KQQIPCConnectionInvalid, "the connection is invalid"));
        return;
    }
    if (lookupFailed) {
        reportMissingService();  // fails `pending` with the rest
        return;
    }
    if (link) link->sendFrame(*frame);
}

void KQQIPCConnection::_sendReply(uint64_t replyID, const KQData& arguments) {
    auto frame = kq::detail::qipcEncodeFrame({{"t", "reply"}, {"rid", replyID}, {"args", arguments}});
    // An answer that finds no link is dropped without a log line.
    auto link = _link();
    if (link && frame) link->sendFrame(*frame);
}

void KQQIPCConnection::_sendFailure(uint64_t replyID, int64_t code, const std::string& reason) {
    // The code and the reason travel as plain values; the receiving linkReceivedFrame builds an
    // error of the base domain from them again.
    auto frame = kq::detail::qipcEncodeFrame({{"t", "fail"}, {"rid", replyID}, {"code", code}, {"reason", reason}});
    auto link = _link();
    if (link && frame) link->sendFrame(*frame);
}

void KQQIPCConnection::linkReceivedFrame(const KQData& data) {
    auto frame = kq::detail::qipcDecodeFrame(data);
    if (!frame) {
        KQCallerLogError(qipcLog(), "dropped a malformed frame on %{public}@", serviceName_);
        return;
    }
    std::string type = frame->get("t").stringValue();
    auto self = std::static_pointer_cast<KQQIPCConnection>(shared_from_this());
    if (type == "call") {
        // Decided here, before anything is queued, so a refused call takes no place on the queue.
        if (!admitCall(*frame)) return;
        enqueue([self, call = *frame] {
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                // The call stops counting as waiting when its block starts, before it is handled.
                // With a limit of 2, one call may be running while two more wait.
                --self->waitingCalls_;
            }
            self->handleCall(call);
        });
        return;
    }
    if (type != "reply" && type != "fail") {
        KQCallerLogError(qipcLog(), "dropped a frame of unknown type on %{public}@", serviceName_);
        return;
    }
    uint64_t replyID = frame->get("rid").unsignedValue();
    std::shared_ptr<kq::detail::QIPCPendingReply> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Finding and erasing under one lock gives the entry a single taker: this answer,
        // linkClosed or invalidate. A second frame with the same ID finds nothing and is ignored.
        auto it = pending_.find(replyID);
        if (it != pending_.end()) {
            pending = std::move(it->second);
            pending_.erase(it);
        }
    }
    if (!pending) return;  // its connection failed first, and the caller heard of that
    std::function<void()> outcome;
    if (type == "reply") {
        // Delivery happens inside the outcome, so it runs on the waiting thread or the
        // connection's queue and not on the thread that read the link.
        outcome = [pending, args = frame->get("args").dataValue()] {
            try {
                pending->deliver(args);
            } catch (const KQException& e) {
                // Arguments that cannot be unarchived become an error for the caller. Exceptions
                // of another name are passed on, so they are not mistaken for a bad reply.
                if (e.name() != KQInvalidUnarchiveOperationException) throw;
                KQLogError(qipcLog(), "rejected the reply of %{public}@: %{public}@", pending->selector, e.reason());
                if (pending->errorHandler) pending->errorHandler(qipcError(KQCoderReadCorruptError, e.reason()));
            }
        };
    } else {
        KQErrorRef error = qipcError(frame->get("code").integerValue(), frame->get("reason").stringValue());
        outcome = [pending, error] {
            if (pending->errorHandler) pending->errorHandler(error);
            else KQLogError(qipcLog(), "%{public}@ failed: %@", pending->selector, error->localizedDescription());
        };
    }
    if (pending->synchronous) kq::detail::completeSynchronously(pending, std::move(outcome));
    else enqueue(std::move(outcome));
}

void KQQIPCConnection::setWaitingCallLimit(size_t limit, std::function<void(const std::string& selector)> refused) {
    std::lock_guard<std::mutex> lock(mutex_);
    waitingCallLimit_ = limit;
    refusedCall_ = std::move(refused);
}

bool KQQIPCConnection::admitCall(const KQDictionary& frame) {
    std::function<void(const std::string&)> refused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With a limit of 2, calls arriving while 0 or 1 wait are admitted, and one arriving while
        // 2 wait is refused. Admitted calls are counted even when there is no limit, because
        // linkReceivedFrame decrements the unsigned count for each of them.
        if (waitingCallLimit_ == 0 || waitingCalls_ < waitingCallLimit_) {
            ++waitingCalls_;
            return true;
        }
        // Copied so that the callback runs after the lock is released and may use the connection
        // itself.
        refused = refusedCall_;
    }
    // A call with reply ID 0 gets no failure frame, as nobody waits for it; the callback below
    // still hears of it.
    if (const uint64_t replyID = frame.get("rid").unsignedValue())
        _sendFailure(replyID, KQQIPCConnectionCallRefused, "too many calls wait for the connection");
    if (refused) refused(frame.get("sel").stringValue());
    return false;
}

void KQQIPCConnection::handleCall(const KQDictionary& frame) {
    std::shared_ptr<KQQIPCInterface> iface;
    kq::detail::QIPCExported exported;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A call that was queued before the connection ended is dropped here without running.
        if (ended_) return;
        // Taken together under one lock, so the call sees a matching interface and object. A later
        // change affects calls handled after it.
        iface = exportedInterface_;
        exported = exported_;
    }
    std::string selector = frame.get("sel").stringValue();
    // Made before the checks so that a rejection takes the same path as a reply. For a call with
    // reply ID 0 the sink sends nothing, and the log line is the rejection's one trace.
    auto sink = std::make_shared<kq::detail::QIPCServerReplySink>(
        std::static_pointer_cast<KQQIPCConnection>(shared_from_this()), frame.get("rid").unsignedValue(), selector);
    const KQQIPCOperation* op = iface ? iface->operation(selector) : nullptr;
    // A call that waits for an answer its operation never gives is no call of this interface: our clients
    // ask none of an operation without a reply, and run, it was answered as a released reply block.
    const bool asksForNoReply = op && !op->hasReply() && frame.get("rid").unsignedValue() != 0;
    if (!op || !exported || asksForNoReply) {
        std::string reason = !op            ? "the exported interface has no such operation"
                             : asksForNoReply ? "it waits for a reply the operation does not give"
                                              : "nothing is exported";
        kq::detail::qipcLogRejectedCall(selector, reason);
        sink->sendFailure(KQQIPCConnectionReplyInvalid, reason);
        return;
    }
    // Everything needed is captured, as a delegate may run this later on another thread. iface is
    // held because op points into it. If the delegate drops the invocation without running it, the
    // sink goes with it and its destructor answers the client.
    std::function<void()> invocation = [iface, op, exported, args = frame.get("args").dataValue(), sink, selector] {
        op->_invoker()(exported, args, op->argumentClassSets(), sink, selector);
    };
    if (auto d = delegate();
        d && d->connectionHandleInvocationIsReply(std::static_pointer_cast<KQQIPCConnection>(shared_from_this()),
                                                  invocation, false))
        return;
    invocation();
}

void KQQIPCConnection::setDelegate(std::weak_ptr<KQQIPCConnectionDelegate> delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<KQQIPCConnectionDelegate> KQQIPCConnection::delegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The strong reference keeps the delegate alive while it is being called; the result is null
    // once the delegate is gone.
    return delegate_.lock();
}

void KQQIPCConnection::linkClosed(bool interrupted) {
    std::vector<std::shared_ptr<kq::detail::QIPCPendingReply>> pending;
    bool becomesInvalid = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        link_.reset();
        for (auto& [id, p] : pending_) pending.push_back(std::move(p));
        pending_.clear();
        // A server-side connection cannot reconnect to its client.
        if (!ended_ && (!interrupted || serverSide_)) ended_ = becomesInvalid = true;
    }
    // A client whose link was interrupted stays usable and fails its calls with 4097. A closed
    // link that was not interrupted, or any loss on the server side, ends the connection with
    // 4099. If it had already ended, no handler is queued here.
    bool asInterruption = interrupted && !becomesInvalid;
    failPending(std::move(pending), asInterruption ? KQQIPCConnectionInterrupted : KQQIPCConnectionInvalid);
    if (becomesInvalid) {
        finishInvalidation();
    } else if (asInterruption) {
        auto self = std::static_pointer_cast<KQQIPCConnection>(shared_from_this());
        enqueue([self] {
            // Fetched when the block runs, so a handler replaced in the meantime is honoured, and
            // none runs after invalidation has cleared it.
            if (auto handler = self->interruptionHandler()) handler();
        });
    }
}

// ---- listener

std::shared_ptr<KQQIPCListener> KQQIPCListener::initWithServiceName(std::string serviceName) {
    return std::shared_ptr<KQQIPCListener>(new KQQIPCListener(std::move(serviceName)));
}

KQQIPCListener::~KQQIPCListener() { kq::detail::qipcTransport().stopListening(serviceName_, this); }

void KQQIPCListener::setDelegate(std::weak_ptr<KQQIPCListenerDelegate> delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<KQQIPCListenerDelegate> KQQIPCListener::delegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_.lock();
}

void KQQIPCListener::setTargetQueue(KQQueueRef queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The target is read when the first resume creates the queue, so a later change is ignored.
    if (!queue_) target_ = std::move(queue);
}

void KQQIPCListener::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (invalidated_) return;
        // After the first call, resume undoes one suspend. Two suspends need two resumes (2, 1,
        // 0), and an extra resume does nothing because the count is already 0.
        if (resumed_) {
            if (suspendCount_ > 0) {
                --suspendCount_;
                queue_->resume();
            }
            return;
        }
        resumed_ = true;
        KQQueueAttributes attributes;
        attributes.target = target_;
        // The queue exists before listen is called, so a link that arrives at once is decided on
        // this queue and not on the global one.
        queue_ = KQQueue::serial("com.kq.qipc.listener." + serviceName_, attributes);
    }
    if (!kq::detail::qipcTransport().listen(serviceName_, kq::weakAs<kq::detail::QIPCAcceptor>(this),
                                            kq::detail::currentProcessIdentity())) {
        // resumed_ stays set on this path, so calling resume again does not retry the name.
        KQLogError(qipcLog(), "another listener already serves %{public}@", serviceName_);
        return;
    }
    // Keeps a listening listener alive without an owner's reference, until invalidate gives this
    // hold up.
    kq::detail::qipcRetain(shared_from_this());
}

void KQQIPCListener::suspend() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before the first resume there is no queue, so a suspend then has no effect and is not
    // counted.
    if (!queue_ || invalidated_) return;
    ++suspendCount_;
    queue_->suspend();
}

void KQQIPCListener::invalidate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (invalidated_) return;
        // Set before listening stops, so blocks that acceptLink has already queued see it when
        // they run and refuse their connections.
        invalidated_ = true;
    }
    kq::detail::qipcTransport().stopListening(serviceName_, this);
    kq::detail::qipcRelease(this);
}

void KQQIPCListener::acceptLink(std::shared_ptr<kq::detail::QIPCLink> link) {
    auto connection = KQQIPCConnection::_initWithLink(serviceName_, std::move(link));
    auto self = std::static_pointer_cast<KQQIPCListener>(shared_from_this());
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue = queue_;
    }
    // Decided later on the listener's queue: the connecting side may hold
    // its own lock while it connects.
    (queue ? queue : KQQueue::global())->async([self, connection] {
        // Refusal is the default: an invalidated listener or a missing delegate leaves this false.
        bool accept = false;
        bool invalidated;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            invalidated = self->invalidated_;
        }
        auto delegate = self->delegate();
        // Called without the listener's lock, so the delegate may suspend or invalidate the
        // listener from inside.
        if (!invalidated && delegate) accept = delegate->listenerShouldAcceptNewConnection(self, connection);
        if (!accept) {
            KQCallerLogInfo(qipcLog(), "refused a connection to %{public}@ from %{public}@", self->serviceName_,
                      connection->peerIdentity().description());
            connection->invalidate();
        }
    });
}
