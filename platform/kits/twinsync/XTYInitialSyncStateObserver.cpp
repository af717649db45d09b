/*
 * Connects to the coordinator's initial sync state service, passes its sync notices to a delegate
 * and answers queries about one pairing. Connection work runs on a private serial queue, and the
 * _queue_ methods expect to be called there. The connection is opened at creation and opened again
 * when a request or a coordinator launch finds none. After an interruption or a launch the
 * delegate is told that failed requests can be retried. Once invalidate has taken effect, no new
 * connection is made and requests fail with an error.
 */
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"

#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(XTYInitialSyncStateObserver)

namespace {

// Exported on the connection; holds the observer weakly so the connection
// does not keep it alive.
class ExportedObserver : public XTYSyncStateObserverInterface {
public:
    explicit ExportedObserver(std::weak_ptr<XTYInitialSyncStateObserver> owner) : owner_(std::move(owner)) {}
    void didUpdateSyncForPairingID(KQUUID pairingID) override {
        // A notice that arrives after the observer has been destroyed is dropped here.
        if (auto owner = owner_.lock()) owner->_didUpdateSync(pairingID);
    }
    void didResetSyncForPairingID(KQUUID pairingID) override {
        if (auto owner = owner_.lock()) owner->_didResetSync(pairingID);
    }

private:
    std::weak_ptr<XTYInitialSyncStateObserver> owner_;
};

}  // namespace

XTYInitialSyncStateObserver::XTYInitialSyncStateObserver()
    : queue_(KQQueue::serial("com.orvane.twinsync.initialsyncstateobserver")) {}

std::shared_ptr<XTYInitialSyncStateObserver> XTYInitialSyncStateObserver::initWithDelegate(
    std::weak_ptr<XTYInitialSyncStateObserverDelegate> delegate) {
    auto observer = std::shared_ptr<XTYInitialSyncStateObserver>(new XTYInitialSyncStateObserver());
    observer->delegate_.set(std::move(delegate));
    // The blocks below hold the observer weakly. A strong reference in the launch registration
    // would keep it alive until the registration was cancelled, and the destructor that cancels it
    // could not run.
    std::weak_ptr<XTYInitialSyncStateObserver> weak = observer;
    // A coordinator that (re)launches may have answers a failed request lacked.
    observer->launchToken_ =
        KQKelpra::registerDispatch(XTYDaemonDidLaunchKelpraNotification, observer->queue_, [weak](int) {
            auto self = weak.lock();
            if (!self || self->invalidated_) return;
            // The connection is brought up before the delegate is told, so the observer is
            // registered again by the time retries come in. An existing connection is reused.
            self->_queue_connection();
            self->_queue_tellCanRetry();
        });
    // Connecting now, without waiting for a first request, lets update and reset notices reach a
    // delegate that never asks for anything.
    observer->queue_->async([weak] {
        if (auto self = weak.lock()) self->_queue_connection();
    });
    return observer;
}

XTYInitialSyncStateObserver::~XTYInitialSyncStateObserver() {
    // Cleans up for an observer released without invalidate. After invalidate has run, the token
    // is -1 and connection_ is empty, so neither step repeats.
    if (launchToken_ != -1) KQKelpra::cancel(launchToken_);
    if (connection_) connection_->invalidate();
}

void XTYInitialSyncStateObserver::invalidate() {
    // The strong reference keeps the observer alive until the queued block has run. The call
    // returns at once, and blocks queued earlier still run before the observer becomes invalid.
    auto self = std::static_pointer_cast<XTYInitialSyncStateObserver>(shared_from_this());
    queue_->async([self] {
        self->invalidated_ = true;
        if (self->launchToken_ != -1) KQKelpra::cancel(self->launchToken_);
        self->launchToken_ = -1;
        // Moving the pointer out empties connection_ before the connection is invalidated, and the
        // flag set above makes _queue_connectionBroke return early if the invalidation handler is
        // called.
        if (auto c = std::move(self->connection_)) c->invalidate();
    });
}

// Returns the current connection or builds and registers a new one; returns null once the observer
// is invalidated. Callers must be on queue_, because connection_ is checked and set without a
// lock.
std::shared_ptr<KQQIPCConnection> XTYInitialSyncStateObserver::_queue_connection() {
    if (invalidated_) return nullptr;
    if (connection_) return connection_;
    auto connection = KQQIPCConnection::initWithServiceName(XTYInitialSyncStateConnServiceName);
    connection->setRemoteObjectInterface(XTYSyncStateProviderQIPCInterface());
    connection->setExportedInterface(XTYSyncStateObserverQIPCInterface());
    std::weak_ptr<XTYInitialSyncStateObserver> weak =
        std::static_pointer_cast<XTYInitialSyncStateObserver>(shared_from_this());
    connection->setExportedObject(std::shared_ptr<XTYSyncStateObserverInterface>(std::make_shared<ExportedObserver>(weak)));
    // The handlers set below use connection_ and invalidated_ without a lock, so the connection is
    // given the same serial queue as the rest of that work.
    connection->setTargetQueue(queue_);
    // The connection stores these handlers, so a strong reference to it inside them would form a
    // cycle and it would never be freed.
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    connection->setInterruptionHandler([weak, weakConnection] {
        if (auto self = weak.lock()) self->_queue_connectionBroke(weakConnection.lock(), false);
    });
    connection->setInvalidationHandler([weak, weakConnection] {
        if (auto self = weak.lock()) self->_queue_connectionBroke(weakConnection.lock(), true);
    });
    connection->resume();
    connection_ = connection;
    // Registration belongs to the connection, so each new one asks for it; without it the
    // coordinator would not know to send notices here.
    if (auto proxy = connection->remoteObjectProxy<XTYSyncStateProviderInterface>())
        proxy->registerSyncStateObserverIfNeeded();
    return connection;
}

