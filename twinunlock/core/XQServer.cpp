#include "twinunlock/core/XQServer.h"

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/device/KQLockState.h"
#include "platform/device/KQUnlockPairingManager.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(XQServer)

namespace {

// The server the launch-event handler reaches.
std::mutex gLaunchServerMutex;
std::weak_ptr<XQServer> gLaunchServer;

// What a connection exports: its requests go to the server, which it holds
// weakly. The passcode screen's face serves only the completion of a remote action.
class XQServerFace : public XQUnlockServer {
public:
    XQServerFace(std::weak_ptr<XQServer> server, bool passcodeScreen)
        : server_(std::move(server)), passcodeScreen_(passcodeScreen) {}

    // The passcode screen checks in too: its first message is what makes the daemon take it.
    void checkIn() override {
        if (auto server = server_.lock()) server->checkIn();
    }
    void pairForUnlockWithPasscode(std::string passcode) override {
        client([&](XQServer& s) { s.pairForUnlockWithPasscode(passcode); });
    }
    void unpairForUnlock() override { client([](XQServer& s) { s.unpairForUnlock(); }); }
    void enableOnlyRemoteUnlockWithPasscode(std::string passcode) override {
        client([&](XQServer& s) { s.enableOnlyRemoteUnlockWithPasscode(passcode); });
    }
    void disableOnlyRemoteUnlock() override { client([](XQServer& s) { s.disableOnlyRemoteUnlock(); }); }
    void requestRemoteDeviceRemoteActionType(int64_t action, int64_t passcodeType) override {
        client([&](XQServer& s) { s.requestRemoteDeviceRemoteActionType(action, passcodeType); });
    }
    void requestRemoteDeviceUnlockNotification() override {
        client([](XQServer& s) { s.requestRemoteDeviceUnlockNotification(); });
    }
    void requestRemoteDeviceRemoveLockout() override {
        client([](XQServer& s) { s.requestRemoteDeviceRemoveLockout(); });
    }
    void didCompleteRemoteActionError(bool success, KQErrorRef error) override {
        auto server = server_.lock();
        if (!server) return;
        if (!passcodeScreen_) {
            KQLogError(XQLog(), "Ignoring a remote action completion from a client that is not the passcode screen");
            return;
        }
        server->didCompleteRemoteActionError(success, error);
    }
    void queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply) override {
        client([&](XQServer& s) { s.queryRemoteDeviceState(std::move(reply)); });
    }
    void requestDeviceSetWristDetectionDisabledCompletion(bool disabled,
                                                          std::function<void(KQErrorRef)> completion) override {
        client([&](XQServer& s) { s.requestDeviceSetWristDetectionDisabledCompletion(disabled, std::move(completion)); });
    }

private:
    void client(const std::function<void(XQServer&)>& call) {
        auto server = server_.lock();
        if (!server) return;
        if (passcodeScreen_) {
            KQLogError(XQLog(), "The passcode screen may only complete remote actions");
            return;
        }
        call(*server);
    }

    std::weak_ptr<XQServer> server_;
    bool passcodeScreen_;
};

bool holdsEntitlement(const std::shared_ptr<KQQIPCConnection>& connection, const char* name) {
    KQValue value = connection->valueForEntitlement(name);
    return value.isBool() && value.boolValue();
}

}  // namespace

std::shared_ptr<XQServer> XQServer::init() {
    auto server = std::shared_ptr<XQServer>(new XQServer());
    auto self = std::static_pointer_cast<XQServer>(server->shared_from_this());
    server->peer_ = XQPeer::init();
    server->peer_->setDelegate(std::static_pointer_cast<XQPeerDelegate>(self));
    {
        std::lock_guard lock(gLaunchServerMutex);
        gLaunchServer = self;
    }
    server->listener_ = KQQIPCListener::initWithServiceName(XQUnlockServiceName);
    server->listener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(self));
    server->listener_->resume();
    server->passcodeScreenListener_ = KQQIPCListener::initWithServiceName(XQPasscodeScreenServiceName);
    server->passcodeScreenListener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(self));
    server->passcodeScreenListener_->resume();
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue event) { XQHandleLaunchEvent(event); });
    return server;
}

