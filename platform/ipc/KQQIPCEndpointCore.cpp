/*
 * Keeps frames and work back until the first resume, then lets both flow. Incoming work goes
 * through enqueue to a serial queue, or waits in inbox_ while there is no queue; outgoing frames
 * go through holdOrRouteLocked to a link, or wait in outbox_ until resumed. A client gets its link
 * when it first has something to send, while a server is handed one by adoptServerLink. Methods
 * whose names end in Locked expect the caller to hold mutex_.
 */
#include "platform/ipc/KQQIPCEndpointCore.h"

#include "platform/ipc/KQQIPCFrame.h"
#include "platform/log/KQLog.h"

namespace kq::detail {

QIPCEndpointCore::~QIPCEndpointCore() {
    if (link_) link_->close();
}

void QIPCEndpointCore::adoptServerLink(std::shared_ptr<QIPCLink> link) {
    serverSide_ = true;
    peerIdentity_ = link->peerIdentity();
    link_ = link;
    link->setEndpoint(weakEndpoint());
}

// Shares the owner's reference count but points at this object, so the link's weak pointer expires
// with the owner and does not keep it alive.
std::weak_ptr<QIPCLinkEndpoint> QIPCEndpointCore::weakEndpoint() {
    auto owner = endpointOwner();
    if (!owner) return {};
    return std::shared_ptr<QIPCLinkEndpoint>(owner, this);
}

void QIPCEndpointCore::_setSelfIdentity(KQPeerIdentity identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    selfIdentity_ = std::move(identity);
}

std::shared_ptr<QIPCLink> QIPCEndpointCore::_link() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return link_;
}

KQPeerIdentity QIPCEndpointCore::peerIdentity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peerIdentity_;
}

void QIPCEndpointCore::startQueueLocked() {
    KQQueueAttributes attributes;
    attributes.target = target_;
    queue_ = KQQueue::serial(queueLabel_ + serviceName_, attributes);
    // Dispatched under the lock so nothing enqueued later overtakes them.
    for (auto& work : inbox_) queue_->async(std::move(work));
    inbox_.clear();
}

void QIPCEndpointCore::releaseQueueLocked() {
    if (!queue_) startQueueLocked();
    // Suspensions nest, so each one is undone: with suspendCount_ at 2 the queue is resumed twice
    // before its work can run.
    while (suspendCount_ > 0) {
        --suspendCount_;
        queue_->resume();
    }
}

void QIPCEndpointCore::enqueue(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_) queue_->async(std::move(work));
    else inbox_.push_back(std::move(work));
}

std::shared_ptr<QIPCLink> QIPCEndpointCore::linkForSendingLocked() {
    // A server end never looks up a service, even without a link. A failed client lookup leaves
    // link_ null, so the next call tries again.
    if (link_ || serverSide_ || ended_) return link_;
    KQPeerIdentity self = selfIdentity_ ? *selfIdentity_ : currentProcessIdentity();
    link_ = qipcTransport().connect(serviceName_, weakEndpoint(), self);
    if (link_) peerIdentity_ = link_->peerIdentity();
    return link_;
}

bool QIPCEndpointCore::holdOrRouteLocked(const std::optional<KQData>& frame, std::shared_ptr<QIPCLink>& link,
                                         bool& lookupFailed) {
    if (!resumed_) {
        if (frame) outbox_.push_back(*frame);
        return true;
    }
    link = linkForSendingLocked();
    lookupFailed = !link && !serverSide_;
    return false;
}

void QIPCEndpointCore::reportMissingService() {
    KQLogError(qipcLog(), "no service named %{public}@", serviceName_);
    endForMissingService();
}

void QIPCEndpointCore::resume() {
    std::vector<KQData> outbox;
    std::shared_ptr<QIPCLink> link;
    bool lookupFailed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return;
        if (resumed_) {
            if (suspendCount_ == 0) return;  // an extra resume is harmless here
            --suspendCount_;
            queue_->resume();
            return;
        }
        resumed_ = true;
        if (!queue_) startQueueLocked();
        outbox.swap(outbox_);
        if (!outbox.empty()) {
            link = linkForSendingLocked();
            lookupFailed = !link && !serverSide_;
        }
    }
    qipcRetain(endpointOwner());
    if (lookupFailed) {
        reportMissingService();
        return;
    }
    // Sent without mutex_ held: a link may deliver on this thread, and the answer can call
    // straight back into this object.
    for (const KQData& frame : outbox)
        if (link) link->sendFrame(frame);
}

void QIPCEndpointCore::suspend() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_ || ended_) return;
    ++suspendCount_;
    queue_->suspend();
}

}  // namespace kq::detail
