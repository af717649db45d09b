#include "platform/kits/twinunlock/XQUnlockServer.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

KQ_REGISTER_CLASS(XQUnlockConnection)
KQ_REGISTER_CLASS(XQPasscodeScreenConnection)

namespace {

class XQUnlockServerRemote : public KQQIPCRemoteProxy<XQUnlockServer> {
public:
    void checkIn() override { call("checkIn"); }
    void pairForUnlockWithPasscode(std::string passcode) override { call("pairForUnlockWithPasscode:", passcode); }
    void unpairForUnlock() override { call("unpairForUnlock"); }
    void enableOnlyRemoteUnlockWithPasscode(std::string passcode) override {
        call("enableOnlyRemoteUnlockWithPasscode:", passcode);
    }
    void disableOnlyRemoteUnlock() override { call("disableOnlyRemoteUnlock"); }
    void requestRemoteDeviceRemoteActionType(int64_t action, int64_t passcodeType) override {
        call("requestRemoteDeviceRemoteAction:type:", action, passcodeType);
    }
    void requestRemoteDeviceUnlockNotification() override { call("requestRemoteDeviceUnlockNotification"); }
    void requestRemoteDeviceRemoveLockout() override { call("requestRemoteDeviceRemoveLockout"); }
    void didCompleteRemoteActionError(bool success, KQErrorRef error) override {
        call("didCompleteRemoteAction:error:", success, error);
    }
    void queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply) override {
        call("queryRemoteDeviceState:", std::move(reply));
    }
    void requestDeviceSetWristDetectionDisabledCompletion(bool disabled,
                                                          std::function<void(KQErrorRef)> completion) override {
        call("requestDeviceSetWristDetectionDisabled:completion:", disabled, std::move(completion));
    }
};

class XQUnlockClientRemote : public KQQIPCRemoteProxy<XQUnlockClient> {
public:
    void didPairForUnlockError(bool success, KQErrorRef error) override {
        call("didPairForUnlock:error:", success, error);
    }
    void didUnpairForUnlockError(bool success, KQErrorRef error) override {
        call("didUnpairForUnlock:error:", success, error);
    }
    void didEnableOnlyRemoteUnlockError(bool success, KQErrorRef error) override {
        call("didEnableOnlyRemoteUnlock:error:", success, error);
    }
    void didDisableOnlyRemoteUnlockError(bool success, KQErrorRef error) override {
        call("didDisableOnlyRemoteUnlock:error:", success, error);
    }
    void remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError(bool success, XQRemoteDeviceStateRef state,
                                                                   KQErrorRef error) override {
        call("remoteDeviceDidCompleteRemoteAction:remoteDeviceState:error:", success, state, error);
    }
    void remoteDeviceDidUnlock() override { call("remoteDeviceDidUnlock"); }
    void remoteDeviceDidRemoveLockoutError(bool success, KQErrorRef error) override {
        call("remoteDeviceDidRemoveLockout:error:", success, error);
    }
    void didGetRemoteDeviceStateError(XQRemoteDeviceStateRef state, KQErrorRef error) override {
        call("didGetRemoteDeviceState:error:", state, error);
    }
};

class XQPasscodeScreenServerRemote : public KQQIPCRemoteProxy<XQPasscodeScreenServer> {
public:
    void requestRemoteActionTypeExistingPasscodeCompletion(int64_t action, int64_t passcodeType,
                                                          std::optional<std::string> existingPasscode,
                                                          std::function<void(KQValue, KQErrorRef)> completion) override {
        call("requestRemoteAction:type:existingPasscode:completion:", action, passcodeType, existingPasscode,
             std::move(completion));
    }
};

