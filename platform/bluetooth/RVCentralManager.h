#pragma once

// The central role: scanning, connecting and the peripherals found.

#include <memory>
#include <vector>

#include "platform/bluetooth/RVManager.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/core/KQError.h"

class RVCentralManager;

class RVCentralManagerDelegate {
public:
    virtual ~RVCentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>&) {}
    virtual void centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                                    const std::shared_ptr<RVPeripheral>&) {}
    virtual void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                            const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) {}
    // Every change of a peripheral's connection state (connecting, connected, disconnected).
    virtual void centralManagerDidUpdatePeripheralConnectionState(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>&) {}
    virtual void centralManagerDidFailToConnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                               const std::shared_ptr<RVPeripheral>&, const KQErrorRef&) {}
    virtual void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                          const std::shared_ptr<RVPeripheral>&,
                                                                          const KQDictionary& /*advertisementData*/,
                                                                          int64_t /*RSSI*/) {}
};

class RVCentralManager : public RVManager {
    KQ_CLASS(RVCentralManager, RVManager)

public:
    // A null queue means the main queue. Options are recorded only.
    static std::shared_ptr<RVCentralManager> initWithDelegateQueueOptions(
        std::weak_ptr<RVCentralManagerDelegate> delegate, KQQueueRef queue, KQDictionary options = {});
    ~RVCentralManager() override;

    std::weak_ptr<RVCentralManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<RVCentralManagerDelegate> delegate);

    // An empty service list reports every advertising peer. A new scan replaces
    // the running one.
    void scanForPeripheralsWithServicesOptions(const std::vector<KQUUID>& serviceUUIDs, const KQDictionary& options);
    void stopScan();
    bool isScanning() const;

    // Completes when the peer is in range; waits while it is not.
    void connectPeripheralOptions(const std::shared_ptr<RVPeripheral>& peripheral, const KQDictionary& options = {});
    void cancelPeripheralConnection(const std::shared_ptr<RVPeripheral>& peripheral) {
        cancelPeripheralConnectionForce(peripheral, false);
    }
    // The force flag is recorded; the link ends either way.
    void cancelPeripheralConnectionForce(const std::shared_ptr<RVPeripheral>& peripheral, bool force);

    // Peers the radio knows, in the order asked; unknown identifiers are skipped.
    std::vector<std::shared_ptr<RVPeripheral>> retrievePeripheralsWithIdentifiers(const std::vector<KQUUID>& identifiers);

    // Asks the stack to capture a diagnostic report (recorded only).
    void takeBluetoothErrorReport(bool enabled);

protected:
    RVCentralManager(KQQueueRef queue, KQDictionary options);

    friend struct kq::detail::RVRadio;
    // Guarded by the radio lock.
    std::weak_ptr<RVCentralManagerDelegate> delegate_;
    std::shared_ptr<void> scan_;  // radio-private scan state
};
