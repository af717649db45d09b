/*
 * Ties one peer connection to one complication store. Calls from the peer move to a private serial
 * queue; registering checks a store out of the coordinator, and updates or removals that come
 * earlier are held until it arrives. Changes of the store return through the observer methods,
 * which hop to the same queue and send to the peer while the connection lives. The store, the
 * count of open checkouts and the invalidated flag change only on that queue, which takes the
 * place of a lock. Invalidation ends the exchange, gives back a store already held and calls the
 * handler.
 */
#include "faces/complications/QELDComplicationCollectionClient.h"

#include <cstdio>

#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/kits/faces/QELDefines.h"

namespace {

// The register transaction's name is kept as the daemon has always spelled it.
const char* const kRegisterTransaction = "com.orvane.qeld.complicaitoncollectionclient.register";
// The header spells the same text for actionsEnqueuedWhileWaitingForStore_, so held requests and
// queued forwards share one transaction name. Change both together.
const char* const kBusyTransaction = "com.orvane.qeld.complicationcollectionclient.busy";

KQLogHandle logClient() { return QELLoggingObjectForDomain(8); }

}  // namespace

std::shared_ptr<QELDComplicationCollectionClient> QELDComplicationCollectionClient::initWithConnection(
    const std::shared_ptr<KQQIPCConnection>& connection) {
    auto client = std::shared_ptr<QELDComplicationCollectionClient>(new QELDComplicationCollectionClient());
    client->queue_ = qeld::serialQueueForObject("com.orvane.qeld.complicationcollectionclient", client.get());
    client->connection_ = connection;
    connection->setRemoteObjectInterface(QELComplicationStoreClientInterface());
    connection->setExportedInterface(QELComplicationStoreServerInterface());
    connection->setExportedObject(client);
    // The handler holds the client weakly and so does not prolong its life; if the client is
    // already gone, the call does nothing.
    std::weak_ptr<QELDComplicationCollectionClient> weak = client;
    connection->setInvalidationHandler([weak] {
        if (auto strong = weak.lock()) strong->_handleInvalidation();
    });
    return client;
}

// Needs a shared_ptr that already owns the object, so it cannot be used from the constructor.
std::shared_ptr<QELDComplicationCollectionClient> QELDComplicationCollectionClient::self() {
    return std::static_pointer_cast<QELDComplicationCollectionClient>(shared_from_this());
}

void QELDComplicationCollectionClient::_onQueue(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusyTransaction, std::move(block));
}

void QELDComplicationCollectionClient::_performOrEnqueueAction(
    std::function<void(const QELDComplicationStoreRef&)> action) {
    auto me = self();
    // Wrapped before the hop to the queue, so the request's transaction spans the wait for the
    // queue as well as the wait for the store.
    auto wrapped = actionsEnqueuedWhileWaitingForStore_.wrap([me, action = std::move(action)] {
        // The store is looked up when the action runs, not when it was requested, so a held action
        // finds the store that has arrived since.
        if (me->complicationStore_) action(me->complicationStore_);
    });
    queue_->async([me, wrapped = std::move(wrapped)] {
        // A removal sent before any registration finds no store and no invalidation, so it is
        // held. After invalidation a request is still held while a checkout is open, because that
        // store will run it.
        if (me->complicationStore_ || (me->invalidated_ && me->checkoutsPending_ == 0)) {
            wrapped();  // after invalidation with no store coming it only closes its transaction
        } else {
            me->actionsEnqueuedWhileWaitingForStore_.hold(wrapped);
        }
    });
}

void QELDComplicationCollectionClient::registerForCollectionIdentifierDeviceUUIDWithSeqId(
    std::string collectionIdentifier, std::optional<KQUUID> deviceUUID, std::optional<uint64_t> seqId) {
    // Checked before the transaction begins, so the early return leaves nothing open.
    if (!qeld::isValidFolderName(collectionIdentifier)) {
        KQLogError(logClient(), "refusing complication register for invalid collection identifier '%@' (device %@)",
                   collectionIdentifier, qeld::uuidText(deviceUUID));
        return;
    }
    // Begun on the calling thread and ended at the close of the queued block, so it covers the
    // time the request spends in the queue.
    QELDBeginTransaction(kRegisterTransaction);
    auto me = self();
    queue_->async([me, collectionIdentifier, deviceUUID, seqId] {
        // Raised before the checkout is requested, so an invalidation that runs before the store
        // arrives sees a count above zero and keeps the held requests.
        ++me->checkoutsPending_;
        QELDComplicationStoreCoordinator::sharedInstance()
            ->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
                collectionIdentifier, deviceUUID, [me, seqId](const QELDComplicationStoreRef& store) {
                    // Hops back to the queue whichever thread delivers the store. Even if the
                    // handler is called at once, this block runs only after the one that raised
                    // the count.
                    me->queue_->async([me, store, seqId] {
                        --me->checkoutsPending_;
                        // Also after invalidation: the requests the peer sent before it left still reach
                        // the store; forwards to the peer then go nowhere.
                        me->complicationStore_ = store;
                        // Observing starts before the held requests run, so the changes they make
                        // are reported to this client too.
                        store->addObserverWithSeqId(me, seqId);
                        // Has to follow the assignment of the store: each held action reads the
                        // member and would do nothing while it is null.
                        me->actionsEnqueuedWhileWaitingForStore_.runAll();
                    });
                });
        QELDEndTransaction(kRegisterTransaction);
    });
}

