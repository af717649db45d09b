#pragma once
// Names one face store: a collection of one paired watch, or a global
// collection (no device). Immutable; usable as a map key.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class QELDCollectionStoreKey : public KQObject {
    KQ_CLASS(QELDCollectionStoreKey, KQObject)
public:
    static std::shared_ptr<QELDCollectionStoreKey> keyWithCollectionIdentifierDeviceUUID(
        std::string collectionIdentifier, std::optional<KQUUID> deviceUUID);
    const std::string& collectionIdentifier() const { return collectionIdentifier_; }
    const std::optional<KQUUID>& deviceUUID() const { return deviceUUID_; }
    // "<identifier>:<UUID>" or "<identifier>:global".
    std::string plistRepresentation() const;
    std::string description() const override { return plistRepresentation(); }
    // Only a key of exactly this class matches.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    QELDCollectionStoreKey(std::string collectionIdentifier, std::optional<KQUUID> deviceUUID)
        : collectionIdentifier_(std::move(collectionIdentifier)), deviceUUID_(deviceUUID) {}

private:
    std::string collectionIdentifier_;
    std::optional<KQUUID> deviceUUID_;
};
