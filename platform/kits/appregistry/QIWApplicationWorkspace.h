#pragma once

// The watch app registry daemon's workspace: the paired watch's installed
// apps as the registry store holds them, over the connection service
// QIWWorkspaceServiceName. The daemon serves only callers holding the
// boolean entitlement QIWWorkspaceClientEntitlement, and posts the
// system-wide notification QIWApplicationsChangedNotification when a store
// transaction commits.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/appregistry/QIWApplication.h"

class KQQIPCConnection;
class KQQIPCInterface;

inline constexpr const char QIWWorkspaceServiceName[] = "com.orvane.veskaappregistry.workspace";
inline constexpr const char QIWWorkspaceClientEntitlement[] = "com.orvane.veskaappregistry.workspace.client";
inline constexpr const char QIWApplicationsChangedNotification[] = "com.orvane.appregistryd.applications-changed";
inline constexpr const char QIWErrorDomain[] = "QIWErrorDomain";

// What the registry daemon serves. Each reply runs exactly once.
class QIWWorkspaceService {
public:
    using Reply = std::function<void(std::shared_ptr<QIWWorkspaceInfo>)>;
    virtual ~QIWWorkspaceService() = default;
    // Hidden apps left out.
    virtual void getWorkspaceInfoWithCompletion(Reply reply) = 0;
    virtual void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) = 0;
};

std::shared_ptr<KQQIPCInterface> QIWWorkspaceServiceInterface();

class QIWApplicationWorkspace : public KQObject {
    KQ_CLASS(QIWApplicationWorkspace, KQObject)

public:
    using Completion = std::function<void(std::shared_ptr<QIWWorkspaceInfo> info, KQErrorRef error)>;

    static std::shared_ptr<QIWApplicationWorkspace> init();
    ~QIWApplicationWorkspace() override;

    // `completion` runs once, on the workspace's own queue: the info, or
    // none with a QIWErrorDomain error when the daemon cannot be reached or
    // refuses the caller.
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Completion completion);
    void getWorkspaceInfoWithCompletion(Completion completion);

protected:
    QIWApplicationWorkspace();

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
};
