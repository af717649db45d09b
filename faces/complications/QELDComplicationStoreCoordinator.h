#pragma once
// The one owner of the daemon's complication stores: one per collection and
// watch, made on first demand and announced to lifecycle observers before
// anyone receives it; also runs the complication store service.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "faces/complications/QELDComplicationStore.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"

class QELDComplicationCollectionClient;

// The setting naming the entitlement a process needs to use the complication
// store service ("ComplicationStoreClientEntitlement" of the daemon's domain,
// default "com.orvane.veskatimekit.complicationstore-client"); empty refuses all.
std::string QELDComplicationStoreClientEntitlement();

class QELDComplicationCollectionLifecycleObserver {
public:
    virtual ~QELDComplicationCollectionLifecycleObserver() = default;
    virtual void complicationCollectionStoreHasBeenCreated(const QELDComplicationStoreRef& store) = 0;
    virtual void complicationCollectionStoreWillBePurged(const QELDComplicationStoreRef&) {}
};

class QELDComplicationStoreCoordinator : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(QELDComplicationStoreCoordinator, KQObject)
public:
    using CheckoutHandler = std::function<void(const QELDComplicationStoreRef& store)>;

    static std::shared_ptr<QELDComplicationStoreCoordinator> sharedInstance();
    static std::shared_ptr<QELDComplicationStoreCoordinator> init();
    // Once per process: the complication store service, with the shared coordinator as delegate.
    static void runComplicationStoreServer();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    // Returns at once; the handler runs on the callout queue with the store.
    void checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(const std::string& collectionIdentifier,
                                                                              const std::optional<KQUUID>& deviceUUID,
                                                                              CheckoutHandler handler);
    void checkoutStore(const QELDComplicationStoreRef&) {}
    void relinquishStore(const QELDComplicationStoreRef&) {}
    void addComplicationCollectionLifecycleObserver(
        const std::shared_ptr<QELDComplicationCollectionLifecycleObserver>& observer);
    void removeComplicationCollectionLifecycleObserver(
        const std::shared_ptr<QELDComplicationCollectionLifecycleObserver>& observer);  // waits
    size_t clientCount();  // waits

    void _onQueue_async(std::function<void()> block);
    void _onCalloutQueue_async(std::function<void()> block);

protected:
    QELDComplicationStoreCoordinator();

private:
    using Key = std::pair<std::string, std::optional<KQUUID>>;
    std::shared_ptr<QELDComplicationStoreCoordinator> self();
    void _queue_notifyObserversStoreCreated(const QELDComplicationStoreRef& store);

    std::set<std::shared_ptr<QELDComplicationCollectionClient>> clients_;
    std::map<Key, QELDComplicationStoreRef> stores_;
    KQWeakSet<QELDComplicationCollectionLifecycleObserver> collectionLifecycleObservers_;
    KQQueueRef queue_;
    KQQueueRef calloutQueue_;
};
