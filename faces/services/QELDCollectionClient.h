#pragma once
// One per accepted connection of the face collection service: forwards the
// process's requests to the store it registered for, and every change of
// that store back to the process, with the store's sequence numbers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/services/QELDServiceSupport.h"
#include "faces/store/QELDCollectionStore.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"

class QELDCollectionClient : public KQObject, public QELCollectionServer, public QELDCollectionStoreObserver {
    KQ_CLASS(QELDCollectionClient, KQObject)
public:
    using InvalidationHandler = std::function<void(const std::shared_ptr<QELDCollectionClient>& client)>;

    // Sets up the connection's interfaces and exported object; does not resume it.
    static std::shared_ptr<QELDCollectionClient> initWithConnection(const std::shared_ptr<KQQIPCConnection>& connection);

    // Called once, on the client queue, after the connection was invalidated.
    void setInvalidationHandler(InvalidationHandler handler);

    // QELCollectionServer
    void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                            std::optional<KQUUID> deviceUUID,
                                                            std::optional<uint64_t> seqId) override;
    void setSelectedFaceUUID(std::optional<KQUUID> uuid) override;
    void setOrderedFaceUUIDs(KQArray uuids) override;
    void updateFaceForUUIDWithConfiguration(KQUUID uuid, std::shared_ptr<QELFaceConfiguration> configuration) override;
    void updateFaceForUUIDWithResourceDirectory(KQUUID uuid, std::optional<std::string> resourceDirectory) override;
    void upgradeFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) override;
    void addFaceForUUID(std::shared_ptr<QELFace> face, KQUUID uuid) override;
    void removeFaceForUUID(KQUUID uuid) override;
    void resetCollection() override;
    void flushUpdatesWithIdentifier(std::string identifier) override;
    void faceNamesForStylesCompletion(KQArray styles, std::function<void(KQDictionary names)> completion) override;

    // QELDCollectionStoreObserver
    QELD_COLLECTION_STORE_OBSERVER_OVERRIDES
    std::optional<bool> resetCollectionStore(const QELDCollectionStoreRef& store) override;

    void _handleInvalidation();
    void _performOrEnqueueAction(std::function<void(const QELDCollectionStoreRef& store)> action);
    // Stops following the store and gives its checkout back (on the queue).
    void _leaveStore();
    void _onQueue(std::function<void()> block);

protected:
    QELDCollectionClient() = default;

private:
    std::shared_ptr<QELDCollectionClient> self();
    // "<collection,device>" of the registered store.
    std::string storeText(const QELDCollectionStoreRef& store) const;
    // Sends a change through the plain proxy; nothing without a connection.
    void sendToProcess(std::function<void(QELCollectionClient&)> send);
    // Sends a change that the process acknowledges; the acknowledgement runs
    // once whether the process answers or the message fails, and at once
    // when there is no connection left to send on.
    void sendAcknowledgedToProcess(QELDAcknowledge acknowledge,
                                   std::function<void(QELCollectionClient&, std::function<void()>)> send);
    // A folder named by the process is copied only when its user may read all of it.
    bool peerMayReadDirectory(const std::optional<std::string>& directory, const char* request);

    // Weak: the connection keeps itself alive until it is invalidated and
    // holds the client as its exported object.
    std::weak_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
    QELDCollectionStoreRef collectionStore_;
    bool invalidated_ = false;
    int checkoutsPending_ = 0;
    QELDWaitingRequests actionsEnqueuedWhileWaitingForStore_{"com.orvane.qeld.collectionclient.busy"};
    InvalidationHandler invalidationHandler_;
    uint32_t peerUID_ = 0;
};