// What the connection exports: the client, held weakly so a client that
// keeps its connection makes no cycle.
class XQWeakClient : public XQUnlockClient {
public:
    explicit XQWeakClient(std::weak_ptr<XQUnlockClient> client) : client_(std::move(client)) {}
    void didPairForUnlockError(bool s, KQErrorRef e) override {
        if (auto c = client_.lock()) c->didPairForUnlockError(s, e);
    }
    void didUnpairForUnlockError(bool s, KQErrorRef e) override {
        if (auto c = client_.lock()) c->didUnpairForUnlockError(s, e);
    }
    void didEnableOnlyRemoteUnlockError(bool s, KQErrorRef e) override {
        if (auto c = client_.lock()) c->didEnableOnlyRemoteUnlockError(s, e);
    }
    void didDisableOnlyRemoteUnlockError(bool s, KQErrorRef e) override {
        if (auto c = client_.lock()) c->didDisableOnlyRemoteUnlockError(s, e);
    }
    void remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError(bool s, XQRemoteDeviceStateRef st,
                                                                   KQErrorRef e) override {
        if (auto c = client_.lock()) c->remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError(s, st, e);
    }
    void remoteDeviceDidUnlock() override {
        if (auto c = client_.lock()) c->remoteDeviceDidUnlock();
    }
    void remoteDeviceDidRemoveLockoutError(bool s, KQErrorRef e) override {
        if (auto c = client_.lock()) c->remoteDeviceDidRemoveLockoutError(s, e);
    }
    void didGetRemoteDeviceStateError(XQRemoteDeviceStateRef st, KQErrorRef e) override {
        if (auto c = client_.lock()) c->didGetRemoteDeviceStateError(st, e);
    }

private:
    std::weak_ptr<XQUnlockClient> client_;
};

// What the screen's connection exports: the screen, held weakly. A screen
// that is gone answers at once, so the watch is never left waiting.
class XQWeakScreen : public XQPasscodeScreenServer {
public:
    explicit XQWeakScreen(std::weak_ptr<XQPasscodeScreenServer> screen) : screen_(std::move(screen)) {}
    void requestRemoteActionTypeExistingPasscodeCompletion(int64_t action, int64_t passcodeType,
                                                          std::optional<std::string> existingPasscode,
                                                          std::function<void(KQValue, KQErrorRef)> completion) override {
        if (auto s = screen_.lock())
            return s->requestRemoteActionTypeExistingPasscodeCompletion(action, passcodeType, std::move(existingPasscode),
                                                                        std::move(completion));
        completion(KQValue(), KQError::make(KQBaseErrorDomain, KQQIPCConnectionInvalid));
    }

private:
    std::weak_ptr<XQPasscodeScreenServer> screen_;
};

}  // namespace

