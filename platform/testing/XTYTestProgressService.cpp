/*
 * Serves sync-session requests on each accepted connection and keeps the connections so that a
 * test can call the observers back. A per-connection adapter asks the service for its answer and
 * remembers the session last handed to that client. The delegate and the adapters are made from
 * self_, which init() fills, so a service has to be created there.
 */
#include "platform/testing/XTYTestProgressService.h"

#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYSyncSession.h"

namespace {

// Exported on each connection: holds the service weakly, so no connection keeps it alive.
// Like the coordinator, a check-in sends the running session when it is not the one
// last sent on that connection.
class WeakProvider : public XTYSyncSessionProviderInterface {
public:
    WeakProvider(std::weak_ptr<XTYTestProgressService> service, std::weak_ptr<KQQIPCConnection> connection)
        : service_(std::move(service)), connection_(std::move(connection)) {}
    void checkin(std::function<void(bool)> reply) override {
        auto s = service_.lock();
        // Unlike a silent return, this still completes the client's call, as not entitled.
        if (!s) return reply(false);
        bool entitled = false;
        // Capturing by reference relies on the service replying before checkin() returns; a later
        // reply would write to a dead local.
        s->checkin([&](bool ok) { entitled = ok; });
        reply(entitled);
        auto c = connection_.lock();
        // The pointer test also covers both being null, so a first check-in with no running
        // session sends no update. Distinct objects go on to the equality check.
        if (!entitled || !c || s->running == lastSent_ || XTYSessionsEqual(s->running, lastSent_)) return;
        lastSent_ = s->running;
        c->remoteObjectProxy<XTYSyncSessionObserverInterface>()->updateSyncSession(lastSent_);
    }
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override {
        auto s = service_.lock();
        if (!s) return reply(nullptr, std::nullopt, nullptr);
        // A session fetched by request counts as sent, so the next check-in does not repeat it.
        lastSent_ = s->running;
        s->requestActiveSyncSessionWithCompletion(std::move(reply));
    }

private:
    std::weak_ptr<XTYTestProgressService> service_;
    std::weak_ptr<KQQIPCConnection> connection_;
    XTYSyncSessionRef lastSent_;
};

}  // namespace

std::shared_ptr<XTYTestProgressService> XTYTestProgressService::init() {
    auto service = std::make_shared<XTYTestProgressService>();
    service->self_ = service;
    service->listener_ = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
    return service;
}

void XTYTestProgressService::startListening() {
    listener_->setDelegate(self_.lock());
    listener_->resume();
}

void XTYTestProgressService::invalidate() {
    for (auto& c : clients_) c->invalidate();
    listener_->invalidate();
}

std::shared_ptr<XTYSyncSessionObserverInterface> XTYTestProgressService::client() {
    // Needs at least one accepted connection: back() on an empty vector is undefined.
    return clients_.back()->remoteObjectProxy<XTYSyncSessionObserverInterface>();
}

void XTYTestProgressService::updateSyncSessionForEveryClient(const XTYSyncSessionRef& session) {
    // Changes neither running nor what the adapters remember, so a later check-in still compares
    // against the session they last sent.
    for (auto& c : clients_) c->remoteObjectProxy<XTYSyncSessionObserverInterface>()->updateSyncSession(session);
}

bool XTYTestProgressService::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                               const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(XTYSyncSessionProviderQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYSyncSessionProviderInterface>(std::make_shared<WeakProvider>(self_, connection)));
    connection->setRemoteObjectInterface(XTYSyncSessionObserverQIPCInterface());
    connection->resume();
    // Appended in order of acceptance, which is what makes client() the newest one; entries are
    // not removed when a connection ends.
    clients_.push_back(connection);
    return true;
}