XQServer::~XQServer() {
    std::shared_ptr<KQQIPCConnection> screen;
    std::set<std::shared_ptr<KQQIPCConnection>> clients;
    {
        std::lock_guard lock(mutex_);
        screen = std::move(actionServerConnection_);
        clients.swap(connections_);
    }
    if (screen) screen->invalidate();
    if (listener_) listener_->invalidate();
    if (passcodeScreenListener_) passcodeScreenListener_->invalidate();
    for (const auto& connection : clients) connection->invalidate();
}

std::set<std::shared_ptr<KQQIPCConnection>> XQServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool XQServer::trovikWantsNotificationOnNextUnlock() const {
    return KQPreferences::sharedInstance()->boolForKey(XQUnlockPreferencesDomain, XQShouldNotifyNextUnlockKey);
}

void XQServer::setTrovikWantsNotificationOnNextUnlock(bool wants) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(XQUnlockPreferencesDomain, XQShouldNotifyNextUnlockKey, wants);
    prefs->synchronize(XQUnlockPreferencesDomain);
}

// ---- connections

bool XQServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                 const std::shared_ptr<KQQIPCConnection>& connection) {
    if (listener == passcodeScreenListener_) return acceptPasscodeScreen(connection);
    return acceptClient(connection);
}

bool XQServer::acceptClient(const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDefault(XQLog(), "Server got new connection");
    if (!holdsEntitlement(connection, XQUnlockClientEntitlement)) return false;
    auto self = std::static_pointer_cast<XQServer>(shared_from_this());
    connection->setRemoteObjectInterface(XQUnlockClientQIPCInterface());
    connection->setExportedInterface(XQUnlockServerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<XQUnlockServer>(std::make_shared<XQServerFace>(self, false)));
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    std::weak_ptr<XQServer> weakServer = self;
    connection->setInvalidationHandler([weakConnection, weakServer] {
        auto c = weakConnection.lock();
        if (!c) return;
        if (auto s = weakServer.lock()) s->removeConnection(c);
        KQLogDefault(XQLog(), "Server connection invalidated!");
    });
    connection->resume();
    KQLogDefault(XQLog(), "received connection %@", connection->description());
    std::set<std::shared_ptr<KQQIPCConnection>> snapshot;
    {
        std::lock_guard lock(mutex_);
        connections_.insert(connection);
        snapshot = connections_;
    }
    KQArray list;
    for (const auto& c : snapshot) list.add(c->description());
    KQLogDefault(XQLog(), "_connections (%@) = %@", std::to_string(snapshot.size()), KQValue(list));
    return true;
}

bool XQServer::acceptPasscodeScreen(const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!holdsEntitlement(connection, XQPasscodeScreenEntitlement)) {
        KQCallerLogError(XQLog(), "Refused a passcode screen without its entitlement (PID %@)",
                         std::to_string(connection->processIdentifier()));
        return false;
    }
    auto self = std::static_pointer_cast<XQServer>(shared_from_this());
    connection->setRemoteObjectInterface(XQPasscodeScreenServerQIPCInterface());
    connection->setExportedInterface(XQUnlockServerQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<XQUnlockServer>(std::make_shared<XQServerFace>(self, true)));
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    std::weak_ptr<XQServer> weakServer = self;
    connection->setInvalidationHandler([weakConnection, weakServer] {
        auto c = weakConnection.lock();
        auto s = weakServer.lock();
        if (!c || !s) return;
        std::lock_guard lock(s->mutex_);
        if (s->actionServerConnection_ == c) s->actionServerConnection_ = nullptr;
    });
    connection->resume();
    std::shared_ptr<KQQIPCConnection> earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = std::exchange(actionServerConnection_, connection);
    }
    if (earlier) earlier->invalidate();
    KQLogDefault(XQLog(), "Passcode screen attached: %@", connection->description());
    return true;
}

void XQServer::removeConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDefault(XQLog(), "Server lost connection %@ to PID %d", connection->description(),
                 connection->processIdentifier());
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
}

void XQServer::broadcast(const std::function<void(XQUnlockClient&)>& send) {
    for (const auto& connection : connections())
        if (auto proxy = connection->remoteObjectProxy<XQUnlockClient>()) send(*proxy);
}

// ---- client operations

void XQServer::checkIn() { KQLogDefault(XQLog(), "Client connection checked in"); }

