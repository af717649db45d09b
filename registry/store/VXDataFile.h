#pragma once

// The records of the single-watch files of older releases: the device file
// (with its state machine) and the secure file. Only read, then deleted.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Bluetooth identifier (UUID) to VXDaemonDevice.
using VXLegacyDeviceMap = KQDictionary;

// The keys both records share.
class VXLegacyDeviceLists {
public:
    const std::optional<KQDate>& bornOn() const { return bornOn_; }
    void setBornOn(std::optional<KQDate> date) { bornOn_ = date; }
    const VXLegacyDeviceMap& pairedDevices() const { return pairedDevices_; }
    void setPairedDevices(VXLegacyDeviceMap devices) { pairedDevices_ = std::move(devices); }
    const VXLegacyDeviceMap& discoveredDevices() const { return discoveredDevices_; }
    void setDiscoveredDevices(VXLegacyDeviceMap devices) { discoveredDevices_ = std::move(devices); }

protected:
    // Reads the three shared keys; false when they are malformed.
    bool decodeShared(KQCoder& coder);
    void encodeShared(KQCoder& coder) const;

private:
    std::optional<KQDate> bornOn_;
    VXLegacyDeviceMap pairedDevices_;
    VXLegacyDeviceMap discoveredDevices_;
};

class VXSecureDataFile : public KQObject, public KQSecureCoding, public VXLegacyDeviceLists {
    KQ_CLASS(VXSecureDataFile, KQObject)

public:
    static std::shared_ptr<VXSecureDataFile> init();
    static std::shared_ptr<VXSecureDataFile> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    std::string description() const override;

protected:
    VXSecureDataFile() = default;
};

class VXDataFile : public KQObject, public KQSecureCoding, public VXLegacyDeviceLists {
    KQ_CLASS(VXDataFile, KQObject)

public:
    static std::shared_ptr<VXDataFile> init();
    static std::shared_ptr<VXDataFile> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // The pairing state machine of the one watch (a "VXStateMachine").
    const std::shared_ptr<KQObject>& stateMachine() const { return stateMachine_; }
    void setStateMachine(std::shared_ptr<KQObject> machine) { stateMachine_ = std::move(machine); }
    const std::string& systemBuildVersion() const { return systemBuildVersion_; }
    void setSystemBuildVersion(std::string version) { systemBuildVersion_ = std::move(version); }
    // A "VXLocalPropertyMonitor", kept only when that class exists.
    const std::shared_ptr<KQObject>& localPropertyMonitor() const { return localPropertyMonitor_; }
    void setLocalPropertyMonitor(std::shared_ptr<KQObject> monitor) { localPropertyMonitor_ = std::move(monitor); }

    std::string description() const override;

protected:
    VXDataFile() = default;

private:
    std::shared_ptr<KQObject> stateMachine_;
    std::string systemBuildVersion_;
    std::shared_ptr<KQObject> localPropertyMonitor_;
};
