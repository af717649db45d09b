#include "registry/devicelink/VXImmutableQLXDevice.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"

KQ_REGISTER_CLASS(VXImmutableQLXDevice)

std::shared_ptr<VXImmutableQLXDevice> VXImmutableQLXDevice::initWithQLXDevice(const QLXDeviceRef& device) {
    if (!device) return nullptr;
    auto s = std::shared_ptr<VXImmutableQLXDevice>(new VXImmutableQLXDevice());
    s->mutableQLXDevice_ = device;
    s->uniqueID_ = device->uniqueID();
    s->uniqueIDOverride_ = device->uniqueIDOverride();
    s->modelIdentifier_ = device->modelIdentifier();
    s->productName_ = device->productName();
    s->productVersion_ = device->productVersion();
    s->operatingSystemVersion_ = device->operatingSystemVersion();
    s->productBuildVersion_ = device->productBuildVersion();
    s->name_ = device->name();
    s->service_ = device->service();
    s->deviceColor_ = device->deviceColor();
    s->enclosureColor_ = device->enclosureColor();
    s->isAccountTrusted_ = device->isAccountTrusted();
    s->isDefaultPairedDevice_ = device->isDefaultPairedDevice();
    s->isLocallyPaired_ = device->isLocallyPaired();
    s->isActive_ = device->isActive();
    s->pairingProtocolVersion_ = device->pairingProtocolVersion();
    s->minCompatibilityVersion_ = device->minCompatibilityVersion();
    s->maxCompatibilityVersion_ = device->maxCompatibilityVersion();
    s->nearby_ = device->isNearby();
    s->connected_ = device->isConnected();
    s->locallyPresent_ = device->locallyPresent();
    s->linkedUserURIs_ = device->linkedUserURIs();  // a copy: the array is a value
    s->kquuid_ = device->kquuid();
    s->identities_ = device->identities();
    s->pushToken_ = device->pushToken();
    s->lastActivityDate_ = device->lastActivityDate();
    return s;
}

void VXImmutableQLXDevice::setKQUUID(const KQUUID& uuid) {
    kquuid_ = uuid;
    if (mutableQLXDevice_) mutableQLXDevice_->setKQUUID(uuid);
}

std::string VXImmutableQLXDevice::description() const {
    return KQFormat("VXImmutableQLXDevice %p: %@: name: %@ build: %@ ppv: %@-%@ (%@) isDpd: %@ isActive: %@ nearby: %@ "
                    "connected: %@",
                    static_cast<const void*>(this), service_, name_, productBuildVersion_,
                    KQValue(minCompatibilityVersion_), KQValue(maxCompatibilityVersion_),
                    KQValue(pairingProtocolVersion_), KQString::yesNo(isDefaultPairedDevice_), KQString::yesNo(isActive_), KQString::yesNo(nearby_),
                    KQString::yesNo(connected_));
}
