#pragma once
// One per accepted connection of the complication store service: registers
// for one watch's complication store, forwards the peer's updates and
// removals to it, and every change of the store back to the peer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faces/complications/QELDComplicationStore.h"
#include "faces/services/QELDServiceSupport.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"

class QELDComplicationCollectionClient : public KQObject,
                                         public QELComplicationStoreServer,
                                         public QELDComplicationStoreObserver {
    KQ_CLASS(QELDComplicationCollectionClient, KQObject)
public:
    using InvalidationHandler = std::function<void(const std::shared_ptr<QELDComplicationCollectionClient>& client)>;

    // Sets up the connection's interfaces and exported object; does not resume it.
    static std::shared_ptr<QELDComplicationCollectionClient> initWithConnection(
        const std::shared_ptr<KQQIPCConnection>& connection);
    // Called once, on the client queue, after the connection was invalidated.
    void setInvalidationHandler(InvalidationHandler handler) { invalidationHandler_ = std::move(handler); }
    const InvalidationHandler& invalidationHandler() const { return invalidationHandler_; }

    // QELComplicationStoreServer
    void registerForCollectionIdentifierDeviceUUIDWithSeqId(std::string collectionIdentifier,
                                                            std::optional<KQUUID> deviceUUID,
                                                            std::optional<uint64_t> seqId) override;
    void updateLocalizableSampleDataTemplateForClientIdentifierFamily(
        std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier, int64_t family) override;
    void removeComplicationForClientIdentifier(std::string clientIdentifier) override;

    // QELDComplicationStoreObserver
    void complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(
        const QELDComplicationStoreRef& store, const QELDSampleDataByClient& sampleData, uint64_t seqId) override;
    void complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        const QELDComplicationStoreRef& store, const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
        const std::string& clientIdentifier, ZLVComplicationFamily family, uint64_t seqId) override;
    void complicationStoreDidRemoveComplicationForClientIdentifierSeqId(const QELDComplicationStoreRef& store,
                                                                        const std::string& clientIdentifier,
                                                                        uint64_t seqId) override;

    void _handleInvalidation();
    void _performOrEnqueueAction(std::function<void(const QELDComplicationStoreRef& store)> action);
    void _onQueue(std::function<void()> block);

protected:
    QELDComplicationCollectionClient() = default;

private:
    std::shared_ptr<QELDComplicationCollectionClient> self();
    void sendToPeer(std::function<void(QELComplicationStoreClient&)> send);

    // Weak: the connection keeps itself alive until it is invalidated and
    // holds the client as its exported object.
    std::weak_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
    QELDComplicationStoreRef complicationStore_;
    QELDWaitingRequests actionsEnqueuedWhileWaitingForStore_{"com.orvane.qeld.complicationcollectionclient.busy"};
    InvalidationHandler invalidationHandler_;
    bool invalidated_ = false;
    int checkoutsPending_ = 0;  // registrations whose store has not arrived yet
};
