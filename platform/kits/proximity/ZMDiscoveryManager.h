#pragma once

// The pairing-proximity library's nearby discovery: while it runs, each watch
// the radio hears advertising, close enough for the signal limit, is posted
// once as ZMDeviceWasDiscoveredNotification on the default centre, on the
// main queue, with its advertising name. Main queue only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQObject.h"

inline constexpr const char ZMDeviceWasDiscoveredNotification[] = "ZMDeviceWasDiscoveredNotification";
inline constexpr const char ZMDiscoveredDeviceAdvertisingName[] = "ZMDiscoveredDeviceAdvertisingName";
inline constexpr const char ZMDiscoveredDeviceIdentifier[] = "ZMDiscoveredDeviceIdentifier";
inline constexpr const char ZMDiscoveredDeviceRSSI[] = "ZMDiscoveredDeviceRSSI";

// Signal limits: how close a watch must be to count as discovered.
enum ZMDiscoveryLimit : int64_t {
    ZMDiscoveryLimitNone = 0,    // every watch heard
    ZMDiscoveryLimitZizazi = 1,  // the companion app: a watch held beside the phone
};

// The weakest signal (dBm) each limit accepts; none for ZMDiscoveryLimitNone.
std::optional<int64_t> ZMDiscoveryLimitMinimumRSSI(int64_t limit);

class ZMDiscoveryManager : public KQObject, public RVCentralManagerDelegate {
    KQ_CLASS(ZMDiscoveryManager, KQObject)

public:
    static std::shared_ptr<ZMDiscoveryManager> sharedManager();
    ~ZMDiscoveryManager() override;

    // Applies from the next begin; ZMDiscoveryLimitNone lifts it.
    void setSignalLimitOverride(int64_t limit) { limit_ = limit; }
    int64_t signalLimitOverride() const { return limit_; }
    // Starts a discovery; while one runs, nothing. Each watch is reported once per discovery.
    void begin();
    void end();
    bool isDiscovering() const { return central_ != nullptr; }

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& central) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>& central,
                                                                  const std::shared_ptr<RVPeripheral>& peripheral,
                                                                  const KQDictionary& advertisementData,
                                                                  int64_t rssi) override;

protected:
    ZMDiscoveryManager() = default;

private:
    void scanIfPoweredOn(const std::shared_ptr<RVCentralManager>& central);

    int64_t limit_ = ZMDiscoveryLimitNone;
    std::optional<int64_t> minimumRSSI_;
    std::shared_ptr<RVCentralManager> central_;
};
