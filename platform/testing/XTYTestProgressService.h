#pragma once

// A fake of the coordinator's progress service for the tests of its clients
// (XTYSyncSessionObserver users): it answers the check-in as `entitled` says
// and the running session from `running`, and calls back the last client. As
// the coordinator does, an entitled check-in then sends `running` as an update
// when that client was not last sent it.
//
//   auto service = XTYTestProgressService::init();
//   service->running = session;
//   service->startListening();
//   ... service->client()->updateSyncSession(next);
//   service->invalidate();

#include <memory>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"

class XTYTestProgressService : public KQQIPCListenerDelegate, public XTYSyncSessionProviderInterface {
public:
    static std::shared_ptr<XTYTestProgressService> init();

    bool entitled = true;
    XTYSyncSessionRef running;

    void startListening();
    // Ends every client connection and the listener.
    void invalidate();
    const std::vector<std::shared_ptr<KQQIPCConnection>>& clients() const { return clients_; }
    // The last client's observer.
    std::shared_ptr<XTYSyncSessionObserverInterface> client();
    // Every client hears the session updated.
    void updateSyncSessionForEveryClient(const XTYSyncSessionRef& session);

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void checkin(std::function<void(bool)> reply) override { reply(entitled); }
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override {
        reply(running, std::nullopt, nullptr);
    }

private:
    std::weak_ptr<XTYTestProgressService> self_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients_;
};
