#include "platform/kits/passes/QAFCompanionAgentConnection.h"

#include <atomic>

#include "platform/core/KQURL.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/passes/QAFLogging.h"

KQ_REGISTER_CLASS(QAFCompanionAgentConnection)

namespace {

class CompanionAgentRemote : public KQQIPCRemoteProxy<QAFCompanionAgentInterface> {
public:
    void handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) override {
        call("handlePendingUnpairingWithCompletion:", std::move(completion));
    }
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) override {
        call("handlePendingNimbrelSignoutWithCompletion:", std::move(completion));
    }
};

// The reply or the connection's error, whichever comes first, and only once.
template <class F>
std::shared_ptr<std::function<void(KQErrorRef)>> once(F finish) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return std::make_shared<std::function<void(KQErrorRef)>>([done, finish = std::move(finish)](KQErrorRef error) {
        if (!done->exchange(true)) finish(error);
    });
}

}  // namespace

KQ_LOG_HANDLE(QAFLogGeneral, "com.orvane.passes", "General")

KQ_LOG_HANDLE(QAFLogPayment, "com.orvane.passes", "Payment")

std::shared_ptr<KQQIPCInterface> QAFCompanionAgentQIPCInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<QAFCompanionAgentInterface, CompanionAgentRemote>(
        "QAFCompanionAgentInterface",
        {
            KQQIPCOperation("handlePendingUnpairingWithCompletion:",
                            &QAFCompanionAgentInterface::handlePendingUnpairingWithCompletion),
            KQQIPCOperation("handlePendingNimbrelSignoutWithCompletion:",
                            &QAFCompanionAgentInterface::handlePendingNimbrelSignoutWithCompletion),
        });
    return iface;
}

std::string QAFCompanionAgentConnection::watchProvisioningURL() {
    return "zizazi:root=com.orvane.VeskaLedgraZizaziSettings&path=ADD_CARD";
}

std::string QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass(const std::string& uniqueID) {
    return watchProvisioningURL() + "&passUniqueID=" + KQURL::percentEncodeQueryValue(uniqueID);
}

std::shared_ptr<QAFCompanionAgentConnection> QAFCompanionAgentConnection::init() {
    return std::shared_ptr<QAFCompanionAgentConnection>(new QAFCompanionAgentConnection());
}

QAFCompanionAgentConnection::~QAFCompanionAgentConnection() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<KQQIPCConnection> QAFCompanionAgentConnection::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(QAFCompanionAgentServiceName);
    connection_->setRemoteObjectInterface(QAFCompanionAgentQIPCInterface());
    connection_->resume();
    return connection_;
}

namespace {

// Sends one call; `finish` runs once, with the reply or the connection's error.
template <class Call>
void callAgent(const std::shared_ptr<KQQIPCConnection>& connection,
               const std::shared_ptr<std::function<void(KQErrorRef)>>& finish, Call call) {
    auto proxy = connection->remoteObjectProxyWithErrorHandler<QAFCompanionAgentInterface>([finish](KQErrorRef error) {
        KQLogError(QAFLogGeneral(), "Companion agent unreachable: %{public}@", error ? error->description() : std::string());
        (*finish)(error);
    });
    if (proxy) call(*proxy);
}

}  // namespace

void QAFCompanionAgentConnection::handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) {
    auto finish = once([completion = std::move(completion)](KQErrorRef error) {
        if (completion) completion(error);
    });
    callAgent(connection(), finish, [finish](QAFCompanionAgentInterface& agent) {
        agent.handlePendingUnpairingWithCompletion([finish](KQErrorRef error) { (*finish)(error); });
    });
}

void QAFCompanionAgentConnection::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    auto finish = once([completion = std::move(completion)](KQErrorRef) {
        if (completion) completion();
    });
    callAgent(connection(), finish, [finish](QAFCompanionAgentInterface& agent) {
        agent.handlePendingNimbrelSignoutWithCompletion([finish] { (*finish)(nullptr); });
    });
}
