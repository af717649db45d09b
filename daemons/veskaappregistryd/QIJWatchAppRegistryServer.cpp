/*
 * Answers registry queries straight from the application store, with no cache, so a reply reflects
 * the store at the time of the request. The entitlement is checked once, when a connection is
 * accepted, and the fetch methods rely on that. A lookup by watch app goes through the dictionary
 * built by installedApplications(), while a lookup by phone app walks the store itself. Both
 * include hidden apps, and both answer NotFound when nothing matches.
 */
#include "daemons/veskaappregistryd/QIJWatchAppRegistryServer.h"

#include "daemons/veskaappregistryd/QIJLog.h"
#include "platform/ipc/KQCallerLines.h"

KQ_REGISTER_CLASS(QIJWatchAppRegistryServer)

namespace {

KQErrorRef notFound() {
    return KQError::make(KQWatchAppRegistryErrorDomain, static_cast<int64_t>(KQWatchAppRegistryError::NotFound));
}

}  // namespace

KQDictionary QIJWatchAppInfoForApplication(const QIWApplication& application) {
    KQDictionary info;
    // An app without an info plist is treated as having an empty one. It still gets an entry,
    // holding its parent if it has one and install status 2.
    const KQDictionary plist = application.infoProperties().value_or(KQDictionary());
    for (const char* key : {KQWatchAppInfoKitVersionKey, KQWatchAppInfoPlugInBundleIDKey, KQWatchAppInfoUniqueIDKey,
                            KQWatchAppInfoInstallStatusKey, KQWatchAppInfoShowOnWatchKey}) {
        KQValue value = plist.get(KQValue(key));
        // Keys the plist lacks are left out instead of being stored as nil.
        if (!value.isNil()) info.set(KQValue(key), value);
    }
    if (auto parent = application.parentApplicationBundleIdentifier())
        info.set(KQValue(KQWatchAppInfoContainerBundleIDKey), KQValue(*parent));
    // Runs after the copy loop so that a status from the plist wins: a plist with 1 keeps 1, and
    // one without the key gets 2.
    if (info.get(KQValue(KQWatchAppInfoInstallStatusKey)).isNil())
        info.set(KQValue(KQWatchAppInfoInstallStatusKey), KQValue(int64_t(2)));
    return info;
}

std::shared_ptr<QIJWatchAppRegistryServer> QIJWatchAppRegistryServer::initWithApplicationStore(
    std::shared_ptr<QIJApplicationStore> store) {
    // The constructor is protected, so std::make_shared could not reach it; the factory uses new
    // directly.
    auto server = std::shared_ptr<QIJWatchAppRegistryServer>(new QIJWatchAppRegistryServer());
    server->store_ = std::move(store);
    return server;
}

bool QIJWatchAppRegistryServer::acceptConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    // The check comes before anything is exported, so a refused peer never gets an object it could
    // call.
    if (!connection->peerIdentity().hasBooleanEntitlement(KQWatchAppRegistryClientEntitlement)) {
        KQCallerLogError(QIJWorkspaceLog(), "Refusing watch app registry client %@: it lacks the entitlement %@",
                         connection->peerIdentity().description(), std::string(KQWatchAppRegistryClientEntitlement));
        return false;
    }
    connection->setExportedInterface(KQWatchAppRegistryQIPCInterface());
    // The interface is a base class beside KQObject, not above it, so the pointer is cast down to
    // the server class first and then up. shared_from_this() needs the shared_ptr ownership that
    // the factory sets up.
    connection->setExportedObject(
        std::static_pointer_cast<KQWatchAppRegistryInterface>(std::static_pointer_cast<QIJWatchAppRegistryServer>(shared_from_this())));
    connection->resume();
    return true;
}

KQDictionary QIJWatchAppRegistryServer::installedApplications() {
    KQDictionary installed;
    // Without a store the result is empty, which fetchInfoForApplication then turns into NotFound.
    if (!store_) return installed;
    for (const auto& application : store_->allApplicationsIncludingHidden(true)) {
        const std::string identifier = application->applicationIdentifier();
        if (!identifier.empty()) installed.set(KQValue(identifier), KQValue(QIJWatchAppInfoForApplication(*application)));
    }
    return installed;
}

void QIJWatchAppRegistryServer::fetchInstalledApplications(std::string, std::function<void(KQValue, KQErrorRef)> reply) {
    if (reply) reply(KQValue(installedApplications()), nullptr);
}

void QIJWatchAppRegistryServer::fetchInstalledComplications(std::string, std::function<void(KQValue, KQErrorRef)> reply) {
    // An empty dictionary with no error tells the client that there are none, not that the query
    // failed.
    if (reply) reply(KQValue(KQDictionary()), nullptr);
}

void QIJWatchAppRegistryServer::fetchInfoForApplication(std::string watchAppBundleID, std::string,
                                                        std::function<void(KQValue, KQErrorRef)> reply) {
    // An unknown identifier gives a value that is not a dictionary, and that alone decides whether
    // the error is sent.
    KQValue info = installedApplications().get(KQValue(watchAppBundleID));
    if (reply) reply(info, info.isDictionary() ? nullptr : notFound());
}

void QIJWatchAppRegistryServer::fetchWatchAppBundleID(std::string companionAppBundleID,
                                                      std::function<void(KQValue, KQErrorRef)> reply) {
    KQValue answer;
    if (store_)
        for (const auto& application : store_->allApplicationsIncludingHidden(true))
            if (application->parentApplicationBundleIdentifier() == companionAppBundleID) {
                answer = KQValue(application->applicationIdentifier());
                break;
            }
    if (reply) reply(answer, answer.isString() ? nullptr : notFound());
}
