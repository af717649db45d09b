#pragma once
// Keeps each paired watch's face library and complication store in step
// with the watch. Every store change becomes a message on that watch's
// persisted outgoing list and a sync request; an outgoing session hands the
// listed messages out with their payloads read from the store at that
// moment; what the watch sends is persisted and applied only once its
// session has ended well. Changes applied from the watch come back only as
// "did suppress" numbers, so they are never sent back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/sync/QELDMessageList.h"
#include "faces/sync/QELDTandemlinkWrapper.h"
#include "platform/kits/registry/VXDevice.h"

class QELDSyncController : public KQObject,
                           public QELDCollectionLifecycleObserver,
                           public QELDComplicationCollectionLifecycleObserver,
                           public QELDCollectionStoreSyncObserver,
                           public QELDComplicationStoreSyncObserver,
                           public QELDSyncDelegate,
                           public VXDevicePropertyObserver {
    KQ_CLASS(QELDSyncController, KQObject)
public:
    // A watch's device key; none stands for the global stores ("Global").
    using DeviceKey = std::optional<KQUUID>;

    static std::shared_ptr<QELDSyncController> sharedInstance();
    // A controller over the shared coordinators; sharedInstance makes the one.
    static std::shared_ptr<QELDSyncController> init();
    // Deletes the sync data of every watch whose UUID is not in the set.
    static void cleanupOrphanedSyncDirectoriesWithCurrentDeviceUUIDs(const std::set<KQUUID>& uuids);
    // "<home>/Sync/<UUID>" or "<home>/Sync/Global".
    static std::string syncDirectoryForDeviceUUID(const DeviceKey& deviceUUID);

    // Store lifecycle.
    void collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) override;
    void collectionStoreWillBePurged(const QELDCollectionStoreRef& store) override;
    void complicationCollectionStoreHasBeenCreated(const QELDComplicationStoreRef& store) override;
    void complicationCollectionStoreWillBePurged(const QELDComplicationStoreRef& store) override;

    // Face store sync observer.
    QELD_COLLECTION_STORE_OBSERVER_OVERRIDES
    void collectionStoreDidSuppressNotificationForSeqId(const QELDCollectionStoreRef& store, uint64_t seqId) override;

    // Complication store sync observer.
    void complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(
        const QELDComplicationStoreRef& store, const QELDSampleDataByClient& sampleData, uint64_t seqId) override;
    void complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        const QELDComplicationStoreRef& store, const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
        const std::string& clientIdentifier, ZLVComplicationFamily family, uint64_t seqId) override;
    void complicationStoreDidRemoveComplicationForClientIdentifierSeqId(const QELDComplicationStoreRef& store,
                                                                        const std::string& clientIdentifier,
                                                                        uint64_t seqId) override;
    void complicationStoreDidSuppressNotificationForSeqId(const QELDComplicationStoreRef& store, uint64_t seqId) override;

    // Registry: a watch's build changed.
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;

    // The face sync service's side.
    void outgoingSyncSessionDidStart(bool isResetSync) override;
    std::shared_ptr<QELDSyncMessage> outgoingSyncSessionGetNextMessage() override;
    void outgoingSyncSessionDidEndWithError(bool success, const KQErrorRef& error) override;
    void incomingSyncSessionDidStart(bool isResetSync) override;
    bool incomingSyncSessionApplyMessage(const std::shared_ptr<QELDSyncMessage>& message) override;
    bool incomingSyncSessionResetDataStoreWithError(KQErrorRef* error) override;
    void incomingSyncSessionDidEndWithError(bool success, const KQErrorRef& error) override;
    void incomingLibraryValidationMessage(const std::string& hash) override;

    const std::shared_ptr<QELDTandemlinkWrapper>& tandemlinkWrapper() const { return tandemlinkWrapper_; }
    const KQQueueRef& queue() const { return queue_; }

    // Queue work (run on queue()).
    void _onQueue_async(std::function<void()> block);
    void _queue_beginGuardingOutgoingSessionRequest();
    void _queue_endGuardingOutgoingSessionRequest();
    bool _queue_isGuardingOutgoingSessionRequest() const { return guardingOutgoingSessionRequest_; }
    QELDCollectionStoreRef _queue_checkoutLibraryStoreForDeviceUUID(const DeviceKey& deviceUUID);
    QELDComplicationStoreRef _queue_checkoutComplicationStoreForDeviceUUID(const DeviceKey& deviceUUID);
    std::shared_ptr<QELDMessageList> _queue_outgoingMessageListForDeviceUUID(const DeviceKey& deviceUUID);
    std::shared_ptr<QELDMessageList> _queue_incomingMessageListForDeviceUUID(const DeviceKey& deviceUUID);
    std::shared_ptr<QELDStoreStatus> _queue_storeStatusForDeviceUUID(const DeviceKey& deviceUUID);
    std::shared_ptr<QELDStoreStatus> _queue_complicationStoreStatusForDeviceUUID(const DeviceKey& deviceUUID);
    void _queue_requestSyncIfNecessary() { _queue_requestSyncIfNecessaryAndForceDeltaRequestOtherwise(false); }
    void _queue_requestSyncIfNecessaryAndForceDeltaRequestOtherwise(bool force);
    void _queue_applyIncomingMessageLists();
    void _queue_applyIncomingMessageListCollectionStoreComplicationStoreStoreStatus(
        const std::shared_ptr<QELDMessageList>& list, const QELDCollectionStoreRef& store,
        const QELDComplicationStoreRef& complicationStore, const std::shared_ptr<QELDStoreStatus>& status);
    bool _queue_applyResetMessageListCollectionStoreComplicationStore(const std::shared_ptr<QELDMessageList>& list,
                                                                      const QELDCollectionStoreRef& store,
                                                                      const QELDComplicationStoreRef& complicationStore);
    bool _queue_applyDeltaMessageListCollectionStoreComplicationStore(const std::shared_ptr<QELDMessageList>& list,
                                                                      const QELDCollectionStoreRef& store,
                                                                      const QELDComplicationStoreRef& complicationStore);
    void _queue_addPayloadToMessageWithFaceStoreComplicationStore(const std::shared_ptr<QELDSyncMessage>& message,
                                                                  const QELDCollectionStoreRef& store,
                                                                  const QELDComplicationStoreRef& complicationStore);
    void _queue_executeIfSyncQueuesAreEmpty(const std::function<void()>& block);

