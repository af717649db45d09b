#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXDevice.h"

// A snapshot of one device as the device-link service describes it, so its
// readers never see the live record change under them.
class VXImmutableQLXDevice : public KQObject {
    KQ_CLASS(VXImmutableQLXDevice, KQObject)

public:
    // None in gives none out.
    static std::shared_ptr<VXImmutableQLXDevice> initWithQLXDevice(const QLXDeviceRef& device);

    // Also names the live record's Bluetooth identifier.
    void setKQUUID(const KQUUID& uuid);
    std::string description() const override;

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& uniqueIDOverride() const { return uniqueIDOverride_; }
    const std::string& modelIdentifier() const { return modelIdentifier_; }
    const std::string& productName() const { return productName_; }
    const std::string& productVersion() const { return productVersion_; }
    const QLXOperatingSystemVersion& operatingSystemVersion() const { return operatingSystemVersion_; }
    const std::string& productBuildVersion() const { return productBuildVersion_; }
    const std::string& name() const { return name_; }
    const std::string& service() const { return service_; }
    const std::string& deviceColor() const { return deviceColor_; }
    const std::string& enclosureColor() const { return enclosureColor_; }
    bool isAccountTrusted() const { return isAccountTrusted_; }
    bool isDefaultPairedDevice() const { return isDefaultPairedDevice_; }
    bool isLocallyPaired() const { return isLocallyPaired_; }
    bool isActive() const { return isActive_; }
    uint64_t pairingProtocolVersion() const { return pairingProtocolVersion_; }
    uint64_t minCompatibilityVersion() const { return minCompatibilityVersion_; }
    uint64_t maxCompatibilityVersion() const { return maxCompatibilityVersion_; }
    bool isNearby() const { return nearby_; }
    bool isConnected() const { return connected_; }
    bool locallyPresent() const { return locallyPresent_; }
    const QLXDeviceRef& mutableQLXDevice() const { return mutableQLXDevice_; }
    const KQArray& linkedUserURIs() const { return linkedUserURIs_; }
    const KQUUID& kquuid() const { return kquuid_; }
    const KQArray& identities() const { return identities_; }
    const KQData& pushToken() const { return pushToken_; }
    const std::optional<KQDate>& lastActivityDate() const { return lastActivityDate_; }

protected:
    VXImmutableQLXDevice() = default;

private:
    bool isAccountTrusted_ = false;
    bool isDefaultPairedDevice_ = false;
    bool isLocallyPaired_ = false;
    bool isActive_ = false;
    bool nearby_ = false;
    bool connected_ = false;
    bool locallyPresent_ = false;
    std::string uniqueID_;
    std::string uniqueIDOverride_;
    std::string modelIdentifier_;
    std::string productName_;
    std::string productVersion_;
    std::string productBuildVersion_;
    std::string name_;
    std::string service_;
    std::string deviceColor_;
    std::string enclosureColor_;
    uint64_t pairingProtocolVersion_ = 0;
    uint64_t minCompatibilityVersion_ = 0;
    uint64_t maxCompatibilityVersion_ = 0;
    QLXDeviceRef mutableQLXDevice_;
    KQArray linkedUserURIs_;
    KQUUID kquuid_;
    KQArray identities_;
    KQData pushToken_;
    std::optional<KQDate> lastActivityDate_;
    QLXOperatingSystemVersion operatingSystemVersion_;
};

using VXImmutableQLXDeviceRef = std::shared_ptr<VXImmutableQLXDevice>;
