#pragma once

// Secure device properties live apart from the device records: a record
// holds a VXSecureDevicePropertyID in place of the value, and the store maps
// IDs to values. The store is only readable after the first unlock.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class VXSecureDevicePropertyID : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXSecureDevicePropertyID, KQObject)

public:
    // A new, random identifier.
    static std::shared_ptr<VXSecureDevicePropertyID> init();
    static std::shared_ptr<VXSecureDevicePropertyID> initWithUUID(const KQUUID& uuid);
    static std::shared_ptr<VXSecureDevicePropertyID> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const KQUUID& uuid() const { return uuid_; }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    explicit VXSecureDevicePropertyID(const KQUUID& uuid) : uuid_(uuid) {}

private:
    KQUUID uuid_;
};

class VXSecureDevicePropertyStore : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXSecureDevicePropertyStore, KQObject)

public:
    static std::shared_ptr<VXSecureDevicePropertyStore> init();
    static std::shared_ptr<VXSecureDevicePropertyStore> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Classes a stored value may be made of (the property-value classes).
    static KQClassSet enclosedClassTypes();

    // Stores the value under a new ID; nullptr for a nil value.
    std::shared_ptr<VXSecureDevicePropertyID> storeSecureProperty(const KQValue& value);
    // Stores or replaces the value under a known ID (diffs from clients).
    void setSecureProperty(const KQValue& value, const VXSecureDevicePropertyID& propertyID);
    // Nil when the store holds nothing under the ID.
    KQValue securePropertyForID(const VXSecureDevicePropertyID& propertyID) const;
    // A value that is a secure-property ID resolved through the store (nil
    // when unknown); any other value as it is.
    KQValue resolve(const KQValue& value) const;
    // ID object to value for every member of `propertyIDs` that the store
    // holds; other members are skipped.
    KQDictionary securePropertiesForIDs(const KQSet& propertyIDs) const;
    void removeSecurePropertyForID(const VXSecureDevicePropertyID& propertyID);
    // ID object to value, every entry.
    KQDictionary allSecureProperties() const;
    size_t count() const { return values_.size(); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    VXSecureDevicePropertyStore() = default;

private:
    std::map<KQUUID, KQValue> values_;
};
