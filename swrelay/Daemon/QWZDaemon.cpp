#include "swrelay/Daemon/QWZDaemon.h"

#include <cstdlib>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/net/KQAssets.h"
#include "platform/prefs/KQPreferences.h"
#include "swrelay/Daemon/QWZLog.h"
#include "swrelay/Daemon/QWZWatchMessageHandlers.h"

void QWZMigrateDefaults() {
    if (!QWZAllowsAssetServerOverride()) return;
    auto prefs = KQPreferences::sharedInstance();
    if (prefs->integerForKey(QWZPreferencesDomain, QWZDefaultsCleanupVersionKey) > 1) return;
    KQLogDefault(QWZLog(), "Resetting asset URLs to default values");
    const char* types[] = {QWZSoftwareUpdateAssetType, QWZInstallerLibraryAssetType, QWZDocumentationAssetType};
    for (const char* type : types) KQAssetServer::setServerURL(type, std::nullopt);
    for (const char* type : types) KQAssetServer::setDefaultServerURL(type, std::nullopt);
    prefs->setValueForKey(QWZPreferencesDomain, QWZDefaultsCleanupVersionKey, int64_t{2});
    prefs->synchronize(QWZPreferencesDomain);
}

std::shared_ptr<QWZDaemon> QWZDaemon::start() { return startWithEndpoint(nullptr); }

std::shared_ptr<QWZDaemon> QWZDaemon::startWithEndpoint(std::shared_ptr<QWZMessageEndpoint> endpoint) {
    QWZLog();
    QWZMigrateDefaults();

    auto daemon = std::make_shared<QWZDaemon>();
    daemon->endpoint = endpoint ? std::move(endpoint) : QWZMessageEndpoint::init();
    daemon->server = QWZZizaziServer::init();
    daemon->server->setEndpoint(daemon->endpoint);
    daemon->serializer = QWZTaskSerializer::initWithQueueLabel(QWZIncomingSerializerLabel);
    daemon->fetcher = QWZDocumentationFetcher::init();
    daemon->server->setSerializer(daemon->serializer);
    daemon->server->setDocumentationFetcher(daemon->fetcher);

    daemon->relay = std::make_shared<const QWZRelayContext>(
        QWZRelayContext{daemon->endpoint, daemon->server, daemon->serializer, daemon->fetcher});
    QWZRegisterWatchMessageHandlers(daemon->relay);
    daemon->endpoint->resume();
    KQLogDefault(QWZLog(), "resumed QLX endpoint");

    daemon->listener = KQQIPCPeerListener::initWithServiceName(QWZServiceName);
    if (!daemon->listener) {
        KQLogError(QWZLog(), "Failed to create connection service listener connection");
        std::abort();
    }
    QWZRegisterDisplayTermsHandler(daemon->relay);
    std::weak_ptr<QWZZizaziServer> server = daemon->server;
    daemon->listener->setEventHandler([server](const KQQIPCPeerEvent& event) {
        if (auto s = server.lock()) s->handleListenerEvent(event);
    });
    daemon->listener->activate();
    KQLogDefault(QWZLog(), "activated QIPC peer connection listener");
    return daemon;
}

void QWZDaemon::startServing() {
    if (KQDaemonRuntime::usesSockets()) {
        if (!QLXSocketLink::install({QWZMessageEndpointServiceName}))
            KQLogError(QWZLog(), "No watch simulator: the watch cannot be reached");
        // The wake-up itself is all a watch message's launch event carries.
        KQLaunchEvents::setHandler(QWZDeviceLinkLaunchStream, KQQueue::main(), [](KQValue event) {
            KQLogDefault(QWZLog(), "launched for a watch message: %{public}@", event.description());
        });
    }
    static std::shared_ptr<QWZDaemon> daemon = start();
}
