#pragma once

// Peer-level connections: dictionary messages instead of interfaces.
//
// A KQQIPCPeerListener hands each new connection to its event handler
// (event type Connection); the handler gives the connection its own event
// handler and resumes it. A connection's handler gets Message events and,
// once, an Error event when the link ends (interrupted: the peer's process
// died and a client may send again; invalid: it is over). Events and
// replies run on the object's serial queue (targeting setTargetQueue's).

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
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCEndpointCore.h"
#include "platform/ipc/KQQIPCTransport.h"

class KQQIPCPeerConnection;

// A message: string keys to values (strings, integers, data and the other
// property-list kinds; objects are refused). A message received with a
// reply wanted remembers that, so replyTo() can answer it.
class KQQIPCDictionary {
public:
    KQQIPCDictionary() = default;
    explicit KQQIPCDictionary(KQDictionary values) : values_(std::move(values)) {}

    const KQDictionary& values() const { return values_; }
    size_t count() const { return values_.count(); }
    KQValue get(const std::string& key) const { return values_.get(key); }
    void set(const std::string& key, KQValue value) { values_.set(key, std::move(value)); }
    void remove(const std::string& key) { values_.remove(key); }

    // "" / 0 / empty when absent or of another kind.
    std::string getString(const std::string& key) const;
    int64_t getInt64(const std::string& key) const;
    uint64_t getUInt64(const std::string& key) const;
    bool getBool(const std::string& key) const;
    double getDouble(const std::string& key) const;
    KQData getData(const std::string& key) const;
    void setString(const std::string& key, std::string value) { set(key, std::move(value)); }
    void setInt64(const std::string& key, int64_t value) { set(key, value); }
    void setUInt64(const std::string& key, uint64_t value) { set(key, value); }
    void setBool(const std::string& key, bool value) { set(key, value); }
    void setDouble(const std::string& key, double value) { set(key, value); }
    void setData(const std::string& key, KQData value) { set(key, std::move(value)); }

    bool expectsReply() const { return messageID_ != 0; }
    bool isReply() const { return replyTo_ != 0; }

private:
    friend class KQQIPCPeerConnection;
    KQDictionary values_;
    uint64_t messageID_ = 0;  // nonzero: the sender waits for a reply to it
    uint64_t replyTo_ = 0;    // nonzero: this answers that message
};

struct KQQIPCPeerEvent {
    enum class Type { Connection, Message, Error };
    Type type = Type::Error;
    std::shared_ptr<KQQIPCPeerConnection> connection;  // Connection events
    KQQIPCDictionary message;                          // Message events
    KQErrorRef error;                                  // Error events (KQQIPCConnectionInterrupted / Invalid)

    bool isMessage() const { return type == Type::Message; }
    bool isError() const { return type == Type::Error; }
    std::string description() const;
};

using KQQIPCPeerEventHandler = std::function<void(const KQQIPCPeerEvent&)>;

class KQQIPCPeerConnection : public KQObject, public kq::detail::QIPCEndpointCore {
    KQ_CLASS(KQQIPCPeerConnection, KQObject)

public:
    // A client of the named service; it connects at the first message after resume().
    static std::shared_ptr<KQQIPCPeerConnection> initWithServiceName(std::string serviceName);

    using QIPCEndpointCore::serviceName;
    void setEventHandler(KQQIPCPeerEventHandler handler);
    // Before the first resume.
    void setTargetQueue(KQQueueRef queue);
    using QIPCEndpointCore::resume;
    void activate() { resume(); }
    using QIPCEndpointCore::suspend;
    // Ends the connection; the handler gets its final Error event.
    void cancel();

    // Fire and forget; a message that cannot be encoded is logged and dropped.
    void send(const KQQIPCDictionary& message);
    // `handler` runs once on `replyQueue` (nullptr: this connection's queue)
    // with the reply, or with an Error event when the link ends first.
    void sendWithReply(const KQQIPCDictionary& message, KQQueueRef replyQueue, KQQIPCPeerEventHandler handler);
    // The reply object for a received message, sent with send(); nullopt
    // when the sender wants no reply.
    std::optional<KQQIPCDictionary> replyTo(const KQQIPCDictionary& message) const;

    using QIPCEndpointCore::peerIdentity;
    int32_t processIdentifier() const { return peerIdentity().pid; }
    KQValue valueForEntitlement(std::string_view name) const { return peerIdentity().valueForEntitlement(name); }
    std::string description() const override;

    // ---- internal
    static std::shared_ptr<KQQIPCPeerConnection> _initWithLink(std::string serviceName,
                                                               std::shared_ptr<kq::detail::QIPCLink> link);
    using QIPCEndpointCore::_link;
    using QIPCEndpointCore::_setSelfIdentity;
    void linkReceivedFrame(const KQData& frame) override;
    void linkClosed(bool interrupted) override;

protected:
    explicit KQQIPCPeerConnection(std::string serviceName)
        : QIPCEndpointCore(std::move(serviceName), "com.kq.qipc.peer.") {}
    std::shared_ptr<KQObject> endpointOwner() override { return weak_from_this().lock(); }
    void endForMissingService() override { end(false, false); }

private:
    struct PendingReply {
        KQQueueRef queue;
        KQQIPCPeerEventHandler handler;
    };

    void transmit(const KQQIPCDictionary& message, std::shared_ptr<PendingReply> pending);
    void deliverEvent(KQQIPCPeerEvent event);
    void end(bool interrupted, bool closeLink);
    void runPending(const std::shared_ptr<PendingReply>& pending, KQQIPCPeerEvent event);

    KQQIPCPeerEventHandler handler_;
    uint64_t nextMessageID_ = 1;
    std::map<uint64_t, std::shared_ptr<PendingReply>> pending_;
};

class KQQIPCPeerListener : public KQObject, public kq::detail::QIPCAcceptor {
    KQ_CLASS(KQQIPCPeerListener, KQObject)

public:
    static std::shared_ptr<KQQIPCPeerListener> initWithServiceName(std::string serviceName);
    ~KQQIPCPeerListener() override;

    const std::string& serviceName() const { return serviceName_; }
    // Gets Connection events; an Error event when the listener is cancelled
    // or its name is already taken.
    void setEventHandler(KQQIPCPeerEventHandler handler);
    void setTargetQueue(KQQueueRef queue);
    void resume();
    void activate() { resume(); }
    void cancel();

    void acceptLink(std::shared_ptr<kq::detail::QIPCLink> link) override;

protected:
    explicit KQQIPCPeerListener(std::string serviceName) : serviceName_(std::move(serviceName)) {}

private:
    void deliver(KQQIPCPeerEvent event);

    const std::string serviceName_;
    mutable std::mutex mutex_;
    KQQIPCPeerEventHandler handler_;
    KQQueueRef target_;
    KQQueueRef queue_;
    bool resumed_ = false;
    bool cancelled_ = false;
};
