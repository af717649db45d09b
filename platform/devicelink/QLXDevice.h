#pragma once
// Devices and accounts as a device-link service reports them. Each QLXDevice
// is a snapshot taken when the service is asked; it never changes under its
// holder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

// A version the device did not report.
inline constexpr uint64_t QLXUnknownVersion = 0x7FFFFFFFFFFFFFFFull;

struct QLXOperatingSystemVersion {
    int64_t majorVersion = 0;
    int64_t minorVersion = 0;
    int64_t patchVersion = 0;
    bool operator==(const QLXOperatingSystemVersion&) const = default;
};

// What a watch says about itself; filled by whoever pairs it (tests: QLXTestLink).
struct QLXDeviceProperties {
    std::string name = "Watch";
    std::string modelIdentifier = "Wrist1,1";
    std::string productName = "Brisel";
    std::string productVersion = "1.0";
    std::string productBuildVersion = "1A1";
    std::string deviceColor;
    std::string enclosureColor;
    // Empty: derived from the Bluetooth identifier.
    std::string uniqueID;
    std::string uniqueIDOverride;
    uint64_t pairingProtocolVersion = QLXUnknownVersion;
    uint64_t minCompatibilityVersion = QLXUnknownVersion;
    uint64_t maxCompatibilityVersion = QLXUnknownVersion;
    QLXOperatingSystemVersion operatingSystemVersion;
    KQArray linkedUserURIs;
    KQArray identities;
    KQData pushToken;
    std::optional<KQDate> lastActivityDate;
};

class QLXDevice : public KQObject {
    KQ_CLASS(QLXDevice, KQObject)

public:
    struct State {
        bool isDefaultPairedDevice = false;
        bool isLocallyPaired = true;
        bool isActive = false;
        bool isNearby = false;
        bool isConnected = false;
        bool locallyPresent = false;
        bool isAccountTrusted = true;
    };

    static std::shared_ptr<QLXDevice> initWithBluetoothIdentifier(const KQUUID& nsuuid, std::string service,
                                                                  QLXDeviceProperties properties, State state);

    // The Bluetooth identifier.
    const KQUUID& nsuuid() const { return nsuuid_; }
    const KQUUID& kquuid() const { return nsuuid_; }
    // The holder names the record's Bluetooth identifier (the device's
    // destination identifier is kept).
    void setKQUUID(const KQUUID& uuid) { nsuuid_ = uuid; }
    const std::string& service() const { return service_; }
    // The identifier to put into a send's destinations to reach this device;
    // also the fromID of what it sends.
    const std::string& destinationIdentifier() const { return destination_; }

    bool isDefaultPairedDevice() const { return state_.isDefaultPairedDevice; }
    bool isLocallyPaired() const { return state_.isLocallyPaired; }
    bool isActive() const { return state_.isActive; }
    bool isNearby() const { return state_.isNearby; }
    bool isConnected() const { return state_.isConnected; }
    bool locallyPresent() const { return state_.locallyPresent; }
    bool isAccountTrusted() const { return state_.isAccountTrusted; }

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& uniqueIDOverride() const { return uniqueIDOverride_; }
    const std::string& name() const { return p_.name; }
    const std::string& modelIdentifier() const { return p_.modelIdentifier; }
    const std::string& productName() const { return p_.productName; }
    const std::string& productVersion() const { return p_.productVersion; }
    const std::string& productBuildVersion() const { return p_.productBuildVersion; }
    const std::string& deviceColor() const { return p_.deviceColor; }
    const std::string& enclosureColor() const { return p_.enclosureColor; }
    uint64_t pairingProtocolVersion() const { return p_.pairingProtocolVersion; }
    uint64_t minCompatibilityVersion() const { return p_.minCompatibilityVersion; }
    uint64_t maxCompatibilityVersion() const { return p_.maxCompatibilityVersion; }
    const QLXOperatingSystemVersion& operatingSystemVersion() const { return p_.operatingSystemVersion; }
    const KQArray& linkedUserURIs() const { return p_.linkedUserURIs; }
    const KQArray& identities() const { return p_.identities; }
    const KQData& pushToken() const { return p_.pushToken; }
    std::optional<KQDate> lastActivityDate() const { return p_.lastActivityDate; }
    const QLXDeviceProperties& properties() const { return p_; }

    // Equal when they name the same device on the same service with the same state.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    QLXDevice() = default;

private:
    KQUUID nsuuid_;
    std::string service_;
    std::string destination_;
    std::string uniqueID_;
    std::string uniqueIDOverride_;
    QLXDeviceProperties p_;
    State state_;
};

using QLXDeviceRef = std::shared_ptr<QLXDevice>;

// The destination identifier of a device ("" for none).
std::string QLXCopyIDForDevice(const QLXDeviceRef& device);
// The destination identifier of the device with this Bluetooth identifier.
std::string QLXDestinationForBluetoothIdentifier(const KQUUID& nsuuid);

// The account a service sends from. The in-process link has one local account.
class QLXAccount : public KQObject {
    KQ_CLASS(QLXAccount, KQObject)

public:
    static std::shared_ptr<QLXAccount> initWithUniqueID(std::string uniqueID, bool isActive = true) {
        auto a = std::shared_ptr<QLXAccount>(new QLXAccount());
        a->uniqueID_ = std::move(uniqueID);
        a->isActive_ = isActive;
        return a;
    }
    const std::string& uniqueID() const { return uniqueID_; }
    bool isActive() const { return isActive_; }
    std::string description() const override;

protected:
    QLXAccount() = default;

private:
    std::string uniqueID_;
    bool isActive_ = true;
};

using QLXAccountRef = std::shared_ptr<QLXAccount>;
