/*
 * Keeps protected values in a map from UUID to value, and hands out ID objects that stand for them
 * elsewhere. Storing a value draws a random ID, and resolving that ID later looks the value up
 * again. Nil is never kept as a value: storing refuses it, setting it erases the entry and
 * decoding rejects it, so a nil lookup means there is no entry. The archive is keyed by bare
 * UUIDs, while the dictionaries given to callers are keyed by ID objects. The map has no lock of
 * its own, so callers must serialise access.
 */
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXDeviceDiff.h"

KQ_REGISTER_SECURE_CODING(VXSecureDevicePropertyID)
KQ_REGISTER_SECURE_CODING(VXSecureDevicePropertyStore)

namespace {
constexpr const char* kUUIDKey = "uuid";
constexpr const char* kPropertiesKey = "properties";
}  // namespace

std::shared_ptr<VXSecureDevicePropertyID> VXSecureDevicePropertyID::init() {
    return initWithUUID(KQUUID::random());
}

std::shared_ptr<VXSecureDevicePropertyID> VXSecureDevicePropertyID::initWithUUID(const KQUUID& uuid) {
    return std::shared_ptr<VXSecureDevicePropertyID>(new VXSecureDevicePropertyID(uuid));
}

std::shared_ptr<VXSecureDevicePropertyID> VXSecureDevicePropertyID::initWithCoder(KQCoder& coder) {
    KQValue uuid = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), kUUIDKey);
    // Anything but a UUID under the key fails the decode, so an ID object is not made from a bad
    // archive.
    if (!uuid.isUUID()) return nullptr;
    return initWithUUID(uuid.uuidValue());
}

void VXSecureDevicePropertyID::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(uuid_, kUUIDKey);
}

std::string VXSecureDevicePropertyID::description() const {
    return "<VXSecureDevicePropertyID " + uuid_.UUIDString() + ">";
}

// Identity is the UUID, not the object: an ID decoded from an archive equals the one first handed
// out. The hash comes from the same UUID, so equal IDs also hash alike, as lookups by ID object
// need.
bool VXSecureDevicePropertyID::isEqual(const KQObject& other) const {
    auto* id = kq::as<VXSecureDevicePropertyID>(&other);
    return id && id->uuid_ == uuid_;
}

uint64_t VXSecureDevicePropertyID::hash() const { return uuid_.hash(); }

std::shared_ptr<KQObject> VXSecureDevicePropertyID::copy() const { return initWithUUID(uuid_); }

std::shared_ptr<VXSecureDevicePropertyStore> VXSecureDevicePropertyStore::init() {
    return std::shared_ptr<VXSecureDevicePropertyStore>(new VXSecureDevicePropertyStore());
}

KQClassSet VXSecureDevicePropertyStore::enclosedClassTypes() { return VXDevicePropertyValueClasses(); }

std::shared_ptr<VXSecureDevicePropertyStore> VXSecureDevicePropertyStore::initWithCoder(KQCoder& coder) {
    KQClassSet classes = enclosedClassTypes();
    KQValue properties = coder.decodeObjectOfClassesForKey(classes, kPropertiesKey);
    // Nil, as from an archive without this entry, is let through; any other value that is not a
    // dictionary fails the decode.
    if (!properties.isNil() && !properties.isDictionary()) return nullptr;
    auto store = init();
    for (const auto& [key, value] : properties.dictionaryValue()) {
        // One bad entry rejects the whole store: three good entries and one with a string key give
        // nullptr, not a store of three.
        if (!key.isUUID() || value.isNil()) return nullptr;
        store->values_[key.uuidValue()] = value;
    }
    return store;
}

void VXSecureDevicePropertyStore::encodeWithCoder(KQCoder& coder) const {
    KQDictionary properties;
    // The bare UUID is the key here, because the decoder refuses any other kind of key.
    for (const auto& [uuid, value] : values_) properties.set(uuid, value);
    coder.encodeObjectForKey(properties, kPropertiesKey);
}

std::shared_ptr<VXSecureDevicePropertyID> VXSecureDevicePropertyStore::storeSecureProperty(const KQValue& value) {
    // Refused before an ID is made, so a caller gets no ID that resolves to nothing.
    if (value.isNil()) return nullptr;
    auto propertyID = VXSecureDevicePropertyID::init();
    values_[propertyID->uuid()] = value;
    return propertyID;
}

void VXSecureDevicePropertyStore::setSecureProperty(const KQValue& value, const VXSecureDevicePropertyID& propertyID) {
    // Nil means removal, so a diff can delete a value through the same call that sets one. Erasing
    // an unknown ID does nothing.
    if (value.isNil()) {
        values_.erase(propertyID.uuid());
    } else {
        values_[propertyID.uuid()] = value;
    }
}

KQValue VXSecureDevicePropertyStore::securePropertyForID(const VXSecureDevicePropertyID& propertyID) const {
    auto it = values_.find(propertyID.uuid());
    return it == values_.end() ? KQValue() : it->second;
}

KQValue VXSecureDevicePropertyStore::resolve(const KQValue& value) const {
    // An ID is looked up once; what it maps to is returned without being resolved further.
    if (auto propertyID = value.objectAs<VXSecureDevicePropertyID>()) return securePropertyForID(*propertyID);
    return value;
}

KQDictionary VXSecureDevicePropertyStore::securePropertiesForIDs(const KQSet& propertyIDs) const {
    KQDictionary result;
    for (const auto& member : propertyIDs) {
        auto propertyID = member.objectAs<VXSecureDevicePropertyID>();
        if (!propertyID) continue;
        KQValue value = securePropertyForID(*propertyID);
        // Unknown IDs are left out instead of mapped to nil. A set of one stored ID, one unknown
        // ID and one string gives a dictionary with one entry.
        if (!value.isNil()) result.set(member, value);
    }
    return result;
}

void VXSecureDevicePropertyStore::removeSecurePropertyForID(const VXSecureDevicePropertyID& propertyID) {
    values_.erase(propertyID.uuid());
}

KQDictionary VXSecureDevicePropertyStore::allSecureProperties() const {
    KQDictionary result;
    // Each UUID is wrapped in a new ID object, which matches the caller's own by UUID.
    for (const auto& [uuid, value] : values_) result.set(VXSecureDevicePropertyID::initWithUUID(uuid), value);
    return result;
}

// Values stay out of descriptions: they are what the store protects.
std::string VXSecureDevicePropertyStore::description() const {
    return "<VXSecureDevicePropertyStore " + std::to_string(values_.size()) + " properties>";
}

bool VXSecureDevicePropertyStore::isEqual(const KQObject& other) const {
    auto* store = kq::as<VXSecureDevicePropertyStore>(&other);
    // With equal sizes, finding each of this store's entries in the other is enough. Without this
    // check, a store holding A would equal one holding A and B.
    if (!store || store->values_.size() != values_.size()) return false;
    for (const auto& [uuid, value] : values_) {
        auto it = store->values_.find(uuid);
        if (it == store->values_.end() || !it->second.isEqual(value)) return false;
    }
    return true;
}

std::shared_ptr<KQObject> VXSecureDevicePropertyStore::copy() const {
    auto store = init();
    // The copy gets its own map, so entries added to or erased from one store do not show in the
    // other.
    store->values_ = values_;
    return store;
}
