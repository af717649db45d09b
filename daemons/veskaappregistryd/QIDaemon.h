#pragma once

// The app registry daemon: moves a legacy store into the pairing data store,
// opens the application store, serves the workspace and the watch app
// registry to entitled clients and starts the sync controller, in that order.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "daemons/veskaappregistryd/QIJSyncController.h"
#include "daemons/veskaappregistryd/QIJWatchAppRegistryServer.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"

// One per accepted client.
class QIJWorkspaceConnection : public KQObject, public QIWWorkspaceService {
    KQ_CLASS(QIJWorkspaceConnection, KQObject)

public:
    static std::shared_ptr<QIJWorkspaceConnection> initWithApplicationStore(std::shared_ptr<QIJApplicationStore> store);

    void getWorkspaceInfoWithCompletion(Reply reply) override;
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) override;

protected:
    QIJWorkspaceConnection() = default;

private:
    std::shared_ptr<QIJApplicationStore> applicationStore_;
};

class QIDaemon : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(QIDaemon, KQObject)

public:
    static std::shared_ptr<QIDaemon> sharedDaemon();
    // The process's start: the watch link when running on sockets, then start.
    static void startServing();
    ~QIDaemon() override;

    // Once, on the main thread.
    void start();
    void registerForLaunchEvents();
    void migrateFixedLibraryPathIfNeeded();
    void startSyncControllerIfNeeded();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    const std::shared_ptr<QIJApplicationStore>& applicationStore() const { return applicationStore_; }
    std::shared_ptr<QIJSyncController> syncController() const;
    const KQQueueRef& queue() const { return queue_; }
    // What start did, in order (for tests).
    std::vector<std::string> startupSteps() const;

protected:
    QIDaemon();

private:
    void step(std::string name);

    std::shared_ptr<KQQIPCListener> workspaceListener_;
    std::shared_ptr<KQQIPCListener> watchAppRegistryListener_;
    std::shared_ptr<QIJWatchAppRegistryServer> watchAppRegistry_;
    KQQueueRef queue_;
    std::once_flag syncControllerOnce_;
    mutable std::mutex mutex_;
    std::shared_ptr<QIJSyncController> syncController_;
    std::shared_ptr<QIJApplicationStore> applicationStore_;
    std::vector<std::string> steps_;
};
