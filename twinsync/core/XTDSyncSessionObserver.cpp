/*
 * Relays the scheduler's sync session to a remote progress client, and holds an active-device
 * assertion while a non-reunion session runs. Scheduler callbacks and an entitled client's
 * requests hop onto the observer's serial queue, so messages leave in the order they were queued
 * and lastSentSession_ needs no lock. That field lets a check-in skip a session the client already
 * has. The assertion manager has no queue of its own: it works on the scheduler's, where
 * pendingSession_ decides whether a late assertion is kept or released. In both classes the clear
 * callback finishes by running the block it was given.
 */
#include "twinsync/core/XTDSyncSessionObserver.h"

#include "platform/core/KQFormat.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "twinsync/core/XTDSyncStateManager.h"

KQ_REGISTER_CLASS(XTDSyncSessionObserver)
KQ_REGISTER_CLASS(XTDSwitchAssertionManager)

namespace {

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

// Exported in place of the observer, so the connection's hold on it is the
// only one and ends with the connection.
class Provider : public XTYSyncSessionProviderInterface {
public:
    explicit Provider(std::shared_ptr<XTDSyncSessionObserver> target) : target_(std::move(target)) {}
    void checkin(std::function<void(bool)> reply) override { target_->checkin(std::move(reply)); }
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override {
        target_->requestActiveSyncSessionWithCompletion(std::move(reply));
    }

private:
    std::shared_ptr<XTDSyncSessionObserver> target_;
};

}  // namespace

// Sets the observer up in full, queue included, before the connection is resumed, because a
// request may arrive as soon as it is. The scheduler is joined last. scheduler_ stays null for a
// client without the entitlement, so code that uses it must check it or isClientEntitled_ first.
std::shared_ptr<XTDSyncSessionObserver> XTDSyncSessionObserver::initWithQIPCConnection(
    const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDebug(log(), "XTDSyncSessionObserver: init called");
    auto observer = std::shared_ptr<XTDSyncSessionObserver>(new XTDSyncSessionObserver());
    KQValue entitlement = connection->valueForEntitlement(XTYProgressObserverEntitlement);
    // Only a numeric, non-zero entitlement counts; one that is absent or of another type, such as
    // a string, leaves the client refused.
    observer->isClientEntitled_ = entitlement.isNumber() && entitlement.boolValue();
    if (observer->isClientEntitled_) observer->scheduler_ = XTDScheduler::sharedScheduler();
    else
        KQCallerLogError(log(), "Client %{public}@ is not entitled to be a progress observer",
                         connection->processIdentifier());
    observer->connection_ = connection;
    observer->queue_ = KQQueue::serial("com.orvane.syncsessionobserver", KQQueueAttributes::autoreleasing());
    // The connection stores the handler below, so a strong reference to the connection there would
    // be a cycle that keeps it alive.
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    std::weak_ptr<XTDSyncSessionObserver> weakObserver = observer;
    connection->setInvalidationHandler([weakConnection, weakObserver] {
        KQLogDefault(log(), "XTDSyncSessionObserver: invalidation handler called");
        if (auto o = weakObserver.lock(); o && o->scheduler_) o->scheduler_->removeSchedulerObserver(o);
        // Drops the Provider, and with it the strong reference to the observer that the connection
        // was holding.
        if (auto c = weakConnection.lock()) c->setExportedObject(nullptr);
    });
    connection->setExportedInterface(XTYSyncSessionProviderQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYSyncSessionProviderInterface>(std::make_shared<Provider>(observer)));
    connection->setRemoteObjectInterface(XTYSyncSessionObserverQIPCInterface());
    connection->resume();
    if (observer->scheduler_) observer->scheduler_->addSchedulerObserver(observer);
    return observer;
}

// Null once the connection is gone, so each caller tests the proxy before sending.
std::shared_ptr<XTYSyncSessionObserverInterface> XTDSyncSessionObserver::observer() {
    auto c = connection_.lock();
    return c ? c->remoteObjectProxy<XTYSyncSessionObserverInterface>() : nullptr;
}

// A refusal is answered at once on the calling thread. Otherwise the reply goes first and the
// running session follows as a separate update, if the client does not have it yet.
void XTDSyncSessionObserver::checkin(std::function<void(bool)> reply) {
    if (!isClientEntitled_) return reply(false);
    auto s = self();
    queue_->async([s, reply = std::move(reply)] {
        reply(true);
        auto current = s->scheduler_->syncSession();
        // The pointer test comes first and also covers two nulls: a new client checking in while
        // nothing runs gets no update. Distinct objects are sent only if XTYSessionsEqual finds
        // them different.
        if (current != s->lastSentSession_ && !XTYSessionsEqual(current, s->lastSentSession_)) {
            if (auto o = s->observer()) o->updateSyncSession(current);
            s->lastSentSession_ = current;
        }
    });
}

