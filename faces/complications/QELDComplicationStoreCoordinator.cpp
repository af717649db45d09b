/*
 * Hands out complication stores from a map that is read and changed on one serial queue, while
 * handlers and observer callbacks run on a second one. A checkout looks up its key on the first
 * queue, creates the store if the key is new, queues the creation notices and then queues its
 * handler, so the order of queueing decides what callers see. The same coordinator accepts service
 * connections and keeps their clients in a set guarded by the first queue.
 */
#include "faces/complications/QELDComplicationStoreCoordinator.h"

#include "faces/complications/QELDComplicationCollectionClient.h"
#include "faces/services/QELDServiceSupport.h"
#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/prefs/KQPreferences.h"

namespace {

const char* const kBusyTransaction = "com.orvane.qeld.complicationcollectioncoordinator.busy";
const char* const kCalloutTransaction = "com.orvane.qeld.complicationcollectioncoordinator.callout";

KQLogHandle logStore() { return QELLoggingObjectForDomain(8); }

struct ComplicationStoreServer {
    std::shared_ptr<KQQIPCListener> listener;
};

}  // namespace

std::string QELDComplicationStoreClientEntitlement() {
    return KQPreferences::sharedInstance()
        ->stringForKey(QELDaemonPreferencesDomain, "ComplicationStoreClientEntitlement")
        .value_or("com.orvane.veskatimekit.complicationstore-client");
}

// queue_ guards clients_, stores_ and the observers. calloutQueue_ runs the callers' code, so a
// slow handler delays later callouts but not the lookups.
QELDComplicationStoreCoordinator::QELDComplicationStoreCoordinator()
    : queue_(KQQueue::serial("com.orvane.qeld.complicationcollectioncoordinator")),
      calloutQueue_(KQQueue::serial("com.orvane.qeld.complicationcollectioncoordinator.callouts")) {}

std::shared_ptr<QELDComplicationStoreCoordinator> QELDComplicationStoreCoordinator::init() {
    return std::shared_ptr<QELDComplicationStoreCoordinator>(new QELDComplicationStoreCoordinator());
}

std::shared_ptr<QELDComplicationStoreCoordinator> QELDComplicationStoreCoordinator::sharedInstance() {
    return KQShared<QELDComplicationStoreCoordinator>::get([] { return init(); });
}

std::shared_ptr<QELDComplicationStoreCoordinator> QELDComplicationStoreCoordinator::self() {
    // Needs a shared_ptr that already owns the object, so it cannot be used from the constructor.
    return std::static_pointer_cast<QELDComplicationStoreCoordinator>(shared_from_this());
}

void QELDComplicationStoreCoordinator::runComplicationStoreServer() {
    KQShared<ComplicationStoreServer>::get([] {
        auto server = std::make_shared<ComplicationStoreServer>();
        server->listener = KQQIPCListener::initWithServiceName(QELComplicationStoreConnService);
        // The delegate is set before resume(), since a connection may arrive as soon as the
        // listener runs.
        server->listener->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(sharedInstance()));
        server->listener->resume();
        return server;
    });
}

void QELDComplicationStoreCoordinator::_onQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusyTransaction, std::move(block));
}

void QELDComplicationStoreCoordinator::_onCalloutQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(calloutQueue_, kCalloutTransaction, std::move(block));
}

bool QELDComplicationStoreCoordinator::listenerShouldAcceptNewConnection(
    const std::shared_ptr<KQQIPCListener>&, const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!QELDPeerIsEntitled(*connection, QELDComplicationStoreClientEntitlement(), "complication store")) return false;
    auto me = self();
    // The answer does not wait for the client to join clients_. The block holds me, so the
    // coordinator lives until it has run.
    _onQueue_async([me, connection] { QELDAddClientForConnection(me, me->clients_, connection); });
    return true;
}

size_t QELDComplicationStoreCoordinator::clientCount() {
    size_t count = 0;
    // Waits for the blocks queued before it, so a connection accepted just earlier is counted.
    // Called from queue_ itself it would wait for its own block.
    queue_->sync([&] { count = clients_.size(); });
    return count;
}

void QELDComplicationStoreCoordinator::checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
    const std::string& collectionIdentifier, const std::optional<KQUUID>& deviceUUID, CheckoutHandler handler) {
    auto me = self();
    _onQueue_async([me, collectionIdentifier, deviceUUID, handler = std::move(handler)] {
        // A checkout without a device has a key of its own: "RemoteComplications" with nullopt and
        // "RemoteComplications" with a UUID are two entries and two stores.
        Key key{collectionIdentifier, deviceUUID};
        auto found = me->stores_.find(key);
        QELDComplicationStoreRef store;
        if (found != me->stores_.end()) {
            store = found->second;
        } else {
            store = QELDComplicationStore::initWithCollectionIdentifierDeviceUUID(collectionIdentifier, deviceUUID);
            if (!store) {
                // The store logged why; a handler is never called without a store.
                KQLogError(logStore(), "dropping checkout of complication store<%@,%@>", collectionIdentifier,
                           qeld::uuidText(deviceUUID));
                return;
            }
            // Kept only once it has opened, so a key that failed is tried again by the next
            // checkout.
            me->stores_[key] = store;
            // Must come before the handler is queued below: the callout queue keeps order, so
            // observers hear of a new store before its first receiver has it.
            me->_queue_notifyObserversStoreCreated(store);
        }
        me->checkoutStore(store);
        me->_onCalloutQueue_async([handler, store] { handler(store); });
    });
}

void QELDComplicationStoreCoordinator::_queue_notifyObserversStoreCreated(const QELDComplicationStoreRef& store) {
    for (const auto& observer : collectionLifecycleObservers_.allObjects()) {
        // The block holds the observer itself, so an observer found here stays alive until it has
        // been told.
        _onCalloutQueue_async([observer, store] { observer->complicationCollectionStoreHasBeenCreated(store); });
    }
}

void QELDComplicationStoreCoordinator::addComplicationCollectionLifecycleObserver(
    const std::shared_ptr<QELDComplicationCollectionLifecycleObserver>& observer) {
    auto me = self();
    std::weak_ptr<QELDComplicationCollectionLifecycleObserver> weak = observer;
    _onQueue_async([me, weak] {
        // Joining and replaying happen in one block on queue_, so no store can be created in
        // between: earlier ones come from the loop, later ones from
        // _queue_notifyObserversStoreCreated().
        me->collectionLifecycleObservers_.add(weak.lock());
        for (const auto& [key, store] : me->stores_) {
            // A named copy, because a structured binding cannot be captured by a lambda before
            // C++20.
            QELDComplicationStoreRef s = store;
            me->_onCalloutQueue_async([weak, s] {
                if (auto observer = weak.lock()) observer->complicationCollectionStoreHasBeenCreated(s);
            });
        }
    });
}

void QELDComplicationStoreCoordinator::removeComplicationCollectionLifecycleObserver(
    const std::shared_ptr<QELDComplicationCollectionLifecycleObserver>& observer) {
    // Notices already on the callout queue are not withdrawn and can still reach the observer
    // after this returns.
    queue_->sync([&] { collectionLifecycleObservers_.remove(observer); });
}
