#include "faces/snapshots/QELDFaceSnapshotCoordinator.h"

#include "faces/services/QELDServiceSupport.h"
#include "faces/snapshots/QELDComplicationCollectionFeeder.h"
#include "faces/store/QELDActivityTracker.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQCalendarDayNotification.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QELDFaceSnapshotClientHandler)
KQ_REGISTER_CLASS(QELDFaceSnapshotCoordinator)

const char* const QELDLanguageChangedKelpraNotification = "com.orvane.language.changed";
const char* const QELDLocaleChangedKelpraNotification = "com.orvane.locale.changed";
const char* const QELDSignificantTimeChangeKelpraNotification = "SignificantTimeChangeNotification";

namespace {

const char* const kBusy = "com.orvane.qeld.facesnapshotclient.busy";

KQLogHandle logSnapshots() { return QELLoggingObjectForDomain(4); }

std::optional<KQData> imageData(const QELSnapshotImage& image) {
    if (!image) return std::nullopt;
    KQData data = KQBitmapFileData(*image);
    if (data.empty()) return std::nullopt;
    return data;
}

struct SnapshotServer {
    std::shared_ptr<KQQIPCListener> listener;
};

struct RequestCount {
    std::atomic<unsigned> count{0};
};
std::atomic<unsigned>& classRequests() {
    return KQShared<RequestCount>::get([] { return std::make_shared<RequestCount>(); })->count;
}

}  // namespace

std::string QELDFaceSnapshotClientEntitlement() {
    return KQPreferences::sharedInstance()
        ->stringForKey(QELDaemonPreferencesDomain, "FaceSnapshotClientEntitlement")
        .value_or("com.orvane.veskatimekit.facesnapshot-client");
}

// ---- client handler -----------------------------------------------------------------------------

std::shared_ptr<QELDFaceSnapshotClientHandler> QELDFaceSnapshotClientHandler::initWithConnectionSnapshotController(
    const std::shared_ptr<KQQIPCConnection>& connection,
    const std::shared_ptr<QELDFaceSnapshotController>& snapshotController) {
    auto handler = std::shared_ptr<QELDFaceSnapshotClientHandler>(new QELDFaceSnapshotClientHandler());
    char name[80];
    std::snprintf(name, sizeof name, "com.orvane.qeld.facesnapshotclient.%p", static_cast<void*>(handler.get()));
    handler->queue_ = KQQueue::serial(name);
    handler->connection_ = connection;
    connection->setRemoteObjectInterface(QELFaceSnapshotClientInterface());
    connection->setExportedInterface(QELFaceSnapshotServerInterface());
    connection->setExportedObject(std::static_pointer_cast<QELFaceSnapshotServer>(handler));
    handler->snapshotController_ = snapshotController;
    snapshotController->addObserver(handler);
    std::weak_ptr<QELDFaceSnapshotClientHandler> weak = handler;
    connection->setInvalidationHandler([weak] {
        if (auto strong = weak.lock()) strong->_handleInvalidation();
    });
    return handler;
}

void QELDFaceSnapshotClientHandler::setInvalidationHandler(InvalidationHandler handler) {
    std::lock_guard lock(mutex_);
    invalidationHandler_ = std::move(handler);
}

void QELDFaceSnapshotClientHandler::_handleInvalidation() {
    auto me = std::static_pointer_cast<QELDFaceSnapshotClientHandler>(shared_from_this());
    queue_->async([me] {
        std::shared_ptr<KQQIPCConnection> connection;
        std::shared_ptr<QELDFaceSnapshotController> controller;
        InvalidationHandler handler;
        {
            std::lock_guard lock(me->mutex_);
            connection = me->connection_.lock();
            controller = std::move(me->snapshotController_);
            handler = std::move(me->invalidationHandler_);
            me->connection_.reset();
            me->snapshotController_ = nullptr;
            me->invalidationHandler_ = nullptr;
        }
        if (connection) connection->setExportedObject(nullptr);
        if (controller) controller->removeObserver(me);
        if (handler) handler(me);
    });
}

std::shared_ptr<QELDFaceSnapshotController> QELDFaceSnapshotClientHandler::currentController() {
    std::lock_guard lock(mutex_);
    return snapshotController_;
}

void QELDFaceSnapshotClientHandler::_onQueueAsync(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, kBusy, std::move(block));
}

// The operations keep the controller they were queued with, so work queued
// before an invalidation still reaches it.
void QELDFaceSnapshotClientHandler::updateAllSnapshots() {
    auto controller = currentController();
    if (controller) _onQueueAsync([controller] { controller->updateAllSnapshots(); });
}

void QELDFaceSnapshotClientHandler::createFaceForPerformanceTesting(int64_t faceStyle) {
    auto controller = currentController();
    if (controller) _onQueueAsync([controller, faceStyle] { controller->createFaceForPerformanceTesting(faceStyle); });
}

void QELDFaceSnapshotClientHandler::requestSnapshotOfFace(std::shared_ptr<QELFace> face) {
    auto controller = currentController();
    if (controller) _onQueueAsync([controller, face] { controller->updateSnapshotForFace(face); });
}

void QELDFaceSnapshotClientHandler::performAfterCompletingCurrentlyPendingSnapshots(std::function<void()> completion) {
    auto controller = currentController();
    if (controller)
        _onQueueAsync([controller, completion] { controller->performAfterCompletingCurrentlyPendingSnapshots(completion); });
}

