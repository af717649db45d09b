#include "platform/kits/registry/VXDevice.h"

KQ_REGISTER_SECURE_CODING(VXDevice)
KQ_REGISTER_SECURE_CODING(VXMutableDevice)

namespace {
constexpr const char* kPropertiesKey = "properties";

bool capabilityMatches(const KQValue& member, const KQUUID& wanted) {
    if (member.isUUID()) return member.uuidValue() == wanted;
    if (member.isString()) {
        auto uuid = KQUUID::initWithUUIDString(member.stringValue());
        return uuid && *uuid == wanted;
    }
    return false;
}
}  // namespace

std::shared_ptr<VXDevice> VXDevice::init() { return std::shared_ptr<VXDevice>(new VXDevice()); }

std::shared_ptr<VXDevice> VXDevice::initWithProperties(KQDictionary properties) {
    return std::shared_ptr<VXDevice>(new VXDevice(std::move(properties)));
}

bool VXDevice::decodeProperties(KQCoder& coder, VXDevice& device) {
    KQValue properties = coder.decodeObjectOfClassesForKey(VXDevicePropertyValueClasses(), kPropertiesKey);
    if (!properties.isNil() && !properties.isDictionary()) return false;
    for (const auto& [key, value] : properties.dictionaryValue()) {
        if (!key.isString()) return false;
    }
    device.properties_ = properties.dictionaryValue();
    return true;
}

std::shared_ptr<VXDevice> VXDevice::initWithCoder(KQCoder& coder) {
    auto device = init();
    return decodeProperties(coder, *device) ? device : nullptr;
}

void VXDevice::encodeWithCoder(KQCoder& coder) const { coder.encodeObjectForKey(properties_, kPropertiesKey); }

std::optional<VXDeviceProperty> VXDevice::objectForKeyedSubscript(std::string_view key) const {
    KQValue value = valueForProperty(key);
    if (value.isNil()) return std::nullopt;
    return VXDeviceProperty{std::move(value)};
}

KQValue VXDevice::valueForProperty(std::string_view key) const { return properties_.get(std::string(key)); }

KQArray VXDevice::propertyNames() const { return properties_.allKeys(); }

std::optional<KQUUID> VXDevice::pairingID() const {
    KQValue value = valueForProperty(VXDevicePropertyPairingID);
    if (value.isUUID()) return value.uuidValue();
    return std::nullopt;
}

bool VXDevice::isPaired() const { return valueForProperty(VXDevicePropertyIsPaired).boolValue(); }
bool VXDevice::isActive() const { return valueForProperty(VXDevicePropertyIsActive).boolValue(); }
bool VXDevice::isArchived() const { return valueForProperty(VXDevicePropertyIsArchived).boolValue(); }

bool VXDevice::supportsCapability(std::string_view capabilityUUID) const {
    auto wanted = KQUUID::initWithUUIDString(capabilityUUID);
    if (!wanted) return false;
    KQValue capabilities = valueForProperty(VXDevicePropertyCapabilities);
    if (capabilities.isSet()) {
        for (const auto& member : capabilities.setValue()) {
            if (capabilityMatches(member, *wanted)) return true;
        }
    } else if (capabilities.isArray()) {
        for (const auto& member : capabilities.arrayValue()) {
            if (capabilityMatches(member, *wanted)) return true;
        }
    }
    return false;
}

std::shared_ptr<VXMutableDevice> VXDevice::mutableCopy() const { return VXMutableDevice::initWithProperties(properties_); }

std::string VXDevice::description() const {
    auto id = pairingID();
    return '<' + className() + ' ' + (id ? id->UUIDString() : std::string("(no pairing ID)")) + " " +
           std::to_string(properties_.count()) + " properties>";
}

bool VXDevice::isEqual(const KQObject& other) const {
    auto* device = kq::as<VXDevice>(&other);
    if (!device || device->properties_.count() != properties_.count()) return false;
    // Two empty dictionaries are compared by count alone: the core's
    // comparison of an emptied dictionary with a never-filled one is unsafe.
    return properties_.empty() || device->properties_.isEqual(properties_);
}

