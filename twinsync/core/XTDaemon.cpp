#include "twinsync/core/XTDaemon.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQKelpra.h"
#include "twinsync/core/XTDSchedulerOWDLogger.h"
#include "twinsync/core/XTDSchedulerQLXObserver.h"
#include "twinsync/core/XTDSchedulerRiluLogger.h"
#include "twinsync/core/XTDSchedulerWattbookger.h"
#include "twinsync/core/XTDSyncSessionObserver.h"
#include "twinsync/core/XTDSyncStateManager.h"
#include "twinsync/core/XTDWatchSyncStateObserver.h"

KQ_REGISTER_CLASS(XTDaemon)

namespace {

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

std::atomic<bool> gKnownDeleted{false};

std::mutex gExitMutex;
std::function<void(int)> gExitHandler;

bool holds(const std::shared_ptr<KQQIPCConnection>& connection, const char* entitlement) {
    KQValue v = connection->valueForEntitlement(entitlement);
    return v.isNumber() && v.boolValue();
}

}  // namespace

// ---- keep-alive file

void KeepAliveManager::createPathFile() {
    auto fm = KQFileManager::defaultManager();
    const std::string path = KQRoot::resolve(XTDKeepAlivePath);
    if (fm->fileExistsAtPath(path)) return;
    KQLogDefault(log(), "Creating KeepAlive file");
    KQErrorRef error;
    if (!fm->writeData(KQData(), path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error) &&
        !(error && error->code() == KQFileWriteFileExistsError))
        KQLogError(log(), "Failed to create KeepAlive file with error: %{public}@",
                   error ? error->description() : std::string("(null)"));
    gKnownDeleted = false;
}

void KeepAliveManager::deletePathFile() {
    if (gKnownDeleted) return;
    auto fm = KQFileManager::defaultManager();
    const std::string path = KQRoot::resolve(XTDKeepAlivePath);
    if (!fm->fileExistsAtPath(path)) {
        gKnownDeleted = true;
        return;
    }
    KQLogDefault(log(), "Deleting KeepAlive file");
    KQErrorRef error;
    if (fm->removeItemAtPath(path, &error)) gKnownDeleted = true;
    else if (!(error && error->code() == KQFileNoSuchFileError))
        KQLogError(log(), "Failed to delete KeepAlive file with error: %{public}@",
                   error ? error->description() : std::string("(null)"));
}

void KeepAliveManager::resetForTesting() { gKnownDeleted = false; }

// ---- exported objects

void XTDToolConnection::startSyncWithOptions(std::shared_ptr<XTYSyncOptions>) {}

std::vector<XTDActivityInfoRef> XTDToolConnection::services() {
    return XTDActivityInfosInDirectory(XTYGetClientListDirectory());
}

void XTDToolConnection::getOrderedActivityInfosWithCompletion(std::function<void(KQArray)> completion) {
    if (!completion) return;
    KQArray infos;
    for (const auto& info : services()) infos.add(info);
    completion(infos);
}

void XTDToolConnection::clearCurrentResumeContext() { XTDScheduler::sharedScheduler()->clearCurrentResumeContext(); }

void XTDToolConnection::cancelSyncSession() { XTDScheduler::sharedScheduler()->cancelSyncSession(); }

void XTDClientConnection::startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) {
    XTDSyncInitiator::sharedSyncInitiator()->startExternalSyncWithOptions(options);
}

// ---- daemon

void XTDaemon::startServing() {
    if (KQDaemonRuntime::usesSockets()) {
        if (QLXSocketLink::install()) QLXSyncedPreferences::install();
        else KQLogError(log(), "No watch simulator: synced domains stay on the phone");
    }
    sharedInstance();
}

std::shared_ptr<XTDaemon> XTDaemon::sharedInstance() {
    return KQShared<XTDaemon>::get([] { return init(); });
}

XTDaemon::~XTDaemon() {
    for (auto& l : {toolListener_, clientListener_, progressListener_})
        if (l) l->invalidate();
}

std::shared_ptr<XTDaemon> XTDaemon::init() {
    auto daemon = std::shared_ptr<XTDaemon>(new XTDaemon());
    std::weak_ptr<XTDaemon> weak = daemon;
    auto relaunch = [weak](bool v) {
        if (auto d = weak.lock()) d->setShouldRelaunch(v);
    };
    // 1, 2, 3
    auto initiator = XTDSyncInitiator::sharedSyncInitiator();
    initiator->setShouldRelaunchHandler(relaunch);
    XTDScheduler::sharedScheduler()->setShouldRelaunchHandler(relaunch);
    daemon->syncRestrictionNotifier_ = XTDSyncRestrictionNotifier::init();
    daemon->addLoggersIfNeeded();
    // 4: the storage directory depends on the same path.
    VXPairedDeviceRegistry::sharedInstance()->waitForPairingStorePathPairingID([](const auto&, const auto&) {});
    // 5, 6
    daemon->notificationQueue_ = KQQueue::serial("com.orvane.twinsyncd.notificationq", KQQueueAttributes::autoreleasing());
    daemon->_registerForNotifications();
    // 7, 8
    daemon->toolListener_ = KQQIPCListener::initWithServiceName(XTYToolConnServiceName);
    daemon->toolListener_->setDelegate(daemon);
    daemon->toolListener_->resume();
    daemon->clientListener_ = KQQIPCListener::initWithServiceName(XTYClientConnServiceName);
    daemon->clientListener_->setDelegate(daemon);
    daemon->clientListener_->resume();
    // 9, 10, 11
    XTDSyncStateManager::sharedSyncStateManager();
    daemon->watchSyncStateObserver_ = XTDWatchSyncStateObserver::init();
    daemon->switchAssertionManager_ = XTDSwitchAssertionManager::init();
    // 12, 13, 14
    KQKelpra::post(XTYDaemonDidLaunchKelpraNotification);
    initiator->resume();
    KQQueue::main()->async([weak, initiator] {
        if (auto d = weak.lock()) initiator->setDelegate(d);
    });
    // 15
    daemon->progressListener_ = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
    daemon->progressListener_->setDelegate(daemon);
    daemon->progressListener_->resume();
    return daemon;
}