void XTDSyncSessionObserver::requestActiveSyncSessionWithCompletion(
    std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) {
    auto s = self();
    auto c = connection_.lock();
    // Read before the hop, since the connection may be gone when the block runs; 0 then stands in
    // for the pid in the error text.
    const int32_t pid = c ? c->processIdentifier() : 0;
    queue_->async([s, pid, reply = std::move(reply)] {
        // Must come before scheduler_ is used, as that is null for an unentitled client.
        if (!s->isClientEntitled_) {
            auto error = KQError::make(XTYErrorDomain, XTYErrorMissingEntitlement,
                                       {{KQLocalizedDescriptionKey,
                                         KQFormat("Client for pid %@ is missing entitlement %@", pid,
                                                  std::string(XTYProgressObserverEntitlement))}});
            return reply(nullptr, std::nullopt, error);
        }
        auto current = s->scheduler_->syncSession();
        // An entitled client gets a set even when no watch has finished, in which case it is
        // empty; nullopt is sent only with the refusal above.
        KQSet synced;
        auto manager = XTDSyncStateManager::sharedSyncStateManager();
        // Each completeness check waits on the state manager's own queue, so this block must never
        // be run on that queue.
        for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices())
            if (device->pairingID() && manager->isSyncCompleteForPairingID(device->pairingID()))
                synced.add(*device->pairingID());
        reply(current, synced, nullptr);
        // The reply counts as a delivery, so a check-in that follows does not push the same
        // session again.
        s->lastSentSession_ = current;
    });
}

void XTDSyncSessionObserver::send(const XTYSyncSessionRef& session) {
    if (auto o = observer()) o->updateSyncSession(session);
    lastSentSession_ = session;
}

void XTDSyncSessionObserver::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                           const XTYSyncSessionRef& session) {
    auto s = self();
    queue_->async([s, session] {
        if (auto o = s->observer()) o->syncSessionWillStart(session);
        // A start already carries the session, so a later check-in need not repeat it as an
        // update.
        s->lastSentSession_ = session;
    });
}

void XTDSyncSessionObserver::schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                                     const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    auto s = self();
    auto session = update->updatedSession();
    queue_->async([s, session] { s->send(session); });
}

// The block runs on this queue after the end has been sent, and so behind any start or update
// queued earlier. It runs even if the client is gone, so the party waiting on it is not held up.
void XTDSyncSessionObserver::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&,
                                                                   const XTYSyncSessionRef& session,
                                                                   std::function<void()> block) {
    auto s = self();
    queue_->async([s, session, block = std::move(block)] {
        if (auto o = s->observer()) o->invalidateSyncSession(session);
        block();
    });
}

// ---- switch assertion

std::shared_ptr<XTDSwitchAssertionManager> XTDSwitchAssertionManager::init() {
    auto manager = std::shared_ptr<XTDSwitchAssertionManager>(new XTDSwitchAssertionManager());
    XTDScheduler::sharedScheduler()->addSchedulerObserver(manager);
    return manager;
}

void XTDSwitchAssertionManager::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                                              const XTYSyncSessionRef& session) {
    if (session->syncSessionType() == XTYSyncSessionType::Reunion) return;
    KQLogDefault(log(), "XTDSwitchAssertionManager: Not a reunion sync, enabling switch assertion");
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto device = registry->deviceForPairingID(session->pairingIdentifier());
    if (!device) {
        KQLogDefault(log(), "XTDSwitchAssertionManager: Could not find VXDevice for sync");
        return;
    }
    KQLogDefault(log(), "XTDSwitchAssertionManager: Found VXDevice for sync");
    const KQUUID sessionID = session->sessionIdentifier();
    // Set before the registry is asked, so that even an immediate answer finds its session
    // pending.
    pendingSession_ = sessionID;
    // The request holds the manager weakly; if the manager is gone when the answer comes, the
    // assertion is released instead of stored.
    std::weak_ptr<XTDSwitchAssertionManager> weak = std::static_pointer_cast<XTDSwitchAssertionManager>(shared_from_this());
    KQQueueRef queue = scheduler->queue();
    registry->setActivePairedDeviceWithActiveDeviceAssertionHandler(
        device, [weak, queue, sessionID](KQErrorRef error, std::shared_ptr<VXActiveDeviceAssertion> assertion) {
            KQLogDefault(log(), "XTDSwitchAssertionManager: Got switch assertion %@ with error %@",
                         assertion ? assertion->description() : std::string("(null)"),
                         error ? error->description() : std::string("(null)"));
            // Moves the answer to the scheduler's queue, so storing it cannot overlap with the
            // clear callback that releases it.
            queue->async([weak, sessionID, assertion] {
                auto self = weak.lock();
                // Comparing identifiers matters when sessions follow closely. If A is cleared and
                // B starts before A's assertion arrives, pendingSession_ holds B, so A's assertion
                // is released and B's is still awaited.
                if (self && self->pendingSession_ == sessionID) {
                    self->assertion_ = assertion;
                } else if (assertion) {
                    // Its session is gone: holding it would pin the watch for ever.
                    KQLogDefault(log(), "XTDSwitchAssertionManager: Releasing switch assertion");
                    assertion->invalidate();
                }
            });
        });
}

void XTDSwitchAssertionManager::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&,
                                                                      const XTYSyncSessionRef&,
                                                                      std::function<void()> block) {
    // Forgetting the session first means an assertion still on its way will match nothing and be
    // released on arrival.
    pendingSession_.reset();
    if (assertion_) {
        KQLogDefault(log(), "XTDSwitchAssertionManager: Releasing switch assertion");
        assertion_->invalidate();
        assertion_.reset();
    }
    // Runs whether or not an assertion was held, and after its release, so what follows the clear
    // no longer finds this manager holding the watch.
    block();
}
