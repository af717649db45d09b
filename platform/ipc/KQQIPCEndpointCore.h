#pragma once

// The link and queue plumbing that object-level and peer-level connections
// share: which link a connection speaks on and who is at its other end, the
// serial queue that work waits in until the first resume, and the frames
// held until then.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCTransport.h"

namespace kq::detail {

class QIPCEndpointCore : public QIPCLinkEndpoint {
public:
    ~QIPCEndpointCore() override;

    const std::string& serviceName() const { return serviceName_; }

    void resume();
    void suspend();

    // The peer as the transport reports it; empty until connected.
    KQPeerIdentity peerIdentity() const;

    void _setSelfIdentity(KQPeerIdentity identity);
    std::shared_ptr<QIPCLink> _link() const;

protected:
    // `queueLabel` names the serial queue, followed by the service name.
    QIPCEndpointCore(std::string serviceName, std::string queueLabel)
        : serviceName_(std::move(serviceName)), queueLabel_(std::move(queueLabel)) {}

    // The object that owns this endpoint, kept alive while it is resumed.
    virtual std::shared_ptr<KQObject> endpointOwner() = 0;
    // The named service does not exist: the connection is over.
    virtual void endForMissingService() = 0;

    // Makes this the server end of `link`.
    void adoptServerLink(std::shared_ptr<QIPCLink> link);

    // Work for the queue; kept until the queue starts.
    void enqueue(std::function<void()> work);
    void startQueueLocked();
    // Final work must run even when never resumed or still suspended.
    void releaseQueueLocked();

    // Holds `frame` until the first resume (true); otherwise yields the link
    // to send it on, connecting a client first.
    bool holdOrRouteLocked(const std::optional<KQData>& frame, std::shared_ptr<QIPCLink>& link, bool& lookupFailed);
    void reportMissingService();

    const std::string serviceName_;
    const std::string queueLabel_;
    mutable std::mutex mutex_;
    bool serverSide_ = false;
    bool resumed_ = false;
    bool ended_ = false;  // invalidated or cancelled: nothing more is sent
    int suspendCount_ = 0;
    KQQueueRef target_;
    KQQueueRef queue_;
    std::vector<std::function<void()>> inbox_;
    std::vector<KQData> outbox_;
    std::shared_ptr<QIPCLink> link_;
    std::optional<KQPeerIdentity> selfIdentity_;
    KQPeerIdentity peerIdentity_;

private:
    std::weak_ptr<QIPCLinkEndpoint> weakEndpoint();
    std::shared_ptr<QIPCLink> linkForSendingLocked();
};

}  // namespace kq::detail
