/*
 * Brings the daemon up and answers its two services. The start sequence fills the members in the
 * order later stages need them: the store exists before either listener is resumed, and the sync
 * controller comes last. Connections from both listeners reach listenerShouldAcceptNewConnection,
 * which tells them apart by comparing the listener. Each accepted workspace client gets its own
 * QIJWorkspaceConnection, and these share the one applicationStore_. mutex_ covers steps_ and
 * syncController_.
 */
#include "daemons/veskaappregistryd/QIDaemon.h"

#include "daemons/veskaappregistryd/QIJLibraryPathMigrator.h"
#include "daemons/veskaappregistryd/QIJLog.h"
#include <cstdlib>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"

KQ_REGISTER_CLASS(QIJWorkspaceConnection)
KQ_REGISTER_CLASS(QIDaemon)

std::shared_ptr<QIJWorkspaceConnection> QIJWorkspaceConnection::initWithApplicationStore(
    std::shared_ptr<QIJApplicationStore> store) {
    auto connection = std::shared_ptr<QIJWorkspaceConnection>(new QIJWorkspaceConnection());
    connection->applicationStore_ = std::move(store);
    return connection;
}

void QIJWorkspaceConnection::getWorkspaceInfoWithCompletion(Reply reply) {
    getWorkspaceInfoIncludingHiddenAppsCompletion(false, std::move(reply));
}

void QIJWorkspaceConnection::getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) {
    std::vector<QIWApplicationRef> applications;
    std::optional<KQUUID> uuid;
    std::optional<uint32_t> sequenceNumber;
    // One call fetches the list, UUID and sequence number together, so they describe the same
    // state of the store. Three separate calls could straddle a transaction.
    applicationStore_->getAllApplicationsUUIDSequenceNumberIncludeHidden(&applications, &uuid, &sequenceNumber,
                                                                        includeHidden);
    if (reply) reply(QIWWorkspaceInfo::initWithApplicationsUUIDSequenceNumber(std::move(applications), uuid, sequenceNumber));
}

QIDaemon::QIDaemon() : queue_(KQQueue::serial("com.orvane.veskaappregistry.eventqueue")) {}

QIDaemon::~QIDaemon() {
    // Both listeners are null if start never ran, hence the checks.
    if (workspaceListener_) workspaceListener_->invalidate();
    if (watchAppRegistryListener_) watchAppRegistryListener_->invalidate();
}

std::shared_ptr<QIDaemon> QIDaemon::sharedDaemon() {
    return KQShared<QIDaemon>::get([] { return std::shared_ptr<QIDaemon>(new QIDaemon()); });
}

void QIDaemon::startServing() {
    // A failed link is logged and the start goes on: local clients can still be served without the
    // watch.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({QIJSyncServiceName}))
        KQLogError(QIJSyncLog(), "No watch simulator: the watch cannot be reached");
    sharedDaemon()->start();
}

void QIDaemon::step(std::string name) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(name));
}

std::vector<std::string> QIDaemon::startupSteps() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

void QIDaemon::start() {
    KQLogInfo(QIJWorkspaceLog(), "Starting QIDaemon");
    // Handlers are registered before the slower work, on the daemon's own queue_ rather than the
    // store's.
    registerForLaunchEvents();
    // Must come before defaultStore, which loads its entities from disk once as it opens;
    // applications moved in later would not appear in its maps.
    migrateFixedLibraryPathIfNeeded();
    applicationStore_ = QIJApplicationStore::defaultStore();
    step("store");
    workspaceListener_ = KQQIPCListener::initWithServiceName(QIWWorkspaceServiceName);
    // shared_from_this yields the base object type, so the pointer is cast down to QIDaemon and
    // then across to the delegate interface.
    workspaceListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(
        std::static_pointer_cast<QIDaemon>(shared_from_this())));
    workspaceListener_->resume();
    // Set before its listener is resumed, because the accept method calls through this pointer
    // without a null check.
    watchAppRegistry_ = QIJWatchAppRegistryServer::initWithApplicationStore(applicationStore_);
    watchAppRegistryListener_ = KQQIPCListener::initWithServiceName(KQWatchAppRegistryServiceName);
    watchAppRegistryListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(
        std::static_pointer_cast<QIDaemon>(shared_from_this())));
    watchAppRegistryListener_->resume();
    step("listener");
    startSyncControllerIfNeeded();
}

void QIDaemon::registerForLaunchEvents() {
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, queue_, [](KQValue event) {
        // Being launched is the event's whole effect.
        KQLogDefault(QIJWorkspaceLog(), "Received QIPC event %@", event.description());
        (void)event.dictionaryValue().get(KQLaunchEventNameKey);
    });
    // The watch's wake-up: its message reaches the sync service by itself.
    KQLaunchEvents::setHandler("com.kq.devicelink", queue_, [](KQValue) {});
    step("launch events");
}

void QIDaemon::migrateFixedLibraryPathIfNeeded() {
    // Without a pairing store there is no destination, and the application store then opens at the
    // legacy path by the same test, so both agree on where the data lives.
    auto destination = QIJApplicationStore::defaultURL();
    if (destination) {
        QIJLibraryPathMigrator::initWithSourceURLDestinationURL(QIJApplicationStore::legacyDefaultURL(), *destination)
            ->migrate();
    } else {
        KQLogError(QIJWorkspaceLog(), "No pairing data store path: the legacy store stays where it is");
    }
    step("migration");
}

void QIDaemon::startSyncControllerIfNeeded() {
    // Later calls do nothing, so there is one controller however often this is called.
    std::call_once(syncControllerOnce_, [this] {
        KQLogDebug(QIJSyncLog(), "Starting sync controller");
        // The controller is built before mutex_ is taken, so its setup does not hold up readers of
        // syncController or startupSteps.
        auto controller = QIJSyncController::initWithApplicationStore(applicationStore_);
        std::lock_guard lock(mutex_);
        syncController_ = controller;
        // Pushed directly because step would lock mutex_ a second time, and std::mutex is not
        // recursive.
        steps_.push_back("sync controller");
    });
}

std::shared_ptr<QIJSyncController> QIDaemon::syncController() const {
    std::lock_guard lock(mutex_);
    return syncController_;
}

bool QIDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                 const std::shared_ptr<KQQIPCConnection>& connection) {
    // The registry server decides about its own clients; the entitlement check below applies to
    // the workspace listener.
    if (listener == watchAppRegistryListener_) return watchAppRegistry_->acceptConnection(connection);
    if (listener != workspaceListener_) return false;
    // The watch's app list is for entitled callers only.
    if (!connection->peerIdentity().hasBooleanEntitlement(QIWWorkspaceClientEntitlement)) {
        KQCallerLogError(QIJWorkspaceLog(), "Refusing workspace client %@: it lacks the entitlement %@",
                         connection->peerIdentity().description(), std::string(QIWWorkspaceClientEntitlement));
        return false;
    }
    // Interface and object are set before resume, so the client's first message finds something to
    // answer it.
    connection->setExportedInterface(QIWWorkspaceServiceInterface());
    connection->setExportedObject(std::static_pointer_cast<QIWWorkspaceService>(
        QIJWorkspaceConnection::initWithApplicationStore(applicationStore_)));
    connection->resume();
    return true;
}
