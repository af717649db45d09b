#include "faces/store/QELDCollectionCoordinator.h"

#include <set>

#include "faces/services/QELDCollectionClient.h"
#include "faces/services/QELDServiceSupport.h"
#include "faces/store/QELDActivityTracker.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQPreferences.h"

namespace {

const char* const kBusyTransaction = "com.orvane.qeld.collectioncoordinator.busy";
const char* const kCalloutTransaction = "com.orvane.qeld.collectioncoordinator.callout";
const char* const kCurateTransaction = "com.orvane.qeld.curatecollection.";

KQLogHandle logStore() { return QELLoggingObjectForDomain(8); }

struct CollectionServer {
    std::shared_ptr<KQQIPCListener> listener;
};

}  // namespace

std::string QELDCollectionClientEntitlement() {
    return KQPreferences::sharedInstance()
        ->stringForKey(QELDaemonPreferencesDomain, "CollectionClientEntitlement")
        .value_or("com.orvane.veskatimekit.collection-client");
}

void QELDCollectionCoordinator::runCollectionServer() {
    KQShared<CollectionServer>::get([] {
        auto server = std::make_shared<CollectionServer>();
        server->listener = KQQIPCListener::initWithServiceName(QELCollectionConnService);
        server->listener->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(sharedInstance()));
        server->listener->resume();
        return server;
    });
}

bool QELDCollectionCoordinator::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                                  const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!QELDPeerIsEntitled(*connection, QELDCollectionClientEntitlement(), "face collection")) return false;
    auto me = self();
    _onQueue_async([me, connection] { QELDAddClientForConnection(me, me->clients_, connection); });
    return true;
}

size_t QELDCollectionCoordinator::clientCount() {
    size_t count = 0;
    queue_->sync([&] { count = clients_.size(); });
    return count;
}

QELDCollectionCoordinator::QELDCollectionCoordinator()
    : queue_(KQQueue::serial("com.orvane.qeld.collectioncoordinator")),
      calloutQueue_(KQQueue::serial("com.orvane.qeld.collectioncoordinator.callouts")) {}

std::shared_ptr<QELDCollectionCoordinator> QELDCollectionCoordinator::init() {
    return std::shared_ptr<QELDCollectionCoordinator>(new QELDCollectionCoordinator());
}

std::shared_ptr<QELDCollectionCoordinator> QELDCollectionCoordinator::sharedInstance() {
    return KQShared<QELDCollectionCoordinator>::get([] { return init(); });
}

std::shared_ptr<QELDCollectionCoordinator> QELDCollectionCoordinator::self() {
    return std::static_pointer_cast<QELDCollectionCoordinator>(shared_from_this());
}

void QELDCollectionCoordinator::_onQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusyTransaction, std::move(block));
}

void QELDCollectionCoordinator::_onCalloutQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(calloutQueue_, kCalloutTransaction, std::move(block));
}

void QELDCollectionCoordinator::checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
    const std::string& collectionIdentifier, const std::optional<KQUUID>& deviceUUID, CheckoutHandler handler) {
    auto me = self();
    _onQueue_async([me, collectionIdentifier, deviceUUID, handler = std::move(handler)] {
        Key key{collectionIdentifier, deviceUUID};
        CheckoutHandler delivery = [me, handler](const QELDCollectionStoreRef& store) {
            me->checkoutStore(store);
            me->_onCalloutQueue_async([handler, store] { handler(store); });
        };
        auto curated = me->curatedStores_.find(key);
        if (curated != me->curatedStores_.end()) {
            delivery(curated->second);
            return;
        }
        if (me->storesBeingCurated_.count(key)) {
            me->_queue_addCheckoutHandlerForStoreKey(delivery, key);  // the running curation delivers
            return;
        }
        auto store = QELDCollectionStore::initWithCollectionIdentifierDeviceUUID(collectionIdentifier, deviceUUID);
        if (!store) {
            // The store logged why; a handler is never called without a store.
            KQLogError(logStore(), "dropping checkout of store<%@,%@>", collectionIdentifier,
                       deviceUUID ? deviceUUID->UUIDString() : std::string("(null)"));
            return;
        }
        me->_queue_addCheckoutHandlerForStoreKey(delivery, key);
        me->storesBeingCurated_[key] = store;
        me->_queue_curateStoreWithCompletion(store, [me, key, store] {
            me->curatedStores_[key] = store;
            me->storesBeingCurated_.erase(key);
            me->_queue_notifyObserversStoreCreated(store);
            me->_queue_invokeCheckoutHandlersForStoreKeyWithStore(key, store);
        });
    });
}

void QELDCollectionCoordinator::_queue_addCheckoutHandlerForStoreKey(CheckoutHandler delivery, const Key& key) {
    checkoutHandlersByStoreKey_[key].push_back(std::move(delivery));
}

void QELDCollectionCoordinator::_queue_notifyObserversStoreCreated(const QELDCollectionStoreRef& store) {
    for (const auto& observer : collectionLifecycleObservers_.allObjects()) {
        _onCalloutQueue_async([observer, store] { observer->collectionStoreHasBeenCreated(store); });
    }
}

