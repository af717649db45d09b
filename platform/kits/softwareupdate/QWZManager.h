#pragma once

// The software-update client kit's manager: a client of the update relay
// daemon's connection service. Only the scan request is here so far; the
// update pane grows the rest (delegate callbacks, downloads, installs).

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCPeerConnection.h"

inline constexpr const char* QWZManagerServiceName = "com.orvane.swrelayd";
// What the relay asks of its clients (the companion app is entitled).
inline constexpr const char* QWZManagerClientEntitlement = "com.orvane.private.allow-swrelay";
inline constexpr const char* QWZManagerMessageTypeKey = "MessageType";
inline constexpr const char* QWZManagerScanForUpdatesType = "ScanForUpdates";

class QWZManager : public KQObject {
    KQ_CLASS(QWZManager, KQObject)

public:
    // The delegate is not used yet: pass nullptr.
    static std::shared_ptr<QWZManager> initWithDelegate(std::shared_ptr<KQObject> delegate);
    ~QWZManager() override;
    // Asks the relay to scan the watch for updates; the answer is not awaited.
    void scanForUpdates();

protected:
    QWZManager() = default;

private:
    std::shared_ptr<KQQIPCPeerConnection> connection_;
};