void XQServer::pairForUnlockWithPasscode(const std::string& passcode) { peer_->pairForUnlockWithPasscode(passcode, nullptr); }

void XQServer::unpairForUnlock() {
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    peer_->unpairForUnlockWithCompletionHandler([weak](const KQErrorRef& e) {
        if (auto s = weak.lock()) s->broadcast([&](XQUnlockClient& c) { c.didUnpairForUnlockError(!e, e); });
    });
}

void XQServer::enableOnlyRemoteUnlockWithPasscode(const std::string& passcode) {
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    peer_->enableOnlyRemoteUnlockWithPasscode(passcode, [weak](const KQErrorRef& e) {
        if (auto s = weak.lock()) s->broadcast([&](XQUnlockClient& c) { c.didEnableOnlyRemoteUnlockError(!e, e); });
    });
}

void XQServer::disableOnlyRemoteUnlock() {
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    peer_->disableOnlyRemoteUnlockWithCompletionHandler([weak](const KQErrorRef& e) {
        if (auto s = weak.lock()) s->broadcast([&](XQUnlockClient& c) { c.didDisableOnlyRemoteUnlockError(!e, e); });
    });
}

void XQServer::requestRemoteDeviceRemoteActionType(int64_t action, int64_t passcodeType) {
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    peer_->requestRemoteDeviceRemoteAction(action, passcodeType,
                                           [weak](const XQRemoteDeviceStateRef& state, const KQErrorRef& e) {
                                               if (auto s = weak.lock())
                                                   s->broadcast([&](XQUnlockClient& c) {
                                                       c.remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError(
                                                           !e, state, e);
                                                   });
                                           });
}

void XQServer::requestRemoteDeviceUnlockNotification() { peer_->requestRemoteDeviceUnlockNotification(); }

void XQServer::requestRemoteDeviceRemoveLockout() {
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    peer_->requestRemoteDeviceRemoveLockout([weak](const KQErrorRef& e) {
        if (auto s = weak.lock()) s->broadcast([&](XQUnlockClient& c) { c.remoteDeviceDidRemoveLockoutError(!e, e); });
    });
}

void XQServer::didCompleteRemoteActionError(bool, const KQErrorRef& error) {
    XQRemoteActionCompletion handler;
    {
        std::lock_guard lock(mutex_);
        handler = std::move(requestRemoteActionHandler_);
        requestRemoteActionHandler_ = nullptr;
    }
    if (handler) handler(KQValue(), error);
}

void XQServer::queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply) {
    peer_->queryRemoteDeviceState([reply](const XQRemoteDeviceStateRef& state, const KQErrorRef& e) {
        if (reply) reply(state, e);
    });
}

void XQServer::requestDeviceSetWristDetectionDisabledCompletion(bool disabled,
                                                                std::function<void(KQErrorRef)> completion) {
    peer_->requestDeviceSetWristDetectionDisabled(disabled, [completion](const KQErrorRef& e) {
        if (completion) completion(e);
    });
}

void XQServer::syncObserverRequestsWristDetectionReset() {
    peer_->resetDeviceWristDetectionSetting([](const KQErrorRef& e) {
        if (e) KQLogError(XQLog(), "could not restore wrist detection setting %@", e);
    });
}

// ---- the peer's reports

void XQServer::peerDidPairForUnlockError(XQPeer&, bool success, const KQErrorRef& error) {
    broadcast([&](XQUnlockClient& c) { c.didPairForUnlockError(success, error); });
}

void XQServer::peerRemoteDeviceDidUnlock(XQPeer&) {
    broadcast([](XQUnlockClient& c) { c.remoteDeviceDidUnlock(); });
}

void XQServer::peerDidNotifyRemoteStateError(XQPeer&, const XQRemoteDeviceStateRef& state, const KQErrorRef& error) {
    broadcast([&](XQUnlockClient& c) { c.didGetRemoteDeviceStateError(state, error); });
}

