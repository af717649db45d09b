#pragma once

// The phone's side of the first-unlock exchange with the watch: it sends
// the phone's state unless the watch acknowledged that value, again at the
// phone's first unlock and on the watch's request, acknowledges the watch's
// state and hands it to the system monitor.

#include <memory>
#include <optional>
#include <string>

#include "watchapp-connectivity/daemon/JVDNeighbours.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

inline constexpr const char JVDRemoteAcknowledgedStateKey[] = "JVDRemoteAcknowledgedState";
inline constexpr const char JVDRemoteFirstUnlockStateKey[] = "JVDRemoteFirstUnlockState";

class JVDFirstUnlockManager : public KQObject, public JVDFirstUnlockManaging, public JVDSystemObserver {
    KQ_CLASS(JVDFirstUnlockManager, KQObject)

public:
    static std::shared_ptr<JVDFirstUnlockManager> init();
    ~JVDFirstUnlockManager() override;

    void requestFirstUnlockStateIfNeccessary() override {}
    void handleFirstUnlockState(const KQData& payload) override;
    void handleFirstUnlockRequest(const KQData& payload) override;
    void handleFirstUnlockAck(const KQData& payload) override;
    std::string state() override;

    bool systemObserverInitialSetUpComplete() override;
    bool systemObserverPairedListChanged() override;
    std::string observerDescription() const override { return "JVDFirstUnlockManager"; }

    std::optional<bool> localDeviceFirstUnlocked() const { return localDeviceFirstUnlocked_; }
    bool remoteDeviceFirstUnlocked() const { return remoteDeviceFirstUnlocked_; }
    void handlLocalFirstUnlockStateChanged();
    void sendStateIfNeccessary();

protected:
    JVDFirstUnlockManager() = default;

private:
    void updateLocalFirstUnlockState();
    void sendFirstUnlockState();
    void setRemoteDeviceFirstUnlocked(bool unlocked);

    std::optional<bool> localDeviceFirstUnlocked_;
    bool remoteDeviceFirstUnlocked_ = false;
    int lockToken_ = -1;
    bool startSendWaiting_ = false;
};
