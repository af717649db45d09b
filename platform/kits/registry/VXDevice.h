#pragma once

// A registry device record: property values by key. VXDevice is read-only;
// VXMutableDevice adds the setters and applying a device diff. Records that
// sit in a collection are never changed in place: a change makes a new
// record, so a reader's record stays as it was read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXDeviceProperties.h"

class VXMutableDevice;
class VXDevice;

// Told when a watched property of a registry device changes (on a queue of
// the registry client): the device as it is now and the value before.
class VXDevicePropertyObserver {
public:
    virtual ~VXDevicePropertyObserver() = default;
    virtual void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                  const std::string& property, const KQValue& fromValue) = 0;
};

// What the subscript of a device gives: one present property.
struct VXDeviceProperty {
    KQValue propertyValue;
    const KQValue& value() const { return propertyValue; }
};

class VXDevice : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDevice, KQObject)

public:
    static std::shared_ptr<VXDevice> init();
    static std::shared_ptr<VXDevice> initWithProperties(KQDictionary properties);
    static std::shared_ptr<VXDevice> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Nothing when the device has no such property.
    std::optional<VXDeviceProperty> objectForKeyedSubscript(std::string_view key) const;
    // Nil when absent.
    KQValue valueForProperty(std::string_view key) const;
    // Sorted property keys.
    KQArray propertyNames() const;
    // Key to value, every property.
    const KQDictionary& properties() const { return properties_; }

    // The VXDevicePropertyPairingID value when it is a UUID.
    std::optional<KQUUID> pairingID() const;
    bool isPaired() const;
    bool isActive() const;
    bool isArchived() const;
    // Capability UUID text, in either case; the device's capabilities are a
    // set or array of UUIDs or UUID strings under VXDevicePropertyCapabilities.
    bool supportsCapability(std::string_view capabilityUUID) const;

    std::shared_ptr<VXMutableDevice> mutableCopy() const;

    // Follows this device (by its pairing ID) in the shared registry client;
    // the observer is held weakly. Adding it again for the device adds the
    // properties to those it follows; nothing is told twice.
    void addPropertyObserverForPropertyChanges(const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                               const std::vector<std::string>& properties) const;
    // Stops following those properties (all, when empty) for this observer.
    void removePropertyObserverForPropertyChanges(const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                                  const std::vector<std::string>& properties) const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

    // Internal setter, for migration code that fixes up a decoded record.
    void _setValueForProperty(const KQValue& value, std::string_view key);

protected:
    VXDevice() = default;
    explicit VXDevice(KQDictionary properties) : properties_(std::move(properties)) {}
    // For subclasses that decode as themselves: reads the properties into `device`.
    static bool decodeProperties(KQCoder& coder, VXDevice& device);

    KQDictionary properties_;
};

class VXMutableDevice : public VXDevice {
    KQ_CLASS(VXMutableDevice, VXDevice)

public:
    static std::shared_ptr<VXMutableDevice> init();
    static std::shared_ptr<VXMutableDevice> initWithProperties(KQDictionary properties);
    static std::shared_ptr<VXMutableDevice> initWithCoder(KQCoder& coder);

    // A nil value removes the property.
    void setObjectForKeyedSubscript(const KQValue& value, std::string_view key) { _setValueForProperty(value, key); }
    void removeProperty(std::string_view key) { properties_.remove(std::string(key)); }
    // True when a property changed.
    bool applyDiff(const VXDeviceDiff& diff);

    // Diff builders: property diffs a caller wraps into a device diff.
    // Paired flag; pairing also records the date, unpairing drops it.
    static VXDevicePropertyDiffs diffsToPair(bool isPaired, const KQDate& date);
    // Active flag and the date it became active or inactive.
    static VXDevicePropertyDiffs diffsToActivate(bool isActive, const KQDate& date);
    static VXDevicePropertyDiffs diffsToSetStatusCode(int64_t statusCode, uint16_t compatibilityState);
    static VXDevicePropertyDiffs diffsToClearStatusCodeAndCompatibilityState();
    // What turns `from` into `to` (either may be null, meaning no properties).
    static VXDevicePropertyDiffs diffFrom(const VXDevice* from, const VXDevice* to);

protected:
    VXMutableDevice() = default;
    explicit VXMutableDevice(KQDictionary properties) : VXDevice(std::move(properties)) {}
};
