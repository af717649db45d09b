#pragma once

// A fake watch app registry daemon serving QIWWorkspaceServiceName on the
// in-process hub: seed the built-in apps; count the requests and whether
// they asked for hidden apps; post the applications-changed notification.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"
#include "platform/testing/KQTestServiceHost.h"

class QIWTestWorkspaceServer : public KQObject, public KQQIPCListenerDelegate, public QIWWorkspaceService {
    KQ_CLASS(QIWTestWorkspaceServer, KQObject)

public:
    static std::shared_ptr<QIWTestWorkspaceServer> init();
    ~QIWTestWorkspaceServer() override;

    void startListening();
    void invalidate();
    void setApplications(std::vector<QIWApplicationRef> applications);
    void postApplicationsChanged();
    size_t requestCount() const;
    bool lastAskedForHidden() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void getWorkspaceInfoWithCompletion(Reply reply) override;
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) override;

protected:
    QIWTestWorkspaceServer() = default;

private:
    KQTestServiceHost host_;
    mutable std::mutex mutex_;
    std::vector<QIWApplicationRef> applications_;
    size_t requests_ = 0;
    bool lastHidden_ = false;
};
