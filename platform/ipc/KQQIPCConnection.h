#pragma once

// Object-level connection services.
//
// Server: a KQQIPCListener on a service name asks its delegate about every
// new connection; the delegate sets the exported interface and object and
// resumes the connection, or refuses it. A refused connection is
// invalidated, so the client hears of it (error handlers, invalidation
// handler); it is never left hanging.
//
// Client: KQQIPCConnection::initWithServiceName, a remote interface, resume,
// then calls on remoteObjectProxy<P>(). Every message is encoded, in
// process too, and decoded against the allowed classes on the other side.
//
// Calls, replies and handlers run on the connection's serial queue (which
// targets setTargetQueue's queue when one is given). A resumed connection
// stays alive until it is invalidated.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCEndpointCore.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCTransport.h"

// Errors handed to error handlers (base error domain).
inline constexpr int64_t KQQIPCConnectionInterrupted = 4097;
inline constexpr int64_t KQQIPCConnectionInvalid = 4099;
// The server let its reply block go without calling it.
inline constexpr int64_t KQQIPCConnectionReplyInvalid = 4101;
// A bounded synchronous call gave up waiting (ours).
inline constexpr int64_t KQQIPCConnectionReplyTimedOut = 4102;
// The peer's call found the connection's bound of waiting calls full (ours, setWaitingCallLimit).
inline constexpr int64_t KQQIPCConnectionCallRefused = 4103;

enum class KQQIPCConnectionOptions : uint64_t {
    None = 0,
    // A service of the privileged bootstrap domain. The in-process and socket
    // services are one namespace, so the option is recorded (options()) and
    // changes nothing about how the service is found.
    Privileged = 1 << 12,
};

class KQQIPCConnection;
class KQQIPCListener;

class KQQIPCListenerDelegate {
public:
    virtual ~KQQIPCListenerDelegate() = default;
    // Runs on the listener's queue. Return true to keep the connection (after
    // configuring and resuming it), false to refuse it.
    virtual bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                   const std::shared_ptr<KQQIPCConnection>& connection) = 0;
};

// Adopted by objects that hold a connection; nothing is required of them.
class KQQIPCConnectionDelegate {
public:
    virtual ~KQQIPCConnectionDelegate() = default;
    // An incoming call, with its arguments kept, arrives on the connection's
    // queue. Return true to take it: the delegate runs `invocation` (once)
    // when and where it likes; false runs it at once. `isReply` is always
    // false: replies to our own calls never come here.
    virtual bool connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>& connection,
                                                   std::function<void()> invocation, bool isReply) {
        (void)connection, (void)invocation, (void)isReply;
        return false;
    }
};

namespace kq::detail {
struct QIPCPendingReply;
class QIPCServerReplySink;
}  // namespace kq::detail

class KQQIPCConnection : public KQObject, public kq::detail::QIPCEndpointCore {
    KQ_CLASS(KQQIPCConnection, KQObject)

public:
    // A client of the named service; nothing happens until resume().
    static std::shared_ptr<KQQIPCConnection> initWithServiceName(std::string serviceName);
    static std::shared_ptr<KQQIPCConnection> initWithServiceNameOptions(std::string serviceName,
                                                                       KQQIPCConnectionOptions options) {
        auto connection = initWithServiceName(std::move(serviceName));
        connection->options_ = options;
        return connection;
    }
    KQQIPCConnectionOptions options() const { return options_; }

    using QIPCEndpointCore::serviceName;

    void setExportedInterface(std::shared_ptr<KQQIPCInterface> interface);
    std::shared_ptr<KQQIPCInterface> exportedInterface() const;
    template <class T>
    void setExportedObject(std::shared_ptr<T> object) {
        kq::detail::QIPCExported exported;
        if constexpr (std::is_base_of_v<KQObject, T>) {
            exported.object = std::move(object);
        } else {
            exported.raw = std::move(object);
            exported.rawType = &typeid(T);
        }
        setExported(std::move(exported));
    }
    void setExportedObject(std::nullptr_t) { setExported({}); }
    // The exported object when it is a KQObject.
    std::shared_ptr<KQObject> exportedObject() const;

