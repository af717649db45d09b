#pragma once

// The watch app registry's service (KQWatchAppRegistryServiceName) answered
// from the daemon's copy of the watch's registry: each stored app is an
// installed watch app keyed by its identifier, its parent app is its phone
// app, and the app-info keys its info plist carries (kit version, extension,
// unique ID, install status, shown on the watch) pass through; an app that
// names no install status counts as installed (2). The copy is the active
// watch's, so every pairing ID is answered from it. No complications are
// known. Only callers holding the boolean entitlement
// KQWatchAppRegistryClientEntitlement are served.

#include <memory>

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"

// The app-info dictionary of one stored app.
KQDictionary QIJWatchAppInfoForApplication(const QIWApplication& application);

class QIJWatchAppRegistryServer : public KQObject, public KQWatchAppRegistryInterface {
    KQ_CLASS(QIJWatchAppRegistryServer, KQObject)

public:
    static std::shared_ptr<QIJWatchAppRegistryServer> initWithApplicationStore(std::shared_ptr<QIJApplicationStore> store);

    // Exports the service on an accepted connection; false for an unentitled peer.
    bool acceptConnection(const std::shared_ptr<KQQIPCConnection>& connection);

    void fetchInstalledApplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchInstalledComplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchInfoForApplication(std::string watchAppBundleID, std::string pairingID,
                                 std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchWatchAppBundleID(std::string companionAppBundleID, std::function<void(KQValue, KQErrorRef)> reply) override;

protected:
    QIJWatchAppRegistryServer() = default;

private:
    KQDictionary installedApplications();

    std::shared_ptr<QIJApplicationStore> store_;
};