protected:
    QELDSyncController();

private:
    void setUp();
    std::shared_ptr<QELDSyncController> self();
    void loadPersistedState();
    void clearSessionFields();
    // Appends the messages, records the number and asks for a sync, on the queue.
    void listChange(const DeviceKey& deviceUUID, bool complication, std::vector<std::shared_ptr<QELDSyncMessage>> messages,
                    uint64_t seqId, QELDAcknowledge acknowledge = nullptr);
    void recordSeqId(const DeviceKey& deviceUUID, bool complication, uint64_t seqId);

    std::shared_ptr<QELDTandemlinkWrapper> tandemlinkWrapper_;
    KQQueueRef queue_;
    std::map<DeviceKey, std::shared_ptr<QELDMessageList>> outgoingMessageLists_;
    std::map<DeviceKey, std::shared_ptr<QELDMessageList>> incomingMessageLists_;
    std::map<DeviceKey, std::shared_ptr<QELDStoreStatus>> storeStatuses_;
    std::map<DeviceKey, std::shared_ptr<QELDStoreStatus>> complicationStoreStatuses_;
    // Weak: each store holds this controller as its sync observer, and the
    // coordinators own the stores.
    std::map<DeviceKey, std::weak_ptr<QELDCollectionStore>> stores_;
    std::map<DeviceKey, std::weak_ptr<QELDComplicationStore>> complicationStores_;
    bool guardingOutgoingSessionRequest_ = false;
    std::shared_ptr<QELDMessageList> sessionMessageList_;
    std::shared_ptr<QELDStoreStatus> sessionStoreStatus_;
    std::shared_ptr<QELDStoreStatus> sessionComplicationStoreStatus_;
    QELDCollectionStoreRef sessionStore_;
    QELDComplicationStoreRef sessionComplicationStore_;
    bool sessionIsResetSync_ = false;
    uint64_t estimatedNumberOfMessagesToSend_ = 0;
    uint64_t countOfSentMessages_ = 0;
    std::shared_ptr<QELDMessageListEnumerator> outgoingSessionMessageEnumerator_;
    // Watches whose build this controller already follows.
    std::set<KQUUID> buildObservedDevices_;
};
