#pragma once

// A device record of the single-watch files of older releases. It exists so
// those files still decode; its Bluetooth objects are never archived.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/registry/VXDevice.h"

class VXDaemonDevice : public VXDevice {
    KQ_CLASS(VXDaemonDevice, VXDevice)

public:
    static std::shared_ptr<VXDaemonDevice> init();
    static std::shared_ptr<VXDaemonDevice> initWithProperties(KQDictionary properties);
    static std::shared_ptr<VXDaemonDevice> initWithCoder(KQCoder& coder);

    const std::shared_ptr<KQObject>& companionPairingPeripheral() const { return companionPairingPeripheral_; }
    void setCompanionPairingPeripheral(std::shared_ptr<KQObject> peripheral) { companionPairingPeripheral_ = std::move(peripheral); }
    const std::shared_ptr<KQObject>& bluetoothPeer() const { return bluetoothPeer_; }
    void setBluetoothPeer(std::shared_ptr<KQObject> peer) { bluetoothPeer_ = std::move(peer); }

protected:
    VXDaemonDevice() = default;
    explicit VXDaemonDevice(KQDictionary properties) : VXDevice(std::move(properties)) {}

private:
    std::shared_ptr<KQObject> companionPairingPeripheral_;
    std::shared_ptr<KQObject> bluetoothPeer_;
};
