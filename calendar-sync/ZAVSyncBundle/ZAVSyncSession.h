#pragma once

// The calendar session's delegate: hands the outgoing objects of its change
// supplier to the companion-sync session in batches (with the closing
// census), and applies what the watch sends through the sync controller.

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/companionsync/ZWSession.h"
#include "platform/log/KQTransmissionLogger.h"

class KQCalendarStore;
class JYWPerf;
class ZAVEnvironment;
class ZAVEventStore;
class ZAVProgressLiar;
class ZAVResultsPipe;
class ZAVStatTracker;
class ZAVValidationWrapper;

// What the sessions need of the sync controller.
class ZAVSyncControlling {
public:
    virtual ~ZAVSyncControlling() = default;
    virtual std::shared_ptr<ZAVEventStore> eventStore() = 0;
    virtual void createOrUpdateZWObjectStoreSession(const std::vector<ZWChangeRef>& objects,
                                                    const std::shared_ptr<KQCalendarStore>& store,
                                                    const ZWSessionRef& session) = 0;
    virtual void deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>& store) = 0;
    virtual void removeAllItems() = 0;
};

inline constexpr size_t ZAVIncomingICSBatch = 10;
inline constexpr int64_t ZAVIncomingDirtyMemoryLimit = 1048576;
inline constexpr int64_t ZAVLostCollisionErrorCode = 2023;

class ZAVSyncSession : public KQObject, public ZWSessionDelegate {
    KQ_CLASS(ZAVSyncSession, KQObject)

public:
    static std::shared_ptr<ZAVSyncSession> initWithController(std::weak_ptr<ZAVSyncControlling> controller);
    ~ZAVSyncSession() override;

    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                           KQErrorRef* error) override;
    // Answers success even when a save inside the event store failed: the
    // event store logs its own failures.
    void syncSessionApplyChangesCompletion(const ZWSessionRef& session, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override;
    bool syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error) override;
    void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) override;

    bool isFirst() const { return isFirst_; }
    std::shared_ptr<ZAVResultsPipe> changeSupplier;
    std::shared_ptr<ZAVProgressLiar> progressLiar;
    double start = 0;
    std::shared_ptr<ZAVEnvironment> environment;
    std::shared_ptr<ZAVStatTracker> statsTracker;
    std::shared_ptr<JYWPerf> perfomanceTracker;
    std::shared_ptr<ZAVValidationWrapper> validationObject;
    const std::shared_ptr<ZAVValidationWrapper>& preSyncCensus() const { return preSyncCensus_; }

    // The boolean "internal_disableSync" of "com.orvane.DatebookSync".
    static bool syncDisabled();

protected:
    ZAVSyncSession() = default;

private:
    bool offer(const ZWEnqueueBlock& enqueue);

    bool isFirst_ = true;
    std::unique_ptr<KQTransmissionLogger> transmissionLogger_;
    std::shared_ptr<ZAVValidationWrapper> preSyncCensus_;
    std::weak_ptr<ZAVSyncControlling> controller_;
    // Objects the session refused while its window was full, offered first next time.
    std::deque<ZWChangeRef> waiting_;
    bool sentLast_ = false;
};