void QELDCollectionCoordinator::_queue_invokeCheckoutHandlersForStoreKeyWithStore(const Key& key,
                                                                                  const QELDCollectionStoreRef& store) {
    auto handlers = std::move(checkoutHandlersByStoreKey_[key]);
    checkoutHandlersByStoreKey_.erase(key);
    for (const auto& delivery : handlers) delivery(store);
}

void QELDCollectionCoordinator::_queue_curateStoreWithCompletion(const QELDCollectionStoreRef& store,
                                                                 std::function<void()> completion) {
    auto it = curatorsByCollectionIdentifier_.find(store->collectionIdentifier());
    if (it == curatorsByCollectionIdentifier_.end() || !it->second) {
        store->markInitialSetupComplete();
        completion();
        return;
    }
    auto me = self();
    auto curator = it->second;
    _onCalloutQueue_async([me, curator, store, completion] {
        std::string suffix = store->collectionIdentifier();
        QELDBeginTransactionWithSuffix(kCurateTransaction, suffix);
        auto called = std::make_shared<std::atomic<bool>>(false);
        curator->curateCollectionStoreCompletion(store, [me, completion, called, suffix] {
            if (called->exchange(true)) return;  // a second call would curate twice
            me->_onQueue_async(completion);
            QELDEndTransactionWithSuffix(kCurateTransaction, suffix);
        });
    });
}

void QELDCollectionCoordinator::addCollectionLifecycleObserver(
    const std::shared_ptr<QELDCollectionLifecycleObserver>& observer) {
    auto me = self();
    std::weak_ptr<QELDCollectionLifecycleObserver> weak = observer;
    _onQueue_async([me, weak] {
        me->collectionLifecycleObservers_.add(weak.lock());
        for (const auto& [key, store] : me->curatedStores_) {
            QELDCollectionStoreRef s = store;
            me->_onCalloutQueue_async([weak, s] {
                if (auto observer = weak.lock()) observer->collectionStoreHasBeenCreated(s);
            });
        }
    });
}

void QELDCollectionCoordinator::removeCollectionLifecycleObserver(
    const std::shared_ptr<QELDCollectionLifecycleObserver>& observer) {
    queue_->sync([&] { collectionLifecycleObservers_.remove(observer); });
}

void QELDCollectionCoordinator::resetStoreDefaults(const QELDCollectionStoreRef& store) {
    auto me = self();
    _onQueue_async([me, store] {
        auto it = me->curatorsByCollectionIdentifier_.find(store->collectionIdentifier());
        if (it != me->curatorsByCollectionIdentifier_.end() && it->second) it->second->resetStoreDefaults(store);
    });
}

void QELDCollectionCoordinator::registerCuratorForCollectionIdentifier(
    const std::shared_ptr<QELDCollectionCurator>& curator, const std::string& collectionIdentifier) {
    auto me = self();
    _onQueue_async([me, curator, collectionIdentifier] { me->curatorsByCollectionIdentifier_[collectionIdentifier] = curator; });
}

void QELDCollectionCoordinator::enumerateAllStoresIncludingUnpairedWithHandler(bool includingUnpaired,
                                                                              const CheckoutHandler& handler) {
    std::set<KQUUID> known;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices()) {
        if (auto id = device ? device->pairingID() : std::nullopt) known.insert(*id);
    }
    std::vector<Key> keys;
    QELDCollectionStore::enumerateStoreIdentifiersWithBlock(
        [&](const std::string& identifier, const std::optional<KQUUID>& uuid) {
            if (!includingUnpaired && (!uuid || !known.count(*uuid))) return;
            keys.emplace_back(identifier, uuid);
        });
    for (const auto& [identifier, uuid] : keys) {
        auto ready = KQSemaphore::create(0);
        QELDCollectionStoreRef store;
        checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(identifier, uuid, [&store, ready](const QELDCollectionStoreRef& s) {
            store = s;
            ready->signal();
        });
        ready->wait();
        handler(store);
        relinquishStore(store);
    }
}

void QELDCollectionCoordinator::removeOrphanedResourceDirectories() {
    KQLogDefault(logStore(), "checking for orphaned resource directories");
    std::set<Key> onDisk;
    QELDCollectionStore::enumerateStoreIdentifiersWithBlock(
        [&](const std::string& identifier, const std::optional<KQUUID>& uuid) { onDisk.emplace(identifier, uuid); });
    std::vector<Key> candidates{{QELCollectionIdentifierPhotosFaces, std::nullopt},
                                {QELCollectionIdentifierLegacyPhotoFaces, std::nullopt}};
    if (!onDisk.empty()) {
        for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices()) {
            auto uuid = ZLVDeviceUUIDForVXDevice(device);
            if (!uuid) continue;
            for (const char* identifier : {QELCollectionIdentifierLibraryFaces, QELCollectionIdentifierPhotosFaces,
                                           QELCollectionIdentifierLegacyPhotoFaces}) {
                candidates.emplace_back(identifier, uuid);
            }
        }
    }
    for (const auto& key : candidates) {
        if (!onDisk.count(key)) continue;
        checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(
            key.first, key.second, [](const QELDCollectionStoreRef& store) { store->removeUnusedResourceDirectories(); });
    }
}
