#pragma once
// One companion-sync session: a batch exchange of changes with the watch in
// one direction, reset or delta. The service makes sessions; the daemon sets
// them up in ZWServiceDelegate::serviceStartSessionError and serves them as
// their ZWSessionDelegate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/companionsync/ZWChange.h"

class ZWSession;
class ZWService;
using ZWSessionRef = std::shared_ptr<ZWSession>;
using ZWEnqueueBlock = std::function<bool(const ZWChangeRef& change)>;
using ZWCompletion = std::function<void(bool success, KQErrorRef error)>;

// Called on the session's queue (its target queue when one is set).
class ZWSessionDelegate {
public:
    virtual ~ZWSessionDelegate() = default;
    // Sending sessions, repeatedly: hand changes to `enqueue`, which answers
    // whether the session took each (NO while its window of messages in
    // flight is full; offer that change again on the next call). Answers a
    // ZWEnqueueChangesResult; with Stop, `error` may say why.
    virtual int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                                   KQErrorRef* error) {
        (void)session, (void)enqueue, (void)error;
        return ZWEnqueueChangesResultDone;
    }
    // Receiving sessions, for each batch; the session waits for `completion`.
    // Success NO refuses the batch and ends the session.
    virtual void syncSessionApplyChangesCompletion(const ZWSessionRef& session, const std::vector<ZWChangeRef>& changes,
                                                   ZWCompletion completion) {
        (void)session, (void)changes;
        completion(true, nullptr);
    }
    virtual bool syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error) {
        (void)session, (void)error;
        return true;
    }
    // What the session calls before an incoming reset's first change; the
    // default runs the form above.
    virtual void resetDataStoreForSyncSessionCompletion(const ZWSessionRef& session, ZWCompletion completion) {
        KQErrorRef error;
        bool ok = syncSessionResetDataStoreWithError(session, &error);
        completion(ok, error);
    }
    // A session that can roll back (setCanRollback) and ends with an error
    // hears this first, then didEndWithError.
    virtual bool syncSessionRollbackChangesWithError(const ZWSessionRef& session, KQErrorRef* error) {
        (void)session, (void)error;
        return true;
    }
    virtual void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) {
        (void)session, (void)error;
    }
    // After a session that ended well, with the number of changes that crossed.
    virtual void syncSessionSuccessfullySynced(const ZWSessionRef& session, uint64_t changeCount) {
        (void)session, (void)changeCount;
    }
};

class ZWSession : public KQObject {
    KQ_CLASS(ZWSession, KQObject)

public:
    ~ZWSession() override;

    // The "identifier" value: a UUID string, the same at both ends.
    const std::string& identifier() const { return identifier_; }
    bool isSending() const { return sending_; }
    bool isResetSync() const { return reset_; }

    uint32_t maxConcurrentMessages() const;
    void setMaxConcurrentMessages(uint32_t count);  // 1 to 64
    double fullSessionTimeout() const;
    void setFullSessionTimeout(double seconds);
    double perMessageTimeout() const;
    void setPerMessageTimeout(double seconds);

    std::shared_ptr<ZWSessionDelegate> delegate() const;
    void setDelegate(std::shared_ptr<ZWSessionDelegate> delegate);
    ZWChangeSerializerRef serializer() const;
    void setSerializer(ZWChangeSerializerRef serializer);
    bool canRestart() const;
    void setCanRestart(bool v);
    bool canRollback() const;
    void setCanRollback(bool v);
    int64_t priority() const;
    void setPriority(int64_t v);

    // A sending session's offer before the start; the peer's answer from the
    // first enqueue call on. A receiving session holds the peer's offer while
    // it starts, then what this end answers.
    KQDictionary sessionMetadata() const;
    void setSessionMetadata(KQDictionary metadata);
    // The lower of the two ends' versions once the peer answered.
    uint32_t protocolVersion() const;
    // Why the session ended; none while it runs or when it ended well.
    KQErrorRef error() const;

    bool supportsCancel() const { return true; }
    // Ends the session with ZWErrorDomain -128 at both ends.
    void cancel();

    // Queue the session's delegate calls target; set it before the session starts.
    void setTargetQueue(KQQueueRef queue);
    KQQueueRef targetQueue() const;

    std::string description() const override;

private:
    std::shared_ptr<ZWSession> self() { return std::static_pointer_cast<ZWSession>(shared_from_this()); }
    std::weak_ptr<ZWSession> weakSelf() { return self(); }
    friend class ZWService;
    enum class State { Deciding, AwaitingAccept, Running, Draining, Ending, Ended };

    ZWSession(std::string identifier, bool sending, bool reset, std::weak_ptr<ZWService> service);
    KQQueueRef queue();

    const std::string identifier_;
    const bool sending_;
    const bool reset_;
    std::weak_ptr<ZWService> service_;

    mutable std::mutex mutex_;  // the settings below; never held while waiting or calling out
    uint32_t maxConcurrent_ = 4;
    double fullTimeout_ = 3600;
    double messageTimeout_ = 300;
    std::shared_ptr<ZWSessionDelegate> delegate_;
    ZWChangeSerializerRef serializer_;
    bool canRestart_ = true;
    bool canRollback_ = true;
    int64_t priority_ = 0;
    KQDictionary metadata_;
    uint32_t protocolVersion_ = ZWCurrentProtocolVersion;
    KQErrorRef error_;
    KQQueueRef targetQueue_;
    KQQueueRef queue_;

    // Engine state: the service's queue only, except where noted.
    std::atomic<State> state_{State::Deciding};
    bool incomingWasStarted_ = false;
    uint64_t nextSequence_ = 1;
    uint64_t inFlight_ = 0;       // sent changes not yet acknowledged (under mutex_: the enqueue block reads it)
    bool pumpQueued_ = false;     // an enqueue call is queued or running
    bool peerEnded_ = false;      // a receiving session's sender finished
    bool applying_ = false;
    bool resetDone_ = false;
    uint64_t crossed_ = 0;
    std::vector<std::pair<uint64_t, ZWChangeRef>> toApply_;
    KQTimerSourceRef silenceTimer_;
    KQTimerSourceRef sessionTimer_;
};
