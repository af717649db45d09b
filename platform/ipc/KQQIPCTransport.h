#pragma once

// The seam between connection objects and the way frames travel. A frame is
// one encoded message (binary property list); the transport moves frames
// between the two ends of a link and tells each end who the other is.
// Two transports sit behind it: the in-process hub (tests) and Unix sockets
// under the state root (32-bit length, then the frame; identity from kernel
// credentials).

#include <memory>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ipc/KQPeerIdentity.h"

namespace kq::detail {

// One end of a link as the connection object sees it.
class QIPCLinkEndpoint {
public:
    virtual ~QIPCLinkEndpoint() = default;
    // Called on the sender's thread, in send order; the endpoint moves work
    // to its own queue.
    virtual void linkReceivedFrame(const KQData& frame) = 0;
    // The other end went away: `interrupted` when its process died and a
    // new link may be made, otherwise the link is over for good.
    virtual void linkClosed(bool interrupted) = 0;
};

class QIPCLink {
public:
    virtual ~QIPCLink() = default;
    virtual void setEndpoint(std::weak_ptr<QIPCLinkEndpoint> endpoint) = 0;
    // False once the link is closed.
    virtual bool sendFrame(const KQData& frame) = 0;
    // The other end sees linkClosed(false); this end hears nothing more.
    virtual void close() = 0;
    virtual const KQPeerIdentity& peerIdentity() const = 0;
};

// A listener: gets the server end of every new link to its service. The
// acceptor sets the link's endpoint before returning.
class QIPCAcceptor {
public:
    virtual ~QIPCAcceptor() = default;
    virtual void acceptLink(std::shared_ptr<QIPCLink> link) = 0;
};

class QIPCTransport {
public:
    virtual ~QIPCTransport() = default;
    // False when another listener holds the name.
    virtual bool listen(const std::string& service, std::weak_ptr<QIPCAcceptor> acceptor,
                        const KQPeerIdentity& self) = 0;
    virtual void stopListening(const std::string& service, const QIPCAcceptor* acceptor) = 0;
    // nullptr when nobody listens on `service`.
    virtual std::shared_ptr<QIPCLink> connect(const std::string& service, std::weak_ptr<QIPCLinkEndpoint> endpoint,
                                              const KQPeerIdentity& self) = 0;
};

QIPCTransport& qipcTransport();

// The identity this process shows its peers (set by tests through KQQIPCTesting).
KQPeerIdentity currentProcessIdentity();

// Resumed connections and listeners stay alive until invalidated, as
// callers expect of a running service; the hub holds them meanwhile.
void qipcRetain(const std::shared_ptr<void>& object);
void qipcRelease(const void* object);

}  // namespace kq::detail