void QELDComplicationCollectionClient::updateLocalizableSampleDataTemplateForClientIdentifierFamily(
    std::shared_ptr<ZLVComplicationTemplate> sampleTemplate, std::string clientIdentifier, int64_t family) {
    if (!qeld::isValidFolderName(clientIdentifier)) {
        KQLogError(logClient(), "refusing sample template for invalid client identifier '%@'", clientIdentifier);
        return;
    }
    // Captures by value, because the action may run long after this call has returned.
    _performOrEnqueueAction([sampleTemplate, clientIdentifier, family](const QELDComplicationStoreRef& store) {
        store->updateLocalizableSampleDataTemplateForClientIdentifierFamily(sampleTemplate, clientIdentifier,
                                                                            static_cast<ZLVComplicationFamily>(family));
    });
}

void QELDComplicationCollectionClient::removeComplicationForClientIdentifier(std::string clientIdentifier) {
    if (!qeld::isValidFolderName(clientIdentifier)) {
        KQLogError(logClient(), "refusing complication removal for invalid client identifier '%@'", clientIdentifier);
        return;
    }
    _performOrEnqueueAction([clientIdentifier](const QELDComplicationStoreRef& store) {
        store->removeComplicationForClientIdentifier(clientIdentifier);
    });
}

// Call it on the client queue, where invalidation clears connection_. Locking keeps the connection
// alive during the send; with no connection or no proxy the message is dropped without a word.
void QELDComplicationCollectionClient::sendToPeer(std::function<void(QELComplicationStoreClient&)> send) {
    auto connection = connection_.lock();
    if (!connection) return;
    if (auto proxy = connection->remoteObjectProxy<QELComplicationStoreClient>()) send(*proxy);
}

void QELDComplicationCollectionClient::complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(
    const QELDComplicationStoreRef&, const QELDSampleDataByClient& sampleData, uint64_t seqId) {
    KQDictionary table;
    // Copied before the hop, since the reference to the sample data is only good for the duration
    // of this call.
    for (const auto& [client, data] : sampleData) table.set(client, data);
    auto me = self();
    _onQueue([me, table, seqId] {
        me->sendToPeer([table, seqId](QELComplicationStoreClient& peer) {
            peer.loadFullCollectionWithLocalizableSampleTemplatesSeqId(table, seqId);
        });
    });
}

void QELDComplicationCollectionClient::complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
    const QELDComplicationStoreRef&, const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate,
    const std::string& clientIdentifier, ZLVComplicationFamily family, uint64_t seqId) {
    auto me = self();
    _onQueue([me, sampleTemplate, clientIdentifier, family, seqId] {
        // Capturing by reference works here because sendToPeer calls the lambda before it returns,
        // while the outer block still owns the copies.
        me->sendToPeer([&](QELComplicationStoreClient& peer) {
            peer.updateLocalizableSampleTemplateForClientIdentifierFamilySeqId(sampleTemplate, clientIdentifier,
                                                                              static_cast<int64_t>(family), seqId);
        });
    });
}

void QELDComplicationCollectionClient::complicationStoreDidRemoveComplicationForClientIdentifierSeqId(
    const QELDComplicationStoreRef&, const std::string& clientIdentifier, uint64_t seqId) {
    auto me = self();
    _onQueue([me, clientIdentifier, seqId] {
        me->sendToPeer([&](QELComplicationStoreClient& peer) {
            peer.removeComplicationForClientIdentifierSeqId(clientIdentifier, seqId);
        });
    });
}

void QELDComplicationCollectionClient::_handleInvalidation() {
    // A strong reference for the whole block: clearing the exported object releases the
    // connection's hold, which may be the last one elsewhere.
    auto me = self();
    queue_->async([me] {
        me->invalidated_ = true;
        if (auto connection = me->connection_.lock()) connection->setExportedObject(nullptr);
        me->connection_.reset();
        // Requests that wait for a store nobody asked for are dropped with their transactions; with a
        // checkout under way they run once its store arrives.
        if (me->checkoutsPending_ == 0) me->actionsEnqueuedWhileWaitingForStore_.dropAll();
        // Observing stops before the store goes back to the coordinator, and the local reference
        // keeps the store alive through both calls.
        if (auto store = me->complicationStore_) {
            store->removeObserver(me);
            QELDComplicationStoreCoordinator::sharedInstance()->relinquishStore(store);
            me->complicationStore_.reset();
        }
        // Moved out first, so the handler runs at most once and may set a new one. The member is
        // then cleared explicitly, as a moved-from std::function has no guaranteed state.
        if (auto handler = std::move(me->invalidationHandler_)) {
            me->invalidationHandler_ = nullptr;
            handler(me);
        }
    });
}
