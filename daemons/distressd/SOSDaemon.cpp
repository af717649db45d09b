#include "daemons/distressd/SOSDaemon.h"

#include <unistd.h>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

namespace {

KQ_LOG_HANDLE(sosLog, "com.orvane.calls.sos", "Default")

std::string errorText(const KQErrorRef& error) { return error ? error->description() : "(null)"; }

}  // namespace

uint32_t SOSMessagesListenerCapabilities() {
    static const uint32_t capabilities = SOSMessagingCapabilityManageStatus | SOSMessagingCapabilityNotifications |
                                         SOSMessagingCapabilityChats | SOSMessagingCapabilityFileTransfers |
                                         SOSMessagingCapabilityIDQueries |
                                         SOSMessagingCapabilityOnDemandChatRegistry;
    return capabilities;
}

std::shared_ptr<SOSDaemon> SOSDaemon::init() {
    auto daemon = std::shared_ptr<SOSDaemon>(new SOSDaemon());
    daemon->setUp();
    return daemon;
}

void SOSDaemon::setUp() {
    KQLogDefault(sosLog(), "initializing SOSDaemon");
    std::weak_ptr<SOSDaemon> weak = shared_from_this();
    sendingObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        SOSSendingLocationUpdateChangedNotification, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->SOSSendingLocationUpdateChanged(notification);
        });
    languageToken_ = KQKelpra::registerDispatch(SOSLanguageChangedNotification, KQQueue::global(), [weak](int) {
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->languageDidChange();
        });
    });

    sosEngine_ = SOSEngine::sharedInstance();
    qipcListener_ = KQQIPCListener::initWithServiceName(SOSConnService);
    qipcListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(sosEngine_));
    qipcListener_->resume();

    notifyToken_ = KQKelpra::registerDispatch(SOSConnectionRequestNotification, KQQueue::main(), [](int) {});
    const KQKelpraStatus status = notifyToken_ == KQKelpra::kInvalidToken ? KQKelpraStatus::Failed : KQKelpraStatus::OK;
    if (status != KQKelpraStatus::OK || !KQKelpra::isValid(notifyToken_))
        KQLogError(sosLog(), "Notification token registration failed, status %d token %d", int(status), notifyToken_);
    else
        KQKelpra::setState(notifyToken_, 1);
    KQKelpra::post(SOSConnectionRequestNotification);
}

SOSDaemon::~SOSDaemon() {
    KQNotificationCenter::defaultCenter().removeObserver(sendingObserver_);
    if (notifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(notifyToken_);
    if (languageToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(languageToken_);
    if (qipcListener_) qipcListener_->invalidate();
}

void SOSDaemon::run() {
    auto engine = sosEngine_;
    KQQueue::main()->async([engine] {
        connectToDaemon();
        engine->start();
    });
}

void SOSDaemon::connectToDaemon() {
    auto& controller = SOSMessagingDaemonController::sharedController();
    if (controller.hasListenerID(SOSMessagesListenerID)) return;
    controller.addListenerIDCapabilities(SOSMessagesListenerID, SOSMessagesListenerCapabilities());
    controller.blockUntilConnected();
    controller.setBlocksConnectionAtResume(true);
}

void SOSDaemon::SOSSendingLocationUpdateChanged(const KQNotification& notification) {
    KQLogDefault(sosLog(), "notification: %{public}@", notification.userInfo.description());
    if (notification.userInfo.get(SOSSendingLocationUpdateValueKey).boolValue())
        startSendingLocationUpdateNotification();
    else
        stopSendingLocationUpdateNotification();
}

void SOSDaemon::startSendingLocationUpdateNotification() {
    createKeepAlivePathStateFile();
    takeMessageSendingOSTransaction();
    takeLocationStatusBarAssertion();
}

void SOSDaemon::stopSendingLocationUpdateNotification() {
    releaseLocationStatusBarAssertion();
    releaseMessageSendingOSTransaction();
    deleteKeepAlivePathStateFile();
}

void SOSDaemon::takeLocationStatusBarAssertion() {
    auto assertion = KQStatusBarOverrideAssertion::create(KQStatusBarStyleOverrideLocation, int32_t(::getpid()),
                                                          false, true);
    assertion->setStatusString(KQBundle::mainBundle()->localizedStringForKey("SOS_USING_YOUR_LOCATION", {}, ""));
    const std::string described = assertion->description();
    assertion->setInvalidationHandler(
        [described] { KQLogDefault(sosLog(), "Location status bar assertion invalidated: %{public}@", described); });
    locationSBAssertion_ = assertion;
    assertion->acquireWithHandler([described](bool acquired) {
        if (acquired)
            KQLogDefault(sosLog(), "Successfully acquired location status bar assertion: %{public}@", described);
        else
            KQLogError(sosLog(), "Failed to acquire location status bar assertion: %{public}@", described);
    });
}

void SOSDaemon::releaseLocationStatusBarAssertion() {
    KQLogDefault(sosLog(), "_locationSBAssertion: %{public}@",
                 locationSBAssertion_ ? locationSBAssertion_->description() : std::string("(null)"));
    if (locationSBAssertion_) locationSBAssertion_->invalidate();
    locationSBAssertion_.reset();
}

void SOSDaemon::takeMessageSendingOSTransaction() {
    sendingMessagesOSTransaction_ = KQOSTransaction::create(SOSSendingMessagesTransactionName);
}

void SOSDaemon::releaseMessageSendingOSTransaction() { sendingMessagesOSTransaction_.reset(); }

std::string SOSDaemon::keepAliveFilename() { return "KeepAlive"; }

std::string SOSDaemon::keepAliveFileDirectory() { return KQRoot::resolve("/var/owner/Library") + "/SOS"; }

std::string SOSDaemon::keepAliveFilePath() { return keepAliveFileDirectory() + "/" + keepAliveFilename(); }

void SOSDaemon::createKeepAlivePathStateFile() {
    auto files = KQFileManager::defaultManager();
    const std::string path = keepAliveFilePath();
    if (files->fileExistsAtPath(path)) return;
    KQErrorRef error;
    bool ok = files->createDirectoryAtPath(keepAliveFileDirectory(), true, {}, &error);
    KQLogDefault(sosLog(), "Created directory at path %{public}@ with success: %d error: %{public}@",
                 keepAliveFileDirectory(), int(ok), errorText(error));
    error.reset();
    const std::string content = SOSKeepAliveContent;
    ok = files->writeData(KQData(content.begin(), content.end()), path, KQDataWritingAtomic, &error);
    KQLogDefault(sosLog(), "Wrote to file at path %{public}@ with success: %d error: %{public}@", path, int(ok),
                 errorText(error));
}

void SOSDaemon::deleteKeepAlivePathStateFile() {
    KQErrorRef error;
    const std::string path = keepAliveFilePath();
    const bool ok = KQFileManager::defaultManager()->removeItemAtPath(path, &error);
    KQLogDefault(sosLog(), "Removed file at path %{public}@ success: %d error: %{public}@", path, int(ok),
                 errorText(error));
}

void SOSDaemon::languageDidChange() { KQDaemonRuntime::exitNow(0); }

void SOSStartDaemon() {
    KQLogDefault(sosLog(), "distressd launched");
    static std::shared_ptr<SOSDaemon> daemon = SOSDaemon::init();
    daemon->run();
}