void XTDaemon::addLoggersIfNeeded() {
    std::vector<std::shared_ptr<XTDSchedulerObserver>> loggers{
        XTDSchedulerQLXObserver::init(), XTDSchedulerRiluLogger::defaultLogger(), XTDSchedulerWattbookger::init(),
        XTDSchedulerOWDLogger::defaultLogger()};
    auto scheduler = XTDScheduler::sharedScheduler();
    for (const auto& logger : loggers) scheduler->addSchedulerObserver(logger);
    loggers_ = std::move(loggers);
}

void XTDaemon::_registerForNotifications() {
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, notificationQueue_, [](KQValue event) {
        KQLogDefault(log(), "XTDaemon got qipc stream event: %{public}s",
                     event.dictionaryValue().get(KQLaunchEventNameKey).stringValue());
    });
    std::weak_ptr<XTDaemon> weak = std::static_pointer_cast<XTDaemon>(shared_from_this());
    KQDaemonRuntime::setTerminationHandler([weak] {
        if (auto d = weak.lock()) d->sigTermHandler();
    });
}

void XTDaemon::setExitHandler(std::function<void(int)> handler) {
    std::lock_guard lock(gExitMutex);
    gExitHandler = std::move(handler);
}

void XTDaemon::exitProcess(int status) {
    std::function<void(int)> handler;
    {
        std::lock_guard lock(gExitMutex);
        handler = gExitHandler;
    }
    if (handler) return handler(status);
    KQDaemonRuntime::exitNow(status);
}

void XTDaemon::sigTermHandler() {
    if (!shouldNotDieSuddenly_) {
        KQLogDefault(log(), "XTDaemon has received a SIGTERM, and is idle, exiting");
        return exitProcess(0);
    }
    KQLogDefault(log(), "XTDaemon has received a SIGTERM, but is not idle, not exiting for now");
    exitPending_ = true;
}

void XTDaemon::setShouldRelaunch(bool value) {
    KQLogDefault(log(), "XTDaemon setting shouldRelaunch=%@", std::string(value ? "YES" : "NO"));
    auto self = std::static_pointer_cast<XTDaemon>(shared_from_this());
    notificationQueue_->sync([&] {
        const bool changed = value != shouldRelaunch_;
        if (changed) {
            shouldRelaunch_ = value;
            if (value) {
                syncingStayAliveTransaction_ = KQOSTransaction::create(XTDSyncingTransactionName);
                KQQueue::main()->async([self] { self->shouldNotDieSuddenly_ = true; });
            } else {
                syncingStayAliveTransaction_.reset();
            }
        }
        if (value) KeepAliveManager::createPathFile();
        else KeepAliveManager::deletePathFile();
        // After the file is gone, so a pending exit never leaves it behind.
        if (changed && !value)
            KQQueue::main()->async([self] {
                self->shouldNotDieSuddenly_ = false;
                if (self->exitPending_) {
                    KQLogDefault(log(), "XTDaemon has a pending SIGTERM and has become idle, exiting now");
                    self->exitProcess(0);
                }
            });
    });
}

bool XTDaemon::shouldRelaunch() {
    bool v = false;
    notificationQueue_->sync([&] { v = shouldRelaunch_; });
    return v;
}

bool XTDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                 const std::shared_ptr<KQQIPCConnection>& connection) {
    if (listener == toolListener_) return shouldAcceptNewToolConnection(connection);
    if (listener == progressListener_) return shouldAcceptNewProgressConnection(connection);
    if (listener == clientListener_) return shouldAcceptNewClientConnection(connection);
    return false;
}

bool XTDaemon::shouldAcceptNewToolConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!holds(connection, XTYToolEntitlement)) {
        connection->invalidate();
        KQCallerLogDefault(log(), "Tool connection %{public}@ is missing entitlement", connection->description());
        return false;
    }
    connection->setExportedInterface(XTYToolInterfaceQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYToolInterface>(std::make_shared<XTDToolConnection>()));
    connection->resume();
    return true;
}

bool XTDaemon::shouldAcceptNewClientConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!holds(connection, XTYClientEntitlement)) {
        connection->invalidate();
        return false;
    }
    std::weak_ptr<KQQIPCConnection> weak = connection;
    connection->setInvalidationHandler([weak] {
        if (auto c = weak.lock()) c->setExportedObject(nullptr);
    });
    connection->setExportedInterface(XTYConnectionQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYConnectionInterface>(std::make_shared<XTDClientConnection>()));
    connection->resume();
    return true;
}

bool XTDaemon::shouldAcceptNewProgressConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    XTDSyncSessionObserver::initWithQIPCConnection(connection);
    return true;
}

void XTDaemon::syncInitiatorStateChangedTo(uint64_t state) {
    if (state != XTDSyncInitiatorStateNoSyncNeeded && state != XTDSyncInitiatorStateSyncComplete) return;
    auto notifier = syncRestrictionNotifier_;
    XTDSyncStateManager::sharedSyncStateManager()->setSyncCompleteForPairingIDWithBlock(
        VXPairedDeviceRegistry::sharedInstance()->pairingID(), [notifier] {
            if (notifier) notifier->setSyncComplete();
        });
}