void XQServer::peerRemoteDeviceRequestsRemoteAction(XQPeer&, int64_t action, int64_t passcodeType,
                                                    const std::optional<std::string>& existingPasscode,
                                                    XQRemoteActionCompletion completion) {
    KQLogDefault(XQLog(), "Remote device requested passcode action %li", action);
    std::shared_ptr<KQQIPCConnection> screen;
    {
        std::lock_guard lock(mutex_);
        screen = actionServerConnection_;
    }
    if (!screen) {
        KQLogError(XQLog(), "No passcode screen is attached; remote action %li cannot be carried out", action);
        completion(KQValue(), XQPeer::error(XQPeerErrorNoPasscodeScreen));
        return;
    }
    // The screen answers through its reply or through didCompleteRemoteAction:error:, whichever comes first.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    XQRemoteActionCompletion once = [answered, completion](const KQValue&, const KQErrorRef& e) {
        if (!answered->exchange(true)) completion(KQValue(), e);
    };
    {
        std::lock_guard lock(mutex_);
        requestRemoteActionHandler_ = once;
    }
    auto proxy = screen->remoteObjectProxyWithErrorHandler<XQPasscodeScreenServer>(
        [once](KQErrorRef e) { once(KQValue(), e); });
    std::weak_ptr<XQServer> weak = std::static_pointer_cast<XQServer>(shared_from_this());
    proxy->requestRemoteActionTypeExistingPasscodeCompletion(
        action, passcodeType, existingPasscode, [weak, once](KQValue value, KQErrorRef e) {
            if (auto s = weak.lock()) {
                std::lock_guard lock(s->mutex_);
                s->requestRemoteActionHandler_ = nullptr;
            }
            once(value, e);
        });
}

void XQServer::peerWantsNotificationOfNextUnlock(XQPeer&, bool wants) { setTrovikWantsNotificationOnNextUnlock(wants); }

// ---- lock state

void XQServer::handleKeybagStateChanged() {
    const int32_t state = KQLockState::deviceLockState();
    if (state == KQLockState::kLocked || state == 2) return;
    if (trovikWantsNotificationOnNextUnlock()) {
        KQLogDefault(XQLog(), "Notifying watch of unlock");
        peer_->notifyThisDeviceDidUnlock();
        setTrovikWantsNotificationOnNextUnlock(false);
    } else {
        KQLogDefault(XQLog(), "Watch hasn’t asked for a notification of unlock; not bothering");
    }
    if (state == KQLockState::kNoPasscode) handlePasscodeRemoval();
}

void XQServer::handlePasscodeRemoval() {
    if (!KQPreferences::sharedInstance()->boolForKey(XQUnlockPreferencesDomain, XQIsUnlockOnlyKey)) {
        KQUnlockPairingManager::sharedInstance()->disableUnlockWithDevice(QLXDefaultPairedDevice);
        return;
    }
    KQLogDefault(XQLog(), "Not unpairing now; will do so when watch next connects");
    peer_->requestRemoteDeviceDisableOnlyRemoteUnlock();
}

void XQHandleLaunchEvent(const KQValue& event) {
    if (event.dictionaryValue().get(KQLaunchEventNameKey).stringValue() != XQKeybagStateChangedEvent) return;
    std::shared_ptr<XQServer> server;
    {
        std::lock_guard lock(gLaunchServerMutex);
        server = gLaunchServer.lock();
    }
    if (server) server->handleKeybagStateChanged();
}

// ---- the daemon

void XQInstallSignalHandlers() {
    struct Entry {
        int signal;
        std::function<void()> handler;
    };
    static const std::vector<Entry> table = {
        {SIGTERM,
         [] {
             KQLogDefault(XQLog(), "SIGTERM has been received, exiting...");
             KQDaemonRuntime::exitNow(0);
         }},
    };
    for (const auto& entry : table) {
        KQLogDefault(XQLog(), "setting up signal handler for %@", std::to_string(entry.signal));
        // The runtime owns the signal sources; SIGTERM's runs this handler in place of its own exit.
        if (entry.signal == SIGTERM) KQDaemonRuntime::setTerminationHandler(entry.handler);
    }
}

void XQDaemonStartServing() {
    if (KQDaemonRuntime::usesSockets()) {
        if (!QLXSocketLink::install({XQPeerServiceName}))
            KQLogError(XQLog(), "No watch simulator: the watch cannot be reached");
        // A watch message's launch event only wakes the daemon.
        KQLaunchEvents::setHandler("com.kq.devicelink", KQQueue::main(), [](KQValue) {});
    }
    XQInstallSignalHandlers();
    static std::shared_ptr<XQServer> server = XQServer::init();
}
