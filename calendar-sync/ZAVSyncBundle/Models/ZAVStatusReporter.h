#pragma once

// The status service "com.orvane.datebooksync.statusreporter": tells a
// process on the phone whether a failed sending session waits for a retry
// (the tiny store's "FaultCount" is not 0).
//
// Only clients holding the client entitlement are served. Its name is the
// string "StatusReporterClientEntitlement" of "com.orvane.DatebookSync"
// (default ZAVStatusReporterDefaultClientEntitlement); an empty name refuses
// every client.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"

class ZAVEnvironment;

inline constexpr const char ZAVStatusReporterServiceName[] = "com.orvane.datebooksync.statusreporter";
inline constexpr const char ZAVDatebookSyncPreferencesDomain[] = "com.orvane.DatebookSync";
inline constexpr const char ZAVStatusReporterClientEntitlementKey[] = "StatusReporterClientEntitlement";
inline constexpr const char ZAVStatusReporterDefaultClientEntitlement[] =
    "com.orvane.datebooksync.statusreporter.client";
inline constexpr const char ZAVFaultCountKey[] = "FaultCount";

class ZAVStatusReporterProtocol {
public:
    virtual ~ZAVStatusReporterProtocol() = default;
    virtual void isSyncingReply(std::function<void(bool)> reply) = 0;
};

class ZAVStatusReporterRemote : public KQQIPCRemoteProxy<ZAVStatusReporterProtocol> {
public:
    void isSyncingReply(std::function<void(bool)> reply) override;
};

std::shared_ptr<KQQIPCInterface> ZAVStatusReporterQIPCInterface();

class ZAVStatusReporterEndpoint : public KQObject, public ZAVStatusReporterProtocol {
    KQ_CLASS(ZAVStatusReporterEndpoint, KQObject)

public:
    static std::shared_ptr<ZAVStatusReporterEndpoint> init();

    // Reads "FaultCount" now; NO when the environment is gone.
    void isSyncingReply(std::function<void(bool)> reply) override;

    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }
    void setEnvironment(const std::shared_ptr<ZAVEnvironment>& environment) { environment_ = environment; }

protected:
    ZAVStatusReporterEndpoint() = default;

private:
    std::weak_ptr<ZAVEnvironment> environment_;
};

class ZAVStatusReporter : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(ZAVStatusReporter, KQObject)

public:
    // Listening once this returns.
    static std::shared_ptr<ZAVStatusReporter> initWithEnvironment(const std::shared_ptr<ZAVEnvironment>& environment);
    ~ZAVStatusReporter() override;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // The entitlement a client must hold now; "" refuses everyone.
    static std::string clientEntitlement();

    const std::shared_ptr<KQQIPCListener>& listener() const { return listener_; }
    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }

protected:
    ZAVStatusReporter() = default;

private:
    std::shared_ptr<KQQIPCListener> listener_;
    std::weak_ptr<ZAVEnvironment> environment_;
};
