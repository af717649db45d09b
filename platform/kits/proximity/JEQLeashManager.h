#pragma once

// The leash framework's proximity monitor: whether the phone and its default
// watch are still within reach of each other. There is no signal strength to
// measure here; the monitor watches the default watch's device link, reports
// a break once the link has stayed down for JEQLeashBreakSeconds (a short
// drop is not a break) and a restore when the link comes back after a break.
// Each change of the link is also reported to the proximity-change handler,
// as the signal strength it stands for (JEQLeashNearRSSI, JEQLeashFarRSSI).
//
// Endpoint names of the Bluetooth scalable pipes the leash and the finder use.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"

extern const char* const JEQFindTrovikIdentifier;  // "com.orvane.seekwell.trovik"
extern const char* const JEQUnlockIdentifier;      // "com.orvane.seekwell.unlock"
// The device-link service the monitor watches the link through.
extern const char* const JEQLeashServiceName;  // "com.orvane.private.meltra.leash"

inline constexpr double JEQLeashBreakSeconds = 5;
inline constexpr double JEQLeashNearRSSI = -55;
inline constexpr double JEQLeashFarRSSI = -100;

class JEQLeashManagerDelegate {
public:
    virtual ~JEQLeashManagerDelegate() = default;
    virtual void leashed() {}
    virtual void leashBroke() {}
};

class JEQLeashManager : public KQObject, public QLXServiceDelegate {
    KQ_CLASS(JEQLeashManager, KQObject)

public:
    static std::shared_ptr<JEQLeashManager> init();
    ~JEQLeashManager() override;

    // 0 is the default; 3 the user-study mode (recorded, no other effect here).
    void setLeashMode(int64_t mode);
    int64_t leashMode() const;
    void setProximityChangeHandler(std::function<void(double rssi)> handler);
    // A null queue is the monitor's own serial queue.
    void setDelegateQueue(std::weak_ptr<JEQLeashManagerDelegate> delegate, KQQueueRef queue);
    void beginMonitoringLeash();
    void stopMonitoringLeash();
    bool isMonitoring() const;

    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;

protected:
    JEQLeashManager() = default;

private:
    void linkMaybeChanged();
    std::shared_ptr<JEQLeashManager> self();

    mutable std::mutex mutex_;
    KQQueueRef queue_;
    QLXServiceRef service_;
    std::weak_ptr<JEQLeashManagerDelegate> delegate_;
    KQQueueRef delegateQueue_;
    std::function<void(double)> proximityHandler_;
    int64_t mode_ = 0;
    bool monitoring_ = false;
    bool linkUp_ = true;  // as last seen; a monitor starts assuming the watch is near
    bool broken_ = false;
    uint64_t downGeneration_ = 0;
};
