/*
 * Builds device snapshots and the destination strings that address them, and defines how devices
 * compare, hash and print. Identifiers are worked out once at creation, so a snapshot keeps its
 * destination even if its Bluetooth identifier is replaced later.
 */
#include "platform/devicelink/QLXDevice.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(QLXDevice)
KQ_REGISTER_CLASS(QLXAccount)

std::shared_ptr<QLXDevice> QLXDevice::initWithBluetoothIdentifier(const KQUUID& nsuuid, std::string service,
                                                                  QLXDeviceProperties properties, State state) {
    auto d = std::shared_ptr<QLXDevice>(new QLXDevice());
    d->nsuuid_ = nsuuid;
    d->service_ = std::move(service);
    d->destination_ = QLXDestinationForBluetoothIdentifier(nsuuid);
    d->uniqueID_ = properties.uniqueID.empty() ? nsuuid.UUIDString() : properties.uniqueID;
    // Falls back in two steps: an empty unique ID becomes the UUID text, and an empty override
    // takes whatever that gave. The fields must therefore be filled in this order, and before the
    // properties are moved away below.
    d->uniqueIDOverride_ = properties.uniqueIDOverride.empty() ? d->uniqueID_ : properties.uniqueIDOverride;
    d->p_ = std::move(properties);
    d->state_ = state;
    return d;
}

// An object of another class is unequal. Names, versions and other properties are not compared, so
// a renamed watch still equals its older snapshot.
bool QLXDevice::isEqual(const KQObject& other) const {
    auto* o = kq::as<const QLXDevice>(&other);
    if (!o) return false;
    const auto& a = state_;
    const auto& b = o->state_;
    return o->nsuuid_ == nsuuid_ && o->service_ == service_ && a.isDefaultPairedDevice == b.isDefaultPairedDevice &&
           a.isConnected == b.isConnected && a.isNearby == b.isNearby && a.isActive == b.isActive &&
           a.locallyPresent == b.locallyPresent;
}

// Uses only the identifier, which isEqual() also compares, so equal devices have equal hashes.
// Snapshots of one device in different states share a hash too.
uint64_t QLXDevice::hash() const { return nsuuid_.hash(); }

std::string QLXDevice::description() const {
    return KQFormat("%@ %@ name=%@ service=%@ default=%d nearby=%d connected=%d", KQObject::description(),
                    nsuuid_.UUIDString(), p_.name, service_, state_.isDefaultPairedDevice ? 1 : 0,
                    state_.isNearby ? 1 : 0, state_.isConnected ? 1 : 0);
}

std::string QLXCopyIDForDevice(const QLXDeviceRef& device) { return device ? device->destinationIdentifier() : ""; }

std::string QLXDestinationForBluetoothIdentifier(const KQUUID& nsuuid) { return "qlx:device:" + nsuuid.UUIDString(); }

std::string QLXAccount::description() const {
    return KQFormat("%@ %@ active=%d", KQObject::description(), uniqueID_, isActive_ ? 1 : 0);
}
