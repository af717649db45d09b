#pragma once
// Binds the face sync controller to the paired-sync coordinator and the
// companion-sync session service of "com.orvane.private.meltra.clockface.sync":
// turns "send a reset" and "send changes" into session requests, backs off
// after repeated failures, defers resets while paired sync restricts
// syncing, reports progress and completion to the coordinator, serialises
// messages and takes the watch's out-of-band messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "faces/sync/QELDSyncMessage.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"

class VXDevice;

extern const char* const QELDSyncErrorDomain;  // "com.orvane.twinsync.faces"
inline constexpr int64_t QELDSyncErrorNoActivePairedDevice = 302;
inline constexpr int64_t QELDSyncErrorValidationRefused = 303;
extern const char* const QELDFaceSyncCapability;  // "46526F47-0B4B-41FF-A959-AC358550958C"

// The face sync controller's side; every call comes on the service queue,
// which waits for it.
class QELDSyncDelegate {
public:
    virtual ~QELDSyncDelegate() = default;
    virtual void outgoingSyncSessionDidStart(bool isResetSync) = 0;
    virtual std::shared_ptr<QELDSyncMessage> outgoingSyncSessionGetNextMessage() = 0;
    virtual void outgoingSyncSessionDidEndWithError(bool success, const KQErrorRef& error) = 0;
    virtual void incomingSyncSessionDidStart(bool isResetSync) = 0;
    virtual bool incomingSyncSessionApplyMessage(const std::shared_ptr<QELDSyncMessage>& message) = 0;
    virtual bool incomingSyncSessionResetDataStoreWithError(KQErrorRef* error) = 0;
    virtual void incomingSyncSessionDidEndWithError(bool success, const KQErrorRef& error) = 0;
    virtual void incomingLibraryValidationMessage(const std::string& hash) = 0;
};

class QELDTandemlinkWrapper : public KQObject,
                              public ZWServiceDelegate,
                              public ZWSessionDelegate,
                              public ZWChangeSerializer,
                              public XTYSyncCoordinatorDelegate {
    KQ_CLASS(QELDTandemlinkWrapper, KQObject)
public:
    static std::shared_ptr<QELDTandemlinkWrapper> init() { return initAsMaster(false); }
    static std::shared_ptr<QELDTandemlinkWrapper> initAsMaster(bool isMaster);

    std::shared_ptr<const VXDevice> pairedDevice() const;
    void resume();
    void requestResetSync();
    void requestDeltaSync();
    // The watch's half of the out-of-band format; the phone itself never needs it.
    void sendOutOfBandMessageOfType(const std::string& message, int64_t type);
    bool isMaster() const { return isMaster_; }
    std::shared_ptr<QELDSyncDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QELDSyncDelegate> delegate) { delegate_ = std::move(delegate); }
    const ZWServiceRef& syncService() const { return syncService_; }
    const std::shared_ptr<XTYSyncCoordinator>& syncCoordinator() const { return syncCoordinator_; }

    // XTYSyncCoordinatorDelegate
    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;

    // ZWServiceDelegate
    bool serviceStartSessionError(const ZWServiceRef& service, const ZWSessionRef& session, KQErrorRef* error) override;
    // The watch's out-of-band data, a service error and an active-watch switch.
    void serviceEncounteredErrorContext(const ZWServiceRef& service, const KQErrorRef& error) override;
    void serviceIncomingDataCompletion(const ZWServiceRef& service, const KQData& data,
                                       const std::function<void(bool success, KQErrorRef error)>& completion) override;
    void serviceDidSwitchFromPairingIDToPairingID(const ZWServiceRef& service, const std::optional<KQUUID>& from,
                                                  const std::optional<KQUUID>& to) override;

    // ZWSessionDelegate
    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                           KQErrorRef* error) override;
    void syncSessionApplyChangesCompletion(const ZWSessionRef& session, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override;
    bool syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error) override;
    void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) override;

    // ZWChangeSerializer
    KQData dataFromChange(const ZWChangeRef& change) override;
    ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) override;

    // Back-off period: "QELSyncBackoffPeriodInSeconds" of the face domain, else 60; read once per process.
    static double _getSyncBackoffPeriod();
    void _reportProgressForMessageInSession(const std::shared_ptr<QELDSyncMessage>& message, const ZWSessionRef& session);

    // Test face: the request state, read on the back-off queue.
    struct RequestState {
        bool resetSyncRequested;
        uint64_t syncFailureCount;
        bool syncBackoffOngoing;
        bool deltaSyncRequiredAfterBackoff;
        bool resetSyncRequiredAfterBackoff;
        bool resetSyncRequestedDuringSyncRestriction;
    };
    RequestState requestStateForTesting();

protected:
    explicit QELDTandemlinkWrapper(bool isMaster);

private:
    enum class RequestKind { Reset = 0, Delta = 1 };
    std::shared_ptr<QELDTandemlinkWrapper> self();
    void setUp();
    bool restricted() const;
    void _queue_resetSync();
    void _queue_deltaSync();
    void _queue_requestSyncWithBlock(RequestKind kind, std::function<void()> block);

    std::shared_ptr<XTYSyncCoordinator> syncCoordinator_;
    bool resumeWhenSyncRestrictionLifted_ = false;
    bool resetSyncRequestedDuringSyncRestriction_ = false;
    std::shared_ptr<const VXDevice> pairedDevice_;
    ZWServiceRef syncService_;
    KQQueueRef syncServiceQueue_;
    bool resetSyncRequested_ = false;
    uint64_t syncFailureCount_ = 0;
    bool syncBackoffOngoing_ = false;
    KQQueueRef syncSerialQueue_;
    bool deltaSyncRequiredAfterBackoff_ = false;
    bool resetSyncRequiredAfterBackoff_ = false;
    bool isMaster_ = false;
    std::weak_ptr<QELDSyncDelegate> delegate_;
    // A message the session could not take yet (its window was full): offered again first.
    std::shared_ptr<QELDSyncMessage> refusedMessage_;
    uint64_t sentChangeCount_ = 0;
    uint64_t sentChangeByteCount_ = 0;
};