    void setRemoteObjectInterface(std::shared_ptr<KQQIPCInterface> interface);
    std::shared_ptr<KQQIPCInterface> remoteObjectInterface() const;

    // The proxy of the remote interface (whose protocol must be P). On a
    // failed connection its replies are dropped.
    template <class P>
    std::shared_ptr<P> remoteObjectProxy() {
        return proxy<P>(nullptr, false);
    }
    // As above, but a failure calls `handler` (once per call) instead of the reply.
    template <class P>
    std::shared_ptr<P> remoteObjectProxyWithErrorHandler(std::function<void(KQErrorRef)> handler) {
        return proxy<P>(std::move(handler), false);
    }
    // Each call waits for its reply (or error) and runs it on the caller's
    // thread before returning. Never call it on this connection's queue.
    template <class P>
    std::shared_ptr<P> synchronousRemoteObjectProxyWithErrorHandler(std::function<void(KQErrorRef)> handler) {
        return proxy<P>(std::move(handler), true);
    }
    // As above, but a call waits at most `seconds` (uptime clock); then its
    // error handler gets KQQIPCConnectionReplyTimedOut and a late reply is dropped.
    template <class P>
    std::shared_ptr<P> synchronousRemoteObjectProxyWithTimeoutErrorHandler(double seconds,
                                                                           std::function<void(KQErrorRef)> handler) {
        return proxy<P>(std::move(handler), true, seconds);
    }

    // The peer's process ended (the connection may be used again; the next
    // message reconnects).
    void setInterruptionHandler(std::function<void()> handler);
    std::function<void()> interruptionHandler() const;
    // The connection is over: refused, invalidated by either side, or the
    // service does not exist. Runs once; both handlers are then released.
    void setInvalidationHandler(std::function<void()> handler);
    std::function<void()> invalidationHandler() const;

    // Before the first resume.
    void setTargetQueue(KQQueueRef queue);
    KQQueueRef queue() const;

    // Before the first resume: at most `limit` of the peer's calls wait for the connection's queue.
    // A call past it never waits: it is refused where it arrives (one with a reply fails with
    // KQQIPCConnectionCallRefused) and `refused` is told its selector, on the link's own thread, so
    // it must be quick. A peer that calls faster than the queue runs them cannot grow the process.
    // 0 (the default): no limit.
    void setWaitingCallLimit(size_t limit, std::function<void(const std::string& selector)> refused = {});

    // Held weakly; asked about every incoming call.
    void setDelegate(std::weak_ptr<KQQIPCConnectionDelegate> delegate);
    std::shared_ptr<KQQIPCConnectionDelegate> delegate() const;

    using QIPCEndpointCore::resume;
    void activate() { resume(); }
    using QIPCEndpointCore::suspend;
    void invalidate();
    bool isInvalidated() const;

    // Runs `block` on the connection's queue: how replies are handed back
    // to the client after work elsewhere.
    void runCompletionBlock(std::function<void()> block);

    using QIPCEndpointCore::peerIdentity;
    int32_t processIdentifier() const { return peerIdentity().pid; }
    uint32_t effectiveUserIdentifier() const { return peerIdentity().uid; }
    KQValue valueForEntitlement(std::string_view name) const { return peerIdentity().valueForEntitlement(name); }

    std::string description() const override;

    // ---- internal
    static std::shared_ptr<KQQIPCConnection> _initWithLink(std::string serviceName,
                                                           std::shared_ptr<kq::detail::QIPCLink> link);
    using QIPCEndpointCore::_link;
    using QIPCEndpointCore::_setSelfIdentity;
    void _sendCall(std::string_view selector, std::optional<KQData> arguments, KQErrorRef encodeError,
                   std::shared_ptr<kq::detail::QIPCPendingReply> pending);
    void _sendReply(uint64_t replyID, const KQData& arguments);
    void _sendFailure(uint64_t replyID, int64_t code, const std::string& reason);

