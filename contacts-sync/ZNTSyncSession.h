#pragma once

// The delegate of one companion-sync session of the contacts daemon. A
// sending session negotiates the payload encoding, diffs the contact store
// against the shadow in the background and hands the changes to the service
// in batches of at most 50, then the favourites and, on internal builds, the
// census. A receiving session refuses what the watch sends: the phone is the
// master store.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "contacts-sync/ZNTContactsDiff.h"
#include "contacts-sync/ZNTFavorites.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "contacts-sync/ZNTProgressReporter.h"
#include "contacts-sync/ZNTValidationSyncObject.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/companionsync/ZWChange.h"
#include "platform/kits/companionsync/ZWSession.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQTransmissionLogger.h"

inline constexpr const char ZNTCardfileSyncDomain[] = "com.orvane.cardfilesync";
inline constexpr const char ZNTForceEncodingKey[] = "internal_forceEncoding";
inline constexpr const char ZNTSessionMetadataEncodingKey[] = "encoding";
inline constexpr size_t ZNTBatchSize = 50;
// The companion-sync error of a session that lost a collision.
inline constexpr int64_t ZNTSessionCollisionCode = 2023;

class ZNTSyncController : public KQObject {
    KQ_CLASS(ZNTSyncController, KQObject)

public:
    static std::shared_ptr<ZNTSyncController> init();
    // With managers of the caller's (tests: a shadow of their own).
    static std::shared_ptr<ZNTSyncController> initWithManagers(std::shared_ptr<ZNTContactsSyncManager> contacts,
                                                               std::shared_ptr<ZNTFavoritesSyncManager> favorites);

    // Every contact is new to the next diff.
    void resetSyncState();
    void deleteEverything();

    const std::shared_ptr<ZNTContactsSyncManager>& kdSyncManager() const { return kdSyncManager_; }
    const std::shared_ptr<ZNTFavoritesSyncManager>& favoritesSyncManager() const { return favoritesSyncManager_; }

protected:
    ZNTSyncController() = default;

private:
    std::shared_ptr<ZNTContactsSyncManager> kdSyncManager_;
    std::shared_ptr<ZNTFavoritesSyncManager> favoritesSyncManager_;
};
using ZNTSyncControllerRef = std::shared_ptr<ZNTSyncController>;

class ZNTSerializer : public ZWChangeSerializer {
public:
    explicit ZNTSerializer(KQDictionary options = {}) : options_(std::move(options)) {}
    static std::shared_ptr<ZNTSerializer> initWithOptions(KQDictionary options) {
        return std::make_shared<ZNTSerializer>(std::move(options));
    }

    KQData dataFromChange(const ZWChangeRef& change) override;
    ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) override;
    KQData encodeZWChangeForBackwardCompatibilityProtocolVersion(const ZWChangeRef& change,
                                                                  uint32_t protocolVersion) override;
    // Typed 2 whatever type the service passes.
    ZWChangeRef decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t protocolVersion,
                                                           int32_t changeType) override;

    const KQDictionary& options() const { return options_; }

private:
    KQDictionary options_;
};

// A change the watch sent, decoded for the receive check and then refused.
class ZNTSyContainer : public ZWChange {
public:
    // None when the bytes are not an envelope.
    static std::shared_ptr<ZNTSyContainer> initWithData(const KQData& data);

    const std::shared_ptr<ZNTPBSyncObject>& pbObject() const { return pbObject_; }
    std::string objectIdentifier() const override { return {}; }
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return static_cast<int32_t>(changeType_); }
    void setChangeType(int64_t type) { changeType_ = type; }

private:
    ZNTSyContainer() = default;
    std::shared_ptr<ZNTPBSyncObject> pbObject_;
    int64_t changeType_ = 0;
};

namespace kq::detail {
// Tests: the process-wide receive check back to "nothing received".
void resetReceivedPacketNumber();
}  // namespace kq::detail

class ZNTSyncSession : public KQObject, public ZWSessionDelegate {
    KQ_CLASS(ZNTSyncSession, KQObject)

public:
    static std::shared_ptr<ZNTSyncSession> initWithSyncController(ZNTSyncControllerRef controller);

    // The encoding the watch answered (or the test knob's), and the session's serializer.
    virtual void lateSetupForSession(const ZWSessionRef& session);

    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                           KQErrorRef* error) override;
    bool syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error) override;
    void resetDataStoreForSyncSessionCompletion(const ZWSessionRef& session, ZWCompletion completion) override;
    void syncSessionApplyChangesCompletion(const ZWSessionRef& session, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override;
    void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) override;

    const ZNTSyncControllerRef& syncController() const { return syncController_; }
    std::shared_ptr<ZNTProgressReporter> progressReporter() const;
    void setProgressReporter(std::shared_ptr<ZNTProgressReporter> reporter);
    double start() const { return start_; }
    void setStart(double start) { start_ = start; }
    uint64_t count() const { return count_; }
    KQErrorRef capturedError() const;

protected:
    ZNTSyncSession() = default;
    void setUp(ZNTSyncControllerRef controller);
    void setCapturedError(KQErrorRef error);
    void addToCount(uint64_t n) { count_ += n; }

private:
    bool isFirstEnqueue_ = true;
    std::shared_ptr<KQOSTransaction> keepAliveTransaction_;
    ZNTSyncControllerRef syncController_;
    double start_ = 0;
    std::atomic<uint64_t> count_{0};
    mutable std::mutex lock_;  // the reporter and the captured error: the producer reads across threads
    std::shared_ptr<ZNTProgressReporter> progressReporter_;
    KQErrorRef capturedError_;
};
using ZNTSyncSessionRef = std::shared_ptr<ZNTSyncSession>;

class ZNTPendrowSession : public ZNTSyncSession {
    KQ_CLASS(ZNTPendrowSession, ZNTSyncSession)

public:
    static std::shared_ptr<ZNTPendrowSession> initWithSyncController(ZNTSyncControllerRef controller);
    ~ZNTPendrowSession() override;

    void lateSetupForSession(const ZWSessionRef& session) override;
    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                           KQErrorRef* error) override;
    void syncSessionSuccessfullySynced(const ZWSessionRef&, uint64_t) override {}
    void syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) override;

    bool exitNow() const { return exitNow_; }
    // With a shadow of the caller's instead of the process-wide one (before the first enqueue).
    void setShadow(ZNTContactsShadowRef shadow) { shadow_ = std::move(shadow); }
    // With a reality of the caller's instead of a new one (before the first enqueue).
    void setReality(ZNTContactsRealityRef reality) { reality_ = std::move(reality); }

protected:
    ZNTPendrowSession() = default;

private:
    void _batchSupplier();
    // The producer's hand-over of what it collected.
    void flush(std::vector<ZNTDiffableObjectRef>& pending);
    void offerFinalObjects(const ZWEnqueueBlock& enqueue);

    KQSemaphoreRef hasBatch_;
    KQSemaphoreRef wantsBatch_;
    // Exclusive by the hand-over: the producer writes it between taking
    // wantsBatch and giving hasBatch, the consumer uses it after taking hasBatch.
    std::optional<std::deque<ZNTDiffableObjectRef>> batch_;
    ZNTContactsShadowRef shadow_;
    ZNTContactsRealityRef reality_;
    std::atomic<bool> exitNow_{false};
    std::unique_ptr<KQTransmissionLogger> transmissionLogger_;
    ZNTValidationSyncObjectRef startCensus_;
};
using ZNTPendrowSessionRef = std::shared_ptr<ZNTPendrowSession>;