std::shared_ptr<KQQIPCInterface> XQUnlockServerQIPCInterface() {
    using S = XQUnlockServer;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<S, XQUnlockServerRemote>(
        "XQUnlockServer",
        {
            KQQIPCOperation("checkIn", &S::checkIn),
            KQQIPCOperation("pairForUnlockWithPasscode:", &S::pairForUnlockWithPasscode),
            KQQIPCOperation("unpairForUnlock", &S::unpairForUnlock),
            KQQIPCOperation("enableOnlyRemoteUnlockWithPasscode:", &S::enableOnlyRemoteUnlockWithPasscode),
            KQQIPCOperation("disableOnlyRemoteUnlock", &S::disableOnlyRemoteUnlock),
            KQQIPCOperation("requestRemoteDeviceRemoteAction:type:", &S::requestRemoteDeviceRemoteActionType),
            KQQIPCOperation("requestRemoteDeviceUnlockNotification", &S::requestRemoteDeviceUnlockNotification),
            KQQIPCOperation("requestRemoteDeviceRemoveLockout", &S::requestRemoteDeviceRemoveLockout),
            KQQIPCOperation("didCompleteRemoteAction:error:", &S::didCompleteRemoteActionError),
            KQQIPCOperation("queryRemoteDeviceState:", &S::queryRemoteDeviceState),
            KQQIPCOperation("requestDeviceSetWristDetectionDisabled:completion:",
                            &S::requestDeviceSetWristDetectionDisabledCompletion),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XQUnlockClientQIPCInterface() {
    using C = XQUnlockClient;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<C, XQUnlockClientRemote>(
        "XQUnlockClient",
        {
            KQQIPCOperation("didPairForUnlock:error:", &C::didPairForUnlockError),
            KQQIPCOperation("didUnpairForUnlock:error:", &C::didUnpairForUnlockError),
            KQQIPCOperation("didEnableOnlyRemoteUnlock:error:", &C::didEnableOnlyRemoteUnlockError),
            KQQIPCOperation("didDisableOnlyRemoteUnlock:error:", &C::didDisableOnlyRemoteUnlockError),
            KQQIPCOperation("remoteDeviceDidCompleteRemoteAction:remoteDeviceState:error:",
                            &C::remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError),
            KQQIPCOperation("remoteDeviceDidUnlock", &C::remoteDeviceDidUnlock),
            KQQIPCOperation("remoteDeviceDidRemoveLockout:error:", &C::remoteDeviceDidRemoveLockoutError),
            KQQIPCOperation("didGetRemoteDeviceState:error:", &C::didGetRemoteDeviceStateError),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XQPasscodeScreenServerQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XQPasscodeScreenServer, XQPasscodeScreenServerRemote>(
        "XQPasscodeScreenServer",
        {
            KQQIPCOperation("requestRemoteAction:type:existingPasscode:completion:",
                            &XQPasscodeScreenServer::requestRemoteActionTypeExistingPasscodeCompletion),
        }));
    return iface;
}

std::shared_ptr<XQUnlockConnection> XQUnlockConnection::initWithClient(std::weak_ptr<XQUnlockClient> client) {
    auto made = std::shared_ptr<XQUnlockConnection>(new XQUnlockConnection());
    made->connection_ = KQQIPCConnection::initWithServiceName(XQUnlockServiceName);
    made->connection_->setRemoteObjectInterface(XQUnlockServerQIPCInterface());
    made->connection_->setExportedInterface(XQUnlockClientQIPCInterface());
    made->connection_->setExportedObject(
        std::static_pointer_cast<XQUnlockClient>(std::make_shared<XQWeakClient>(std::move(client))));
    made->connection_->resume();
    return made;
}

XQUnlockConnection::~XQUnlockConnection() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<XQUnlockServer> XQUnlockConnection::server(std::function<void(KQErrorRef)> errorHandler) {
    if (errorHandler) return connection_->remoteObjectProxyWithErrorHandler<XQUnlockServer>(std::move(errorHandler));
    return connection_->remoteObjectProxy<XQUnlockServer>();
}

void XQUnlockConnection::setInvalidationHandler(std::function<void()> handler) {
    connection_->setInvalidationHandler(std::move(handler));
}

void XQUnlockConnection::invalidate() { connection_->invalidate(); }

std::shared_ptr<XQPasscodeScreenConnection> XQPasscodeScreenConnection::initWithScreen(
    std::weak_ptr<XQPasscodeScreenServer> screen) {
    auto made = std::shared_ptr<XQPasscodeScreenConnection>(new XQPasscodeScreenConnection());
    made->connection_ = KQQIPCConnection::initWithServiceName(XQPasscodeScreenServiceName);
    made->connection_->setRemoteObjectInterface(XQUnlockServerQIPCInterface());
    made->connection_->setExportedInterface(XQPasscodeScreenServerQIPCInterface());
    made->connection_->setExportedObject(
        std::static_pointer_cast<XQPasscodeScreenServer>(std::make_shared<XQWeakScreen>(std::move(screen))));
    std::weak_ptr<KQQIPCConnection> weak = made->connection_;
    made->connection_->setInterruptionHandler([weak] {
        if (auto c = weak.lock()) c->remoteObjectProxy<XQUnlockServer>()->checkIn();
    });
    made->connection_->resume();
    made->connection_->remoteObjectProxy<XQUnlockServer>()->checkIn();
    return made;
}

XQPasscodeScreenConnection::~XQPasscodeScreenConnection() {
    if (connection_) connection_->invalidate();
}

void XQPasscodeScreenConnection::setInvalidationHandler(std::function<void()> handler) {
    connection_->setInvalidationHandler(std::move(handler));
}

void XQPasscodeScreenConnection::invalidate() { connection_->invalidate(); }
