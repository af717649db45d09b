#pragma once

// The engine's observer of calendar-database changes. So far only what the
// event store needs of it: made with the event store's queue and the
// environment, the event store as its weak database controller, its
// change-tracking client name, and the report of changes to its delegate.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class ZAVEnvironment;
class ZAVEventStore;
class ZAVChangeObserver;

inline constexpr const char ZAVChangeObserverClientNamePrefix[] = "com.orvane.datebooksync.changeobserver.";

class ZAVChangeObserverDelegate {
public:
    virtual ~ZAVChangeObserverDelegate() = default;
    virtual void changeObserverDidObserveChanges(ZAVChangeObserver& observer) = 0;
};

class ZAVChangeObserver : public KQObject {
    KQ_CLASS(ZAVChangeObserver, KQObject)

public:
    // `queue` nil: the main queue.
    static std::shared_ptr<ZAVChangeObserver> initWithQueueEnvironment(KQQueueRef queue,
                                                                      const std::shared_ptr<ZAVEnvironment>& environment);

    std::shared_ptr<ZAVEventStore> weakDatabaseController() const { return controller_.lock(); }
    void setWeakDatabaseController(const std::shared_ptr<ZAVEventStore>& controller) { controller_ = controller; }
    std::shared_ptr<ZAVEventStore> databaseController() const { return weakDatabaseController(); }
    void setDelegate(const std::shared_ptr<ZAVChangeObserverDelegate>& delegate) { delegate_ = delegate; }
    const KQQueueRef& queue() const { return queue_; }

    // "com.orvane.datebooksync.changeobserver." and the pairing's UUID, made
    // once (on the key queue) and kept; the UUID part is empty while no
    // pairing is known.
    std::string clientName();
    // Tells the delegate, without any test.
    void _sendChangesIfAvailable();

protected:
    ZAVChangeObserver() = default;

private:
    KQQueueRef queue_;
    KQQueueRef keyQueue_;
    std::weak_ptr<ZAVEnvironment> environment_;
    std::weak_ptr<ZAVEventStore> controller_;
    std::weak_ptr<ZAVChangeObserverDelegate> delegate_;
    std::optional<std::string> clientName_;
};
