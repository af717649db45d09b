#pragma once

// The peer accepted on the private service: it holds the connection and
// tells the central object when it drops. What it serves is added with the
// content index and test-tool operations.

#include <memory>

#include "platform/ipc/KQQIPCConnection.h"
#include "watchapp-connectivity/daemon/JVDClient.h"

class JVDPrivateClient : public KQObject {
    KQ_CLASS(JVDPrivateClient, KQObject)

public:
    static std::shared_ptr<JVDPrivateClient> init();

    void setDelegate(std::weak_ptr<JVDClientDelegate> delegate) { delegate_ = std::move(delegate); }
    // Takes the connection over and resumes it.
    void setConnection(std::shared_ptr<KQQIPCConnection> connection);
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    std::string description() const override;

protected:
    JVDPrivateClient() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<JVDClientDelegate> delegate_;
    uint64_t generation_ = 0;  // of the installed connection
};
