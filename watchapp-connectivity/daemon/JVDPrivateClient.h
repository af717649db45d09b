#pragma once

// The peer accepted on the private service (the complications manager or
// the connectivity test tool): it can inject a payload as if the watch had
// sent it, and announce a reconnect. Every call runs on the main queue.

#include <memory>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVPrivateQIPCManager.h"
#include "watchapp-connectivity/daemon/JVDClient.h"

class JVDPrivateClient : public KQObject, public KQQIPCConnectionDelegate, public JVQIPCPrivateManagerDaemonProtocol {
    KQ_CLASS(JVDPrivateClient, KQObject)

public:
    static std::shared_ptr<JVDPrivateClient> init();

    void setDelegate(std::weak_ptr<JVDClientDelegate> delegate) { delegate_ = std::move(delegate); }
    // Takes the connection over and resumes it; no OS transaction is held for it.
    void setConnection(std::shared_ptr<KQQIPCConnection> connection);
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

    // JVQIPCPrivateManagerDaemonProtocol.
    void fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
        std::string subService, std::string type, std::optional<KQData> clientData, std::optional<std::string> resource,
        std::optional<KQData> resourceSandboxToken, std::function<void(KQErrorRef)> completion) override;
    void reconnect() override;

    bool connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>& connection,
                                           std::function<void()> invocation, bool isReply) override;

protected:
    JVDPrivateClient() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<JVDClientDelegate> delegate_;
    uint64_t generation_ = 0;  // of the installed connection
};
