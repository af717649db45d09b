#pragma once

// Who wrote health data: sources (apps, this phone, a watch) and the
// devices samples were measured on. Sources are equal by bundle identifier.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

// Posted system-wide (KQKelpra) on every change of the source list.
inline constexpr const char kXJSourceListDidChangeNotification[] = "com.kq.health.sourceListDidChange";
// A source's bundle identifier beginning with this is one of the maker's own.
inline constexpr const char XJFirstPartyBundleIdentifierPrefix[] = "com.orvane.";
// The local identifier of the connected-gym pseudo-device.
inline constexpr const char XJDeviceConnectedGymIdentifier[] = "XJDeviceConnectedGymIdentifier";
inline constexpr const char XJDevicePropertyKeyName[] = "name";
inline constexpr const char XJDevicePropertyKeyManufacturer[] = "manufacturer";
inline constexpr const char XJDevicePropertyKeyModel[] = "model";
inline constexpr const char XJDevicePropertyKeyLocalIdentifier[] = "localIdentifier";

// Bundle identifiers of health-records accounts' private sources start so.
inline constexpr const char XJClinicalSourceBundlePrefix[] = "com.kq.health.records.account.";

class XJSource : public KQObject {
    KQ_CLASS(XJSource, KQObject)

public:
    static std::shared_ptr<XJSource> initWithNameBundleIdentifierIsApplication(std::string name, std::string bundleIdentifier,
                                                                                bool isApplication);
    // The source of the calling process (this phone's own when nothing else is set).
    static std::shared_ptr<XJSource> defaultSource();

    const std::string& name() const { return name_; }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    bool _isApplication() const { return isApplication_; }
    // The private source of a health-records account (never an app's).
    bool _isClinicalSource() const { return !isApplication_ && bundleIdentifier_.starts_with(XJClinicalSourceBundlePrefix); }
    const std::string& _productType() const { return productType_; }
    // This phone.
    bool isLocalDevice() const { return localDevice_; }
    bool isOrvaneWatch() const { return watch_; }
    bool _isOrvaneWatch() const { return watch_; }
    bool isConnectedGymSource() const { return connectedGym_; }
    bool _hasFirstPartyBundleID() const;
    bool hasFirstPartyBundleID() const { return _hasFirstPartyBundleID(); }
    // Whether the app is still installed (apps only).
    bool sourceIsInstalled() const { return installed_; }

    void _setProductType(std::string productType) { productType_ = std::move(productType); }
    void _setLocalDevice(bool value) { localDevice_ = value; }
    void _setOrvaneWatch(bool value) { watch_ = value; }
    void _setConnectedGymSource(bool value) { connectedGym_ = value; }
    void _setInstalled(bool value) { installed_ = value; }

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return bundleIdentifier_; }

protected:
    XJSource() = default;

private:
    std::string name_;
    std::string bundleIdentifier_;
    std::string productType_;
    bool isApplication_ = true;
    bool localDevice_ = false;
    bool watch_ = false;
    bool connectedGym_ = false;
    bool installed_ = true;
};
using XJSourceRef = std::shared_ptr<XJSource>;

// A device samples were measured on. Devices are equal by local identifier
// when they have one, else by every property.
class XJDevice : public KQObject {
    KQ_CLASS(XJDevice, KQObject)

public:
    struct Properties {
        std::string name{};
        std::string manufacturer{};
        std::string model = {};
        std::string hardwareVersion = {};
        std::string softwareVersion = {};
        std::string localIdentifier = {};
    };
    static std::shared_ptr<const XJDevice> initWithProperties(Properties properties);
    const std::string& name() const { return p_.name; }
    const std::string& manufacturer() const { return p_.manufacturer; }
    const std::string& model() const { return p_.model; }
    const std::string& hardwareVersion() const { return p_.hardwareVersion; }
    const std::string& softwareVersion() const { return p_.softwareVersion; }
    const std::string& localIdentifier() const { return p_.localIdentifier; }
    bool isConnectedGymDevice() const { return p_.localIdentifier == XJDeviceConnectedGymIdentifier; }
    std::string connectedGymDeviceFullName() const;
    // The value of a device property key ("" for an unknown key).
    std::string valueForProperty(const std::string& key) const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return p_.name; }

protected:
    XJDevice() = default;

private:
    Properties p_;
};
using XJDeviceRef = std::shared_ptr<const XJDevice>;
