/*
 * Builds the key that names a store and lets it be compared, hashed and copied. Equality and hash
 * both read the identifier and the optional device UUID, so a field added to one belongs in the
 * other too.
 */
#include "faces/store/QELDCollectionStoreKey.h"

#include "platform/core/KQValue.h"
#include "platform/kits/faces/QELDefines.h"

std::shared_ptr<QELDCollectionStoreKey> QELDCollectionStoreKey::keyWithCollectionIdentifierDeviceUUID(
    std::string collectionIdentifier, std::optional<KQUUID> deviceUUID) {
    return std::shared_ptr<QELDCollectionStoreKey>(new QELDCollectionStoreKey(std::move(collectionIdentifier), deviceUUID));
}

std::string QELDCollectionStoreKey::plistRepresentation() const {
    return collectionIdentifier_ + ":" + (deviceUUID_ ? deviceUUID_->UUIDString() : std::string("global"));
}

bool QELDCollectionStoreKey::isEqual(const KQObject& other) const {
    // The class check has to come first, because the cast below is unchecked.
    if (other.objectClass() != objectClass()) return false;
    const auto& key = static_cast<const QELDCollectionStoreKey&>(other);
    return QELEqualStrings(collectionIdentifier_, key.collectionIdentifier_) &&
           QELEqualObjects(deviceUUID_, key.deviceUUID_);
}

uint64_t QELDCollectionStoreKey::hash() const {
    uint64_t h = KQValue(collectionIdentifier_).hash();
    if (deviceUUID_) h += deviceUUID_->hash();
    return h;
}

// Hands back this same object, since a key does not change once made. shared_from_this relies on
// the shared_ptr ownership that the factory sets up.
std::shared_ptr<KQObject> QELDCollectionStoreKey::copy() const {
    return std::const_pointer_cast<QELDCollectionStoreKey>(
        std::static_pointer_cast<const QELDCollectionStoreKey>(shared_from_this()));
}
