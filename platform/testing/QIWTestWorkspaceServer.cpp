/*
 * Answers workspace requests from a seeded application list and records what was asked. An
 * accepted connection gets a WeakServer as its exported object, which forwards requests to the
 * server while that still exists. Both request forms end in
 * getWorkspaceInfoIncludingHiddenAppsCompletion, where the counting and filtering happen under the
 * mutex that also guards the seeding and the getters.
 */
#include "platform/testing/QIWTestWorkspaceServer.h"

#include "platform/notify/KQKelpraCenter.h"

KQ_REGISTER_CLASS(QIWTestWorkspaceServer)

namespace {

// Stands between a connection and the server, so that the exported object does not keep the server
// alive. Once the server is gone, a request is still answered, with a null info, and the client is
// not left waiting.
class WeakServer : public QIWWorkspaceService {
public:
    explicit WeakServer(std::weak_ptr<QIWTestWorkspaceServer> server) : server_(std::move(server)) {}
    void getWorkspaceInfoWithCompletion(Reply reply) override {
        getWorkspaceInfoIncludingHiddenAppsCompletion(false, std::move(reply));
    }
    void getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) override {
        if (auto s = server_.lock()) s->getWorkspaceInfoIncludingHiddenAppsCompletion(includeHidden, std::move(reply));
        else reply(nullptr);
    }

private:
    std::weak_ptr<QIWTestWorkspaceServer> server_;
};

}  // namespace

std::shared_ptr<QIWTestWorkspaceServer> QIWTestWorkspaceServer::init() {
    return std::shared_ptr<QIWTestWorkspaceServer>(new QIWTestWorkspaceServer());
}

QIWTestWorkspaceServer::~QIWTestWorkspaceServer() = default;

// Needs a server owned by a shared_ptr, as init returns it, because shared_from_this is used here
// and again for each accepted connection.
void QIWTestWorkspaceServer::startListening() {
    host_.startListening(QIWWorkspaceServiceName, std::static_pointer_cast<QIWTestWorkspaceServer>(shared_from_this()));
}

void QIWTestWorkspaceServer::invalidate() { host_.invalidate(); }

// Replaces the whole list without telling anyone. Call postApplicationsChanged afterwards, so that
// clients asking again on the notification get the new list.
void QIWTestWorkspaceServer::setApplications(std::vector<QIWApplicationRef> applications) {
    std::lock_guard lock(mutex_);
    applications_ = std::move(applications);
}

void QIWTestWorkspaceServer::postApplicationsChanged() {
    KQKelpraCenter::sharedCenter().postNotification(QIWApplicationsChangedNotification);
}

size_t QIWTestWorkspaceServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Also false before the first request, so check requestCount to tell the two cases apart.
bool QIWTestWorkspaceServer::lastAskedForHidden() const {
    std::lock_guard lock(mutex_);
    return lastHidden_;
}

bool QIWTestWorkspaceServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                               const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(QIWWorkspaceServiceInterface());
    connection->setExportedObject(std::shared_ptr<QIWWorkspaceService>(
        std::make_shared<WeakServer>(std::static_pointer_cast<QIWTestWorkspaceServer>(shared_from_this()))));
    return host_.accept(connection);
}

void QIWTestWorkspaceServer::getWorkspaceInfoWithCompletion(Reply reply) {
    getWorkspaceInfoIncludingHiddenAppsCompletion(false, std::move(reply));
}

void QIWTestWorkspaceServer::getWorkspaceInfoIncludingHiddenAppsCompletion(bool includeHidden, Reply reply) {
    std::vector<QIWApplicationRef> apps;
    {
        std::lock_guard lock(mutex_);
        ++requests_;
        lastHidden_ = includeHidden;
        // Keeps the seeded order. With a visible A and a hidden B, a request without hidden apps
        // gets A, and one with them gets A and B.
        for (const auto& app : applications_)
            if (includeHidden || !app->isHidden()) apps.push_back(app);
    }
    // Called after the lock is released, so the reply may use the getters or setApplications
    // without deadlocking. The UUID and sequence number are the same in each reply, even after the
    // list was replaced.
    reply(QIWWorkspaceInfo::initWithApplicationsUUIDSequenceNumber(
        std::move(apps), KQUUID::initWithUUIDString("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), 1));
}