    void linkReceivedFrame(const KQData& frame) override;
    void linkClosed(bool interrupted) override;

protected:
    explicit KQQIPCConnection(std::string serviceName)
        : QIPCEndpointCore(std::move(serviceName), "com.kq.qipc.connection.") {}
    std::shared_ptr<KQObject> endpointOwner() override { return weak_from_this().lock(); }
    void endForMissingService() override { invalidate(); }

private:
    template <class P>
    std::shared_ptr<P> proxy(std::function<void(KQErrorRef)> handler, bool synchronous, double timeout = 0) {
        auto iface = remoteObjectInterface();
        if (!iface || iface->protocolType() != typeid(P)) return nullptr;
        auto base = iface->_makeProxy();
        if (!base) return nullptr;
        base->_bind(std::static_pointer_cast<KQQIPCConnection>(shared_from_this()), std::move(handler), synchronous,
                    timeout);
        return std::dynamic_pointer_cast<P>(base);
    }

    void setExported(kq::detail::QIPCExported exported);
    // Whether the call may wait for the queue (counted then); refuses it when not.
    bool admitCall(const KQDictionary& frame);
    void handleCall(const KQDictionary& frame);
    void failPending(std::vector<std::shared_ptr<kq::detail::QIPCPendingReply>> pending, int64_t code);
    void finishInvalidation();

    bool invalidationDelivered_ = false;
    KQQIPCConnectionOptions options_ = KQQIPCConnectionOptions::None;
    std::shared_ptr<KQQIPCInterface> exportedInterface_;
    kq::detail::QIPCExported exported_;
    std::shared_ptr<KQQIPCInterface> remoteInterface_;
    std::function<void()> interruptionHandler_;
    std::function<void()> invalidationHandler_;
    std::weak_ptr<KQQIPCConnectionDelegate> delegate_;
    uint64_t nextReplyID_ = 1;
    std::map<uint64_t, std::shared_ptr<kq::detail::QIPCPendingReply>> pending_;
    size_t waitingCallLimit_ = 0;
    size_t waitingCalls_ = 0;
    std::function<void(const std::string&)> refusedCall_;
};

class KQQIPCListener : public KQObject, public kq::detail::QIPCAcceptor {
    KQ_CLASS(KQQIPCListener, KQObject)

public:
    static std::shared_ptr<KQQIPCListener> initWithServiceName(std::string serviceName);
    ~KQQIPCListener() override;

    const std::string& serviceName() const { return serviceName_; }
    void setDelegate(std::weak_ptr<KQQIPCListenerDelegate> delegate);
    std::shared_ptr<KQQIPCListenerDelegate> delegate() const;
    // Before the first resume.
    void setTargetQueue(KQQueueRef queue);

    // Starts listening. False-free: a name already taken is logged and the
    // listener stays deaf.
    void resume();
    void activate() { resume(); }
    void suspend();
    // Stops listening; open connections are not touched.
    void invalidate();

    void acceptLink(std::shared_ptr<kq::detail::QIPCLink> link) override;

protected:
    explicit KQQIPCListener(std::string serviceName) : serviceName_(std::move(serviceName)) {}

private:
    const std::string serviceName_;
    mutable std::mutex mutex_;
    std::weak_ptr<KQQIPCListenerDelegate> delegate_;
    KQQueueRef target_;
    KQQueueRef queue_;
    bool resumed_ = false;
    bool invalidated_ = false;
    int suspendCount_ = 0;
};

// Pending reply of one call (internal).
namespace kq::detail {
struct QIPCPendingReply {
    std::function<void(const KQData&)> deliver;
    std::function<void(KQErrorRef)> errorHandler;
    std::string selector;
    bool synchronous = false;
    // Synchronous calls: what to run on the waiting thread, then the signal.
    std::mutex mutex;
    std::function<void()> outcome;
    KQSemaphoreRef semaphore;
    // A bounded wait that ended: whatever comes later is dropped.
    bool abandoned = false;
};
}  // namespace kq::detail
