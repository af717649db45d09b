/*
 * Holds the state one session shares between threads and hands its cancellation over to the
 * service. Settings are read and written under the session's mutex, so callers may use them from
 * any thread. The queue for delegate calls is made on first use, which is also the moment the
 * choice of target queue becomes fixed. The session does not end itself: cancelling only posts the
 * work to the service's queue, where the engine state lives.
 */
#include "platform/kits/companionsync/ZWSession.h"

#include <algorithm>

#include "platform/kits/companionsync/ZWService.h"


ZWSession::ZWSession(std::string identifier, bool sending, bool reset, std::weak_ptr<ZWService> service)
    : identifier_(std::move(identifier)), sending_(sending), reset_(reset), service_(std::move(service)) {}

// Either timer may never have been made, so each is checked before it is cancelled.
ZWSession::~ZWSession() {
    if (silenceTimer_) silenceTimer_->cancel();
    if (sessionTimer_) sessionTimer_->cancel();
}

// Getters copy the field out under the lock; for a shared pointer the copy keeps the object alive
// after the lock is released, even if a setter replaces it meanwhile.
#define ZW_LOCKED_GETTER(Type, name, field) \
    Type ZWSession::name() const {          \
        std::lock_guard lock(mutex_);       \
        return field;                       \
    }
#define ZW_LOCKED_SETTER(Type, name, field) \
    void ZWSession::name(Type v) {          \
        std::lock_guard lock(mutex_);       \
        field = std::move(v);               \
    }

ZW_LOCKED_GETTER(uint32_t, maxConcurrentMessages, maxConcurrent_)
ZW_LOCKED_GETTER(double, fullSessionTimeout, fullTimeout_)
ZW_LOCKED_SETTER(double, setFullSessionTimeout, fullTimeout_)
ZW_LOCKED_GETTER(double, perMessageTimeout, messageTimeout_)
ZW_LOCKED_SETTER(double, setPerMessageTimeout, messageTimeout_)
ZW_LOCKED_GETTER(std::shared_ptr<ZWSessionDelegate>, delegate, delegate_)
ZW_LOCKED_SETTER(std::shared_ptr<ZWSessionDelegate>, setDelegate, delegate_)
ZW_LOCKED_GETTER(ZWChangeSerializerRef, serializer, serializer_)
ZW_LOCKED_SETTER(ZWChangeSerializerRef, setSerializer, serializer_)
ZW_LOCKED_GETTER(bool, canRestart, canRestart_)
ZW_LOCKED_SETTER(bool, setCanRestart, canRestart_)
ZW_LOCKED_GETTER(bool, canRollback, canRollback_)
ZW_LOCKED_SETTER(bool, setCanRollback, canRollback_)
ZW_LOCKED_GETTER(int64_t, priority, priority_)
ZW_LOCKED_SETTER(int64_t, setPriority, priority_)
ZW_LOCKED_GETTER(KQDictionary, sessionMetadata, metadata_)
ZW_LOCKED_SETTER(KQDictionary, setSessionMetadata, metadata_)
ZW_LOCKED_GETTER(uint32_t, protocolVersion, protocolVersion_)
ZW_LOCKED_GETTER(KQErrorRef, error, error_)
ZW_LOCKED_GETTER(KQQueueRef, targetQueue, targetQueue_)

void ZWSession::setMaxConcurrentMessages(uint32_t count) {
    std::lock_guard lock(mutex_);
    // At least 1, since a window of 0 would let no change go: 0 becomes 1, and a count above the
    // limit becomes the limit.
    maxConcurrent_ = std::clamp<uint32_t>(count, 1, kq::companionsync::kMaxConcurrentMessages);
}

void ZWSession::setTargetQueue(KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    // Once the queue exists it keeps its target, so a later call changes nothing and reports
    // nothing.
    if (!queue_) targetQueue_ = std::move(queue);
}

// Creation happens under the lock, so two first callers at once get the same queue.
KQQueueRef ZWSession::queue() {
    std::lock_guard lock(mutex_);
    if (!queue_) {
        KQQueueAttributes attributes;
        attributes.target = targetQueue_;
        queue_ = KQQueue::serial("com.kq.companionsync.session", attributes);
    }
    return queue_;
}

void ZWSession::cancel() {
    auto service = service_.lock();
    if (!service) return;
    auto self = this->self();
    // The block holds strong references, so service and session both live until it has run. The
    // call returns before the session has ended; the last argument has the peer told.
    service->q_->async([service, self] {
        service->end(self, KQError::make(ZWErrorDomain, ZWErrorCodeCancelled), true);
    });
}

std::string ZWSession::description() const {
    return "<ZWSession: " + identifier_ + (sending_ ? " sending" : " receiving") + (reset_ ? " reset>" : " delta>");
}
