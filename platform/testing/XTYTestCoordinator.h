#pragma once

// A fake paired-sync coordinator for the tests of sync clients: it plays the
// coordinator daemon toward one client's activity service, as the daemon
// does (one connection per begin or abort, closed by the answer), and
// publishes the last-sync switch-ID state the clients' restriction follows.
// Works in process and over the socket transport.
//
//   auto coordinator = XTYTestCoordinator::initWithServiceName("com.x.sync");
//   coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
//   ... coordinator->events() == {"progress 0.50", "sending complete", "begin YES"}
//
// Events, in arrival order: "progress %.2f", "sending complete",
// "begin YES", "begin NO <domain> <code>", "abort YES" / "abort NO ...",
// and "begin error <code>" / "abort error <code>" when the connection broke
// before the answer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"

class XTYTestCoordinator : public KQObject {
    KQ_CLASS(XTYTestCoordinator, KQObject)

public:
    static std::shared_ptr<XTYTestCoordinator> initWithServiceName(std::string serviceName);
    ~XTYTestCoordinator() override;

    void beginSyncSessionOfType(XTYSyncSessionType type, std::shared_ptr<XTYSyncOptions> options = nullptr);
    void abortSyncSession();
    // Breaks the open connection without an answer (a coordinator crash).
    void dropConnection();

    // The restriction: all ones while a session runs, else the switch index.
    void publishRestriction();
    void liftRestrictionWithSwitchIndex(uint32_t switchIndex);

    std::vector<std::string> events() const;
    std::vector<float> progressReports() const;
    void clearEvents();
    // Called with each event as it is recorded, on the connection's queue.
    void setEventHandler(std::function<void(const std::string&)> handler);

    // ---- internal
    void _record(std::string event, const float* progress = nullptr);

protected:
    XTYTestCoordinator() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection();
    void answered(const std::shared_ptr<KQQIPCConnection>& connection);
    void setSwitchIDState(uint64_t state);

    std::string serviceName_;
    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::vector<std::string> events_;
    std::vector<float> progress_;
    std::function<void(const std::string&)> handler_;
    int switchIDToken_ = -1;
};
