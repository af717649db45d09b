#pragma once
// The one owner of the daemon's face collection stores: creates a store on
// first demand, has its collection's curator fill it once, then hands it to
// every waiting requester, and tells lifecycle observers of each new store.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "faces/store/QELDCollectionStore.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"

class QELDCollectionClient;

// The setting that names the entitlement a process needs to use the face
// collection service ("CollectionClientEntitlement" of the daemon's domain,
// default "com.orvane.veskatimekit.collection-client"); empty refuses all.
std::string QELDCollectionClientEntitlement();

class QELDCollectionCurator {
public:
    virtual ~QELDCollectionCurator() = default;
    // Fill or refresh the store when needed, then call the completion once, from any thread.
    virtual void curateCollectionStoreCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion) = 0;
    // Optional: nullopt when the curator does not reset stores.
    virtual std::optional<bool> resetStoreDefaults(const QELDCollectionStoreRef&) { return std::nullopt; }
};

class QELDCollectionLifecycleObserver {
public:
    virtual ~QELDCollectionLifecycleObserver() = default;
    virtual void collectionStoreHasBeenCreated(const QELDCollectionStoreRef& store) = 0;
    virtual void collectionStoreWillBePurged(const QELDCollectionStoreRef&) {}
};

class QELDCollectionCoordinator : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(QELDCollectionCoordinator, KQObject)
public:
    // Once per process: the face collection service, with the shared coordinator as delegate.
    static void runCollectionServer();
    // Only peers holding the client entitlement (a true boolean) get a client.
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    size_t clientCount();  // waits

    using CheckoutHandler = std::function<void(const QELDCollectionStoreRef& store)>;

    static std::shared_ptr<QELDCollectionCoordinator> sharedInstance();
    static std::shared_ptr<QELDCollectionCoordinator> init();

    // Returns at once; the handler runs on the callout queue with the curated store.
    void checkoutStoreForCollectionIdentifierDeviceUUIDWithHandler(const std::string& collectionIdentifier,
                                                                   const std::optional<KQUUID>& deviceUUID,
                                                                   CheckoutHandler handler);
    void checkoutStore(const QELDCollectionStoreRef&) {}
    void relinquishStore(const QELDCollectionStoreRef&) {}
    // Synchronous; never on either coordinator queue.
    void enumerateAllStoresWithHandler(const CheckoutHandler& handler) { enumerateAllStoresIncludingUnpairedWithHandler(false, handler); }
    void enumerateAllStoresIncludingUnpairedWithHandler(bool includingUnpaired, const CheckoutHandler& handler);
    void addCollectionLifecycleObserver(const std::shared_ptr<QELDCollectionLifecycleObserver>& observer);
    void removeCollectionLifecycleObserver(const std::shared_ptr<QELDCollectionLifecycleObserver>& observer);
    void resetStoreDefaults(const QELDCollectionStoreRef& store);
    void registerCuratorForCollectionIdentifier(const std::shared_ptr<QELDCollectionCurator>& curator,
                                                const std::string& collectionIdentifier);
    void removeOrphanedResourceDirectories();

    void _onQueue_async(std::function<void()> block);
    void _onCalloutQueue_async(std::function<void()> block);

protected:
    QELDCollectionCoordinator();

private:
    using Key = std::pair<std::string, std::optional<KQUUID>>;
    void _queue_addCheckoutHandlerForStoreKey(CheckoutHandler delivery, const Key& key);
    void _queue_notifyObserversStoreCreated(const QELDCollectionStoreRef& store);
    void _queue_invokeCheckoutHandlersForStoreKeyWithStore(const Key& key, const QELDCollectionStoreRef& store);
    void _queue_curateStoreWithCompletion(const QELDCollectionStoreRef& store, std::function<void()> completion);
    std::shared_ptr<QELDCollectionCoordinator> self();

    std::set<std::shared_ptr<QELDCollectionClient>> clients_;
    std::map<Key, QELDCollectionStoreRef> curatedStores_;
    std::map<Key, QELDCollectionStoreRef> storesBeingCurated_;
    std::map<Key, std::vector<CheckoutHandler>> checkoutHandlersByStoreKey_;
    std::map<std::string, std::shared_ptr<QELDCollectionCurator>> curatorsByCollectionIdentifier_;
    KQWeakSet<QELDCollectionLifecycleObserver> collectionLifecycleObservers_;
    KQQueueRef queue_;
    KQQueueRef calloutQueue_;
};