void XTYInitialSyncStateObserver::_queue_connectionBroke(const std::shared_ptr<KQQIPCConnection>& connection,
                                                         bool invalidated) {
    if (invalidated_) return;
    // Invalidation ends the connection, while an interruption leaves it usable. The comparison
    // below keeps a late notice from an old connection from clearing a newer one that has replaced
    // it.
    if (invalidated) {
        // Made again on the next request or coordinator launch.
        if (connection_ == connection) connection_.reset();
        return;
    }
    KQLogDefault(XTYLogFacility(), "Initial sync state connection was interrupted; re-registering");
    if (connection && connection_ == connection) {
        if (auto proxy = connection->remoteObjectProxy<XTYSyncStateProviderInterface>())
            proxy->registerSyncStateObserverIfNeeded();
    }
    // Requests in flight may have failed with the interruption, so the delegate is told after the
    // re-registration has been sent.
    _queue_tellCanRetry();
}

template <class F>
void XTYInitialSyncStateObserver::tellDelegate(F&& f) {
    // The local pointer keeps the delegate alive during the call; if it is already gone, the
    // notice is dropped.
    auto d = delegate();
    if (!d) return;
    f(*d, std::static_pointer_cast<XTYInitialSyncStateObserver>(shared_from_this()));
}

void XTYInitialSyncStateObserver::_queue_tellCanRetry() {
    tellDelegate([](auto& d, const auto& self) { d.initialSyncStateObserverClientCanRetryFailedRequests(self); });
}

void XTYInitialSyncStateObserver::_didUpdateSync(const KQUUID& pairingID) {
    if (invalidated_) return;
    // One update from the coordinator becomes two delegate calls, the general sync notice first
    // and the initial sync notice second.
    tellDelegate([&](auto& d, const auto& self) {
        d.initialSyncStateObserverSyncDidCompleteForPairingIdentifier(self, pairingID);
    });
    tellDelegate([&](auto& d, const auto& self) {
        d.initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(self, pairingID);
    });
}

void XTYInitialSyncStateObserver::_didResetSync(const KQUUID& pairingID) {
    if (invalidated_) return;
    tellDelegate([&](auto& d, const auto& self) {
        d.initialSyncStateObserverSyncDidResetForPairingIdentifier(self, pairingID);
    });
}

void XTYInitialSyncStateObserver::request(const KQUUID& pairingIdentifier, Query query, Completion completion) {
    // With nobody to answer, nothing is queued or sent.
    if (!completion) return;
    auto self = std::static_pointer_cast<XTYInitialSyncStateObserver>(shared_from_this());
    // The completion is wrapped in KQOnceCallback because the error handler and the reply both
    // hold it. The captured self keeps the observer alive until this block has run.
    queue_->async([self, pairingIdentifier, query, completion = KQOnceCallback<bool, KQErrorRef>(completion)] {
        auto connection = self->_queue_connection();
        if (!connection) {
            // Reached after invalidate: the caller still gets an answer, false with an error,
            // rather than silence.
            completion(false, KQError::make(KQBaseErrorDomain, KQQIPCConnectionInvalid));
            return;
        }
        auto proxy = connection->remoteObjectProxyWithErrorHandler<XTYSyncStateProviderInterface>(
            [completion](KQErrorRef error) { completion(false, error); });
        proxy->requestDeviceSyncStateEntriesForPairingIDsCompletion(
            KQArray{pairingIdentifier}, [completion, pairingIdentifier, query](KQDictionary entries) {
                auto entry = entries.get(pairingIdentifier).objectAs<XTYDeviceSyncStateEntry>();
                // A pairing with no entry, or with an object of another class, is answered as not
                // complete with a null error. Callers must look at the error to tell that from a
                // failed request, which also passes false.
                bool complete = false;
                if (entry)
                    complete = query == Query::Sync ? entry->hasCompletedSync() : entry->hasCompletedInitialSync();
                completion(complete, nullptr);
            });
    });
}

void XTYInitialSyncStateObserver::requestSyncStateForPairingIdentifierCompletion(const KQUUID& pairingIdentifier,
                                                                                Completion completion) {
    // Query::Sync reads hasCompletedSync, which returns hasCompletedInitialSync, so for a given
    // entry this gives the same answer as the two requests below.
    request(pairingIdentifier, Query::Sync, std::move(completion));
}

void XTYInitialSyncStateObserver::requestInitialSyncStateForPairingIdentifierCompletion(
    const KQUUID& pairingIdentifier, Completion completion) {
    request(pairingIdentifier, Query::InitialSync, std::move(completion));
}

void XTYInitialSyncStateObserver::requestInitialNonMigrationSyncStateForPairingIdentifierCompletion(
    const KQUUID& pairingIdentifier, Completion completion) {
    request(pairingIdentifier, Query::InitialSync, std::move(completion));
}
