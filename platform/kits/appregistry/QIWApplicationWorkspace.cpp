/*
 * Client side of the registry's workspace service. A request gets its connection from
 * connection(), which opens one when needed and replaces one that was invalidated, then calls the
 * daemon through a typed proxy. The reply and the connection's error handler feed one shared
 * callback, which lets the first of them through and hands the result to the workspace's serial
 * queue.
 */
#include "platform/kits/appregistry/QIWApplicationWorkspace.h"

#include <atomic>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(QIWApplicationWorkspace)

namespace {

// Turns each service call into a message by operation name. The names are repeated in
// QIWWorkspaceServiceInterface(), so change both together.
class WorkspaceServiceRemote : public KQQIPCRemoteProxy<QIWWorkspaceService> {
public:
    void getWorkspaceInfoWithCompletion(Reply reply) override {
        call("getWorkspaceInfoWithCompletion:", std::move(reply));
    }
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) override {
        call("getWorkspaceInfoIncludingHiddenApps:completion:", includeHidden, std::move(reply));
    }
};

KQ_LOG_HANDLE(workspaceLog, "com.orvane.veskaappregistry", "workspace")

}  // namespace

std::shared_ptr<KQQIPCInterface> QIWWorkspaceServiceInterface() {
    using I = QIWWorkspaceService;
    // A function-local static, so the interface is built once, on the first call, even when
    // threads race to it.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<I, WorkspaceServiceRemote>(
        "QIWWorkspaceService",
        {KQQIPCOperation("getWorkspaceInfoWithCompletion:", &I::getWorkspaceInfoWithCompletion),
         KQQIPCOperation("getWorkspaceInfoIncludingHiddenApps:completion:",
                         &I::getWorkspaceInfoIncludingHiddenAppsCompletion)}));
    return iface;
}

QIWApplicationWorkspace::QIWApplicationWorkspace() : queue_(KQQueue::serial("com.orvane.veskaappregistry.client")) {}

QIWApplicationWorkspace::~QIWApplicationWorkspace() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<QIWApplicationWorkspace> QIWApplicationWorkspace::init() {
    return std::shared_ptr<QIWApplicationWorkspace>(new QIWApplicationWorkspace());
}

std::shared_ptr<KQQIPCConnection> QIWApplicationWorkspace::connection() {
    // The lock covers both the check and the replacement, so two threads asking at once share one
    // connection instead of each opening their own.
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(QIWWorkspaceServiceName);
    // The interface is set before resume(), so the connection is fully described by the time it
    // starts.
    connection_->setRemoteObjectInterface(QIWWorkspaceServiceInterface());
    connection_->resume();
    return connection_;
}

void QIWApplicationWorkspace::getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Completion completion) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Captures the queue and not this, so a late answer can still be delivered after the workspace
    // object is gone.
    auto once = [done, completion = std::move(completion), queue = queue_](std::shared_ptr<QIWWorkspaceInfo> info,
                                                                           KQErrorRef error) {
        // exchange() returns the old value: the first caller sees false and goes on, a later one
        // sees true and stops. That matters when an error follows a reply.
        if (done->exchange(true)) return;
        queue->async([completion, info = std::move(info), error] {
            if (completion) completion(info, error);
        });
    };
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<QIWWorkspaceService>([once](KQErrorRef error) {
        KQLogError(workspaceLog(), "app registry unreachable: %{public}@", error ? error->description() : std::string());
        once(nullptr, KQError::make(QIWErrorDomain, 1));
    });
    if (proxy)
        proxy->getWorkspaceInfoIncludingHiddenAppsCompletion(
            includeHidden, [once](std::shared_ptr<QIWWorkspaceInfo> info) {
                // A reply without info becomes the same error as an unreachable daemon, so the
                // completion gets either info or an error.
                once(info, info ? nullptr : KQError::make(QIWErrorDomain, 1));
            });
}

void QIWApplicationWorkspace::getWorkspaceInfoWithCompletion(Completion completion) {
    getWorkspaceInfoIncludingHiddenAppsCompletion(false, std::move(completion));
}
