#pragma once

// The contacts daemon's status service "com.orvane.cardfilesync.statusreporter":
// tells a process on the phone whether a companion-sync session runs now. It
// only reads, so every connection is accepted.

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"

inline constexpr const char ZNTStatusReporterServiceName[] = "com.orvane.cardfilesync.statusreporter";

// What the service asks of the daemon core.
class ZNTSyncingState {
public:
    virtual ~ZNTSyncingState() = default;
    // True while a session is between its acceptance and its end.
    virtual bool isCurrentlySyncing() = 0;
};

class ZNTStatusReporterProtocol {
public:
    virtual ~ZNTStatusReporterProtocol() = default;
    virtual void isSyncingReply(std::function<void(bool)> reply) = 0;
};

class ZNTStatusReporterRemote : public KQQIPCRemoteProxy<ZNTStatusReporterProtocol> {
public:
    void isSyncingReply(std::function<void(bool)> reply) override;
};

std::shared_ptr<KQQIPCInterface> ZNTStatusReporterQIPCInterface();

class ZNTStatusReporterEndpoint : public KQObject, public ZNTStatusReporterProtocol {
    KQ_CLASS(ZNTStatusReporterEndpoint, KQObject)

public:
    static std::shared_ptr<ZNTStatusReporterEndpoint> initWithSyncInterface(std::weak_ptr<ZNTSyncingState> core);
    // At once: the core's answer, false once the core is gone.
    void isSyncingReply(std::function<void(bool)> reply) override;

protected:
    ZNTStatusReporterEndpoint() = default;

private:
    std::weak_ptr<ZNTSyncingState> syncInterface_;
};

class ZNTStatusReporter : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(ZNTStatusReporter, KQObject)

public:
    // Listening once this returns.
    static std::shared_ptr<ZNTStatusReporter> initWithSyncInterface(std::weak_ptr<ZNTSyncingState> core);
    ~ZNTStatusReporter() override;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    const std::shared_ptr<KQQIPCListener>& listener() const { return listener_; }

protected:
    ZNTStatusReporter() = default;

private:
    std::weak_ptr<ZNTSyncingState> syncInterface_;
    std::shared_ptr<KQQIPCListener> listener_;
};
