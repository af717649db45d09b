/*
 * Stands in for the unlock daemon's end of its connections, in both directions. Incoming calls
 * reach an adapter exported on each connection, which adds a line of text to the server's log; the
 * two calls that carry a reply are then answered from scripted values. For the other direction,
 * accepted connections are kept in a list that broadcasts walk to reach the clients. One mutex
 * guards the log, the script and the list, and replies and broadcasts run without it.
 */
#include "platform/testing/XQTestUnlockServer.h"

KQ_REGISTER_CLASS(XQTestUnlockServer)

namespace {

// The exported object: records into the fake, which it holds weakly.
class Exported : public XQUnlockServer {
public:
    explicit Exported(std::weak_ptr<XQTestUnlockServer> owner) : owner_(std::move(owner)) {}
    void checkIn() override { note("checkIn"); }
    // The passcode is discarded, so the log shows that the call came but not what it carried.
    void pairForUnlockWithPasscode(std::string) override { note("pairForUnlockWithPasscode:"); }
    void unpairForUnlock() override { note("unpairForUnlock"); }
    void enableOnlyRemoteUnlockWithPasscode(std::string) override { note("enableOnlyRemoteUnlockWithPasscode:"); }
    void disableOnlyRemoteUnlock() override { note("disableOnlyRemoteUnlock"); }
    void requestRemoteDeviceRemoteActionType(int64_t action, int64_t type) override {
        note("requestRemoteDeviceRemoteAction:type: " + std::to_string(action) + " " + std::to_string(type));
    }
    void requestRemoteDeviceUnlockNotification() override { note("requestRemoteDeviceUnlockNotification"); }
    void requestRemoteDeviceRemoveLockout() override { note("requestRemoteDeviceRemoveLockout"); }
    // Only the flag is logged: a failure reads "didCompleteRemoteAction:error: NO" whatever the
    // error was.
    void didCompleteRemoteActionError(bool success, KQErrorRef) override {
        note(std::string("didCompleteRemoteAction:error: ") + (success ? "YES" : "NO"));
    }
    void queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply) override {
        auto owner = owner_.lock();
        if (!owner) return;
        // Recorded before the reply, so a client woken by the answer already finds its request in
        // the log.
        owner->record("queryRemoteDeviceState:");
        reply(owner->state(), owner->stateError());
    }
    void requestDeviceSetWristDetectionDisabledCompletion(bool disabled,
                                                          std::function<void(KQErrorRef)> completion) override {
        auto owner = owner_.lock();
        if (!owner) return;
        owner->record(std::string("requestDeviceSetWristDetectionDisabled:completion: ") + (disabled ? "YES" : "NO"));
        completion(owner->wristDetectionError());
    }

private:
    // Shared path of the calls that have no reply; once the server is gone they leave no trace.
    void note(std::string request) {
        if (auto owner = owner_.lock()) owner->record(std::move(request));
    }
    std::weak_ptr<XQTestUnlockServer> owner_;
};

}  // namespace

std::shared_ptr<XQTestUnlockServer> XQTestUnlockServer::init() {
    return std::shared_ptr<XQTestUnlockServer>(new XQTestUnlockServer());
}

XQTestUnlockServer::~XQTestUnlockServer() {
    if (listener_) listener_->invalidate();
    // The server owns its accepted connections, and they reach back only through the adapter's
    // weak reference. That avoids a cycle, which would keep this destructor from running.
    for (const auto& c : connections_) c->invalidate();
}

void XQTestUnlockServer::startListening() {
    auto listener = KQQIPCListener::initWithServiceName(XQUnlockServiceName);
    listener->setDelegate(std::static_pointer_cast<XQTestUnlockServer>(shared_from_this()));
    {
        std::lock_guard lock(mutex_);
        listener_ = listener;
    }
    listener->resume();
}

bool XQTestUnlockServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                           const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(XQUnlockServerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<XQUnlockServer>(
        std::make_shared<Exported>(std::static_pointer_cast<XQTestUnlockServer>(shared_from_this()))));
    // Needed for broadcast(), which calls the client through this connection's remote proxy.
    connection->setRemoteObjectInterface(XQUnlockClientQIPCInterface());
    connection->resume();
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    return true;
}

void XQTestUnlockServer::setRemoteDeviceState(XQRemoteDeviceStateRef state, KQErrorRef error) {
    std::lock_guard lock(mutex_);
    // State and error change under one lock, and each call replaces both: setting a state without
    // an error clears an earlier error.
    state_ = std::move(state);
    stateError_ = std::move(error);
}

void XQTestUnlockServer::setWristDetectionError(KQErrorRef error) {
    std::lock_guard lock(mutex_);
    wristError_ = std::move(error);
}

std::vector<std::string> XQTestUnlockServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t XQTestUnlockServer::clientCount() const {
    std::lock_guard lock(mutex_);
    size_t live = 0;
    // Invalidated connections stay in the list and are skipped here: three accepted with one since
    // invalidated count as 2.
    for (const auto& c : connections_) live += c->isInvalidated() ? 0 : 1;
    return live;
}

void XQTestUnlockServer::broadcast(const std::function<void(XQUnlockClient&)>& send) {
    std::vector<std::shared_ptr<KQQIPCConnection>> snapshot;
    {
        std::lock_guard lock(mutex_);
        // Copied so that send runs unlocked and may itself call requests() or clientCount(). A
        // client accepted after the copy misses this broadcast.
        snapshot = connections_;
    }
    for (const auto& c : snapshot)
        if (!c->isInvalidated())
            if (auto proxy = c->remoteObjectProxy<XQUnlockClient>()) send(*proxy);
}

void XQTestUnlockServer::record(std::string request) {
    std::lock_guard lock(mutex_);
    // Entries are only ever appended, so a test that reuses the server sees its earlier requests
    // too.
    requests_.push_back(std::move(request));
}

XQRemoteDeviceStateRef XQTestUnlockServer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

KQErrorRef XQTestUnlockServer::stateError() const {
    std::lock_guard lock(mutex_);
    return stateError_;
}

KQErrorRef XQTestUnlockServer::wristDetectionError() const {
    std::lock_guard lock(mutex_);
    return wristError_;
}