void QELDFaceSnapshotClientHandler::snapshotFaceOptionsCompletion(std::shared_ptr<QELFace> face, KQDictionary options,
                                                                  std::function<void(std::optional<KQData>)> completion) {
    auto controller = currentController();
    if (!controller) return;
    _onQueueAsync([controller, face, options, completion] {
        controller->snapshotFaceOptionsCompletion(face, options,
                                                  [completion](QELSnapshotImage image) { completion(imageData(image)); });
    });
}

void QELDFaceSnapshotClientHandler::snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
    std::optional<KQUUID> deviceUUID, KQDictionary options, std::function<void(std::optional<KQData>)> completion) {
    auto controller = currentController();
    if (!controller) return;
    _onQueueAsync([controller, deviceUUID, options, completion] {
        controller->snapshotLibrarySelectedFaceForDeviceUUIDOptionsCompletion(
            deviceUUID, options, [completion](QELSnapshotImage image) { completion(imageData(image)); });
    });
}

void QELDFaceSnapshotClientHandler::faceSnapshotChangedForKey(const std::string& key) {
    std::shared_ptr<KQQIPCConnection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_.lock();
    }
    if (!connection) return;
    if (auto proxy = connection->remoteObjectProxy<QELFaceSnapshotClient>()) proxy->faceSnapshotChangedForKey(key);
}

// ---- coordinator --------------------------------------------------------------------------------

void QELDFaceSnapshotCoordinator::runSnapshotServer() {
    KQShared<SnapshotServer>::get([] {
        auto server = std::make_shared<SnapshotServer>();
        server->listener = KQQIPCListener::initWithServiceName(QELFaceSnapshotConnService);
        auto coordinator = sharedInstance();
        coordinator->_setupQIPCEventListner();
        server->listener->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(coordinator));
        server->listener->resume();
        return server;
    });
}

std::shared_ptr<QELDFaceSnapshotCoordinator> QELDFaceSnapshotCoordinator::sharedInstance() {
    return KQShared<QELDFaceSnapshotCoordinator>::get([] {
        auto coordinator = std::shared_ptr<QELDFaceSnapshotCoordinator>(new QELDFaceSnapshotCoordinator());
        coordinator->setUp();
        return coordinator;
    });
}

void QELDFaceSnapshotCoordinator::setUp() {
    queue_ = KQQueue::serial("com.orvane.qeld.snapshotcoordinator");
    QELDInstallComplicationCollectionFeeder();
    snapshotController_ = QELDFaceSnapshotController::init();
    std::weak_ptr<QELDFaceSnapshotCoordinator> weak =
        std::static_pointer_cast<QELDFaceSnapshotCoordinator>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    center.addObserverForName(KQCalendarDayChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
        if (auto me = weak.lock()) me->_handleCalendarDayChangedNotification();
    });
    center.addObserverForName(KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
        if (auto me = weak.lock()) me->_handleCurrentLocaleDidChangeNotification();
    });
    if (KQPreferences::sharedInstance()->boolForKey(QELDaemonPreferencesDomain, "QELFaceSnapshotsAreDirtyKey")) {
        KQLogDefault(logSnapshots(), "Update all snapshots due to daemon exiting while snapshotting");
        _updateAllSnapshots();
    }
}

void QELDFaceSnapshotCoordinator::updateAllSnapshots() {
    classRequests()++;
    sharedInstance()->_updateAllSnapshots();
}

unsigned QELDFaceSnapshotCoordinator::updateAllSnapshotsRequestCount() { return classRequests().load(); }

void QELDFaceSnapshotCoordinator::_updateAllSnapshots() {
    refreshes_++;
    snapshotController_->updateAllSnapshots();
}

void QELDFaceSnapshotCoordinator::_handleCalendarDayChangedNotification() {
    KQLogDefault(logSnapshots(), "Update all snapshots due to calendar day changed notification");
    _updateAllSnapshots();
}

void QELDFaceSnapshotCoordinator::_handleCurrentLocaleDidChangeNotification() {
    KQLogDefault(logSnapshots(), "Update all snapshots due to current localed changed notification");
    _updateAllSnapshots();
}

void QELDFaceSnapshotCoordinator::_setupQIPCEventListner() {
    std::weak_ptr<QELDFaceSnapshotCoordinator> weak =
        std::static_pointer_cast<QELDFaceSnapshotCoordinator>(shared_from_this());
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [weak](KQValue event) {
        auto me = weak.lock();
        if (!me) return;
        const std::string name = event.dictionaryValue().get(KQLaunchEventNameKey).stringValue();
        if (name == "LanguageChange" || name == "LocaleChange" || name == "SignificantTimeChange") {
            KQLogDefault(logSnapshots(), "Update all snapshots due to %s", name);
            me->_updateAllSnapshots();
        }
    });
}

bool QELDFaceSnapshotCoordinator::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                                    const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!QELDPeerIsEntitled(*connection, QELDFaceSnapshotClientEntitlement(), "face snapshot")) return false;
    auto me = std::static_pointer_cast<QELDFaceSnapshotCoordinator>(shared_from_this());
    QELDAsyncInTransaction(queue_, kBusy, [me, connection] {
        auto handler = QELDFaceSnapshotClientHandler::initWithConnectionSnapshotController(connection, me->snapshotController_);
        std::weak_ptr<QELDFaceSnapshotCoordinator> weak = me;
        handler->setInvalidationHandler([weak](const std::shared_ptr<QELDFaceSnapshotClientHandler>& gone) {
            if (auto strong = weak.lock()) strong->queue_->async([strong, gone] { strong->clients_.erase(gone); });
        });
        me->clients_.insert(handler);
        connection->resume();
    });
    return true;
}

size_t QELDFaceSnapshotCoordinator::clientCount() {
    size_t count = 0;
    queue_->sync([&] { count = clients_.size(); });
    return count;
}
