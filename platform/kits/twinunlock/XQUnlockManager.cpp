/*
 * Sends each unlock request to the manager's service over a connection of its own and passes the
 * answer to the caller's handler. Both public methods go through request(), which opens the
 * connection, lets the given function make the call on the proxy, and turns a connection error
 * into a false answer with an error. The first outcome, reply or failure, closes the connection.
 */
#include "platform/kits/twinunlock/XQUnlockManager.h"

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/twinunlock/XQDefines.h"

KQ_REGISTER_CLASS(XQUnlockManager)

namespace {

class XQUnlockManagerRemote : public KQQIPCRemoteProxy<XQUnlockManagerInterface> {
public:
    void unlockEnabledWithDeviceReply(std::string device, std::function<void(bool, KQErrorRef)> reply) override {
        // The operation name must match the one registered in the interface below, and the
        // arguments must keep that operation's order.
        call("unlockEnabledWithDevice:reply:", device, std::move(reply));
    }
    void establishUnlockStashWithReply(std::function<void(bool, KQErrorRef)> reply) override {
        call("establishUnlockStashWithReply:", std::move(reply));
    }
};

// One connection per request: the answer (or the failure) ends it.
void request(const XQUnlockManager::Answer& completion,
             const std::function<void(XQUnlockManagerInterface&, std::function<void(bool, KQErrorRef)>)>& send) {
    auto connection = KQQIPCConnection::initWithServiceName(XQUnlockManagerServiceName);
    connection->setRemoteObjectInterface(XQUnlockManagerQIPCInterface());
    connection->resume();
    // The reply and the error handler share this callback, so the completion runs at most once
    // even if both fire. It also holds the connection, which keeps it alive after request()
    // returns.
    KQOnceCallback<bool, KQErrorRef> answer([completion, connection](bool value, KQErrorRef error) {
        // Invalidated before the completion runs, so the caller may start another request from its
        // handler with this connection already closed.
        connection->invalidate();
        if (completion) completion(value, std::move(error));
    });
    auto proxy = connection->remoteObjectProxyWithErrorHandler<XQUnlockManagerInterface>([answer](KQErrorRef error) {
        KQLogError(XQLog(), "unlock manager unavailable: %@", error);
        KQDictionary details{{KQLocalizedDescriptionKey, "unlock manager unavailable"}};
        // The underlying error is added only when there is one, so the key is absent rather than
        // null.
        if (error) details.set(KQUnderlyingErrorKey, KQValue(error));
        answer(false, KQError::make(XQErrorDomain, XQErrorUnlockManagerUnavailable, std::move(details)));
    });
    send(*proxy, [answer](bool value, KQErrorRef error) { answer(value, std::move(error)); });
}

}  // namespace

std::shared_ptr<KQQIPCInterface> XQUnlockManagerQIPCInterface() {
    // Built on first use and shared by all later connections, so the operation table is set up
    // only once.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XQUnlockManagerInterface, XQUnlockManagerRemote>(
        "XQUnlockManagerInterface",
        {
            KQQIPCOperation("unlockEnabledWithDevice:reply:", &XQUnlockManagerInterface::unlockEnabledWithDeviceReply),
            KQQIPCOperation("establishUnlockStashWithReply:", &XQUnlockManagerInterface::establishUnlockStashWithReply),
        }));
    return iface;
}

std::shared_ptr<XQUnlockManager> XQUnlockManager::sharedManager() {
    return KQShared<XQUnlockManager>::get([] { return std::shared_ptr<XQUnlockManager>(new XQUnlockManager()); });
}

void XQUnlockManager::unlockEnabledWithDeviceCompletionHandler(const std::string& device, Answer completionHandler) {
    request(completionHandler, [device](XQUnlockManagerInterface& proxy, auto reply) {
        proxy.unlockEnabledWithDeviceReply(device, std::move(reply));
    });
}

void XQUnlockManager::establishUnlockStashWithCompletionHandler(Answer completionHandler) {
    request(completionHandler,
            [](XQUnlockManagerInterface& proxy, auto reply) { proxy.establishUnlockStashWithReply(std::move(reply)); });
}