uint64_t VXDevice::hash() const { return KQValue(properties_).hash(); }

std::shared_ptr<KQObject> VXDevice::copy() const { return initWithProperties(properties_); }

void VXDevice::_setValueForProperty(const KQValue& value, std::string_view key) {
    properties_.set(std::string(key), value);
}

std::shared_ptr<VXMutableDevice> VXMutableDevice::init() {
    return std::shared_ptr<VXMutableDevice>(new VXMutableDevice());
}

std::shared_ptr<VXMutableDevice> VXMutableDevice::initWithProperties(KQDictionary properties) {
    return std::shared_ptr<VXMutableDevice>(new VXMutableDevice(std::move(properties)));
}

std::shared_ptr<VXMutableDevice> VXMutableDevice::initWithCoder(KQCoder& coder) {
    auto device = init();
    return decodeProperties(coder, *device) ? device : nullptr;
}

bool VXMutableDevice::applyDiff(const VXDeviceDiff& diff) {
    bool changed = false;
    for (const auto& [key, type] : diff.diffs()) {
        KQValue old = valueForProperty(key);
        if (type->changeType() == VXDiffChangeType::Remove) {
            if (old.isNil()) continue;
            properties_.remove(key);
            changed = true;
            continue;
        }
        // A diff without a value changes nothing rather than deleting.
        KQValue value = type->value();
        if (value.isNil() || (old.kind() == value.kind() && old.isEqual(value))) continue;
        properties_.set(key, value);
        changed = true;
    }
    return changed;
}

VXDevicePropertyDiffs VXMutableDevice::diffsToPair(bool isPaired, const KQDate& date) {
    VXDevicePropertyDiffs diffs;
    diffs[VXDevicePropertyIsPaired] = VXDevicePropertyDiffType::setValue(isPaired);
    diffs[VXDevicePropertyPairedDate] =
        isPaired ? VXDevicePropertyDiffType::setValue(date) : VXDevicePropertyDiffType::remove();
    return diffs;
}

VXDevicePropertyDiffs VXMutableDevice::diffsToActivate(bool isActive, const KQDate& date) {
    VXDevicePropertyDiffs diffs;
    diffs[VXDevicePropertyIsActive] = VXDevicePropertyDiffType::setValue(isActive);
    diffs[isActive ? VXDevicePropertyLastActiveDate : VXDevicePropertyLastInactiveDate] =
        VXDevicePropertyDiffType::setValue(date);
    return diffs;
}

VXDevicePropertyDiffs VXMutableDevice::diffsToSetStatusCode(int64_t statusCode, uint16_t compatibilityState) {
    VXDevicePropertyDiffs diffs;
    diffs[VXDevicePropertyStatusCode] = VXDevicePropertyDiffType::setValue(statusCode);
    diffs[VXDevicePropertyCompatibilityState] =
        VXDevicePropertyDiffType::setValue(static_cast<uint64_t>(compatibilityState));
    return diffs;
}

VXDevicePropertyDiffs VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState() {
    VXDevicePropertyDiffs diffs;
    diffs[VXDevicePropertyStatusCode] = VXDevicePropertyDiffType::remove();
    diffs[VXDevicePropertyCompatibilityState] = VXDevicePropertyDiffType::remove();
    return diffs;
}

VXDevicePropertyDiffs VXMutableDevice::diffFrom(const VXDevice* from, const VXDevice* to) {
    static const KQDictionary empty;
    const KQDictionary& before = from ? from->properties() : empty;
    const KQDictionary& after = to ? to->properties() : empty;
    VXDevicePropertyDiffs diffs;
    for (const auto& [key, value] : after) {
        KQValue old = before.get(key);
        // Same kind too: a bool and the number 1 compare equal but are not the same value.
        if (old.kind() == value.kind() && old.isEqual(value)) continue;
        diffs[key.stringValue()] = VXDevicePropertyDiffType::setValue(value);
    }
    for (const auto& [key, value] : before) {
        if (!after.contains(key)) diffs[key.stringValue()] = VXDevicePropertyDiffType::remove();
    }
    return diffs;
}
