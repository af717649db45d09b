#include "contacts-sync/ZNTSyncObject.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <random>
#include <set>

#include "contacts-sync/PCFastArchive.h"
#include "contacts-sync/ZNTLog.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/contacts/PCVCardSerialization.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWPerf.h"

KQ_REGISTER_CLASS(ZNTSyncObject)
KQ_REGISTER_CLASS(ZNTContactsPortableKey)
KQ_REGISTER_CLASS(ZNTContactsSyncObject)

namespace {

constexpr uint32_t kUnseeded = 0x80000000u;

uint32_t systemRandom() {
    std::random_device device;
    return device();
}

struct PacketCounter {
    std::mutex lock;
    uint32_t value = kUnseeded;
    uint32_t (*random)() = systemRandom;
    uint64_t handedOut = 0;
};

PacketCounter& counter() {
    static PacketCounter c;
    return c;
}

// Written by the reality's producer while the service's threads encode, so it has a lock.
struct MeCardSet {
    std::mutex lock;
    std::set<std::string> guids;  // keys without a guid never match, so they are not kept
};

MeCardSet& meCards() {
    static MeCardSet s;
    return s;
}

bool meCardSetHolds(const std::string& identifier) {
    if (identifier.empty()) return false;
    auto& s = meCards();
    std::lock_guard guard(s.lock);
    return s.guids.count(identifier) > 0;
}

}  // namespace

// ZNTSyncObject

std::optional<KQData> ZNTSyncObject::createProtobufWithOptions(const KQDictionary&) { return std::nullopt; }

bool ZNTSyncObject::matches(const ZNTDiffableObject&) const { return false; }

uint32_t ZNTSyncObject::sequenceNumber() {
    auto& c = counter();
    std::lock_guard guard(c.lock);
    ++c.handedOut;
    if (c.value == kUnseeded) {
        const uint32_t r = c.random();
        c.value = r & 0x7FFFFFFFu;
        return r | 0x80000000u;
    }
    c.value = (c.value + 1) & 0x7FFFFFFFu;
    return c.value;
}

void ZNTSyncObject::oops() {
    auto& c = counter();
    std::lock_guard guard(c.lock);
    c.value = (c.value - 1) & 0x7FFFFFFFu;
    --c.handedOut;
}

uint64_t ZNTSyncObject::numbersHandedOut() {
    auto& c = counter();
    std::lock_guard guard(c.lock);
    return c.handedOut;
}

uint32_t ZNTSyncObject::stampEnvelope(ZNTPBSyncObject& envelope) {
    const uint32_t number = sequenceNumber();
    envelope.setSequenceNumber(static_cast<int32_t>(number));
    envelope.setSendTimestamp(KQDate::now().timeIntervalSinceReferenceDate());
    return number;
}

KQData ZNTSyncObject::finishEnvelope(ZNTPBSyncObject& envelope) {
    const uint32_t number = stampEnvelope(envelope);
    KQLogDefault(ZNTPhoneLog(), "S_PKT_NUM: %04x_%04x", number >> 16, number & 0xFFFFu);
    return envelope.data();
}

namespace kq::detail {
void resetPacketCounter() {
    auto& c = counter();
    std::lock_guard guard(c.lock);
    c.value = kUnseeded;
}
void setPacketCounterRandomSource(uint32_t (*source)()) {
    auto& c = counter();
    std::lock_guard guard(c.lock);
    c.random = source ? source : systemRandom;
}
}  // namespace kq::detail

// ZNTContactsPortableKey

std::shared_ptr<ZNTContactsPortableKey> ZNTContactsPortableKey::initWithGuid(std::optional<std::string> guid) {
    auto key = std::shared_ptr<ZNTContactsPortableKey>(new ZNTContactsPortableKey());
    key->guid_ = std::move(guid);
    return key;
}

std::string ZNTContactsPortableKey::_fakeUuidIfNeeded(const std::optional<std::string>& guid) {
    if (guid && !guid->empty()) return *guid;
    return "FAKE-" + KQUUID::random().UUIDString();
}

std::string ZNTContactsPortableKey::guid() const { return _fakeUuidIfNeeded(guid_); }

bool ZNTContactsPortableKey::isEqualPortableKey(const ZNTContactsPortableKey& other) const {
    return guid() == other.guid();
}

bool ZNTContactsPortableKey::isEqual(const KQObject& other) const {
    auto* key = dynamic_cast<const ZNTContactsPortableKey*>(&other);
    return key && isEqualPortableKey(*key);
}

uint64_t ZNTContactsPortableKey::hash() const { return guid_ ? std::hash<std::string>{}(*guid_) : 0; }

std::string ZNTContactsPortableKey::description() const { return "<ZNTContactsPortableKey: " + guid() + ">"; }

// ZNTContactsSyncObject

std::shared_ptr<ZNTContactsSyncObject> ZNTContactsSyncObject::initWithRealityKeyPersonIsMe(
    const ZNTContactsReality*, ZNTContactsPortableKeyRef key, const PCContact& person, bool isMe) {
    auto object = std::shared_ptr<ZNTContactsSyncObject>(new ZNTContactsSyncObject());
    object->portableKey_ = key ? std::move(key) : ZNTContactsPortableKey::initWithGuid(std::nullopt);
    if (isMe) {
        auto stored = object->portableKey_->guid();
        if (stored.rfind("FAKE-", 0) != 0) {
            auto& s = meCards();
            std::lock_guard guard(s.lock);
            s.guids.insert(std::move(stored));
        }
    }
    const auto& modified = person.isKeyAvailable(PCContactModificationDateKey) ? person.modificationDate()
                                                                               : std::optional<KQDate>();
    const double seconds = modified ? modified->timeIntervalSince1970() : 0;
    object->hashVal_ = seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
    return object;
}

void ZNTContactsSyncObject::clearMeCardSet() {
    auto& s = meCards();
    std::lock_guard guard(s.lock);
    s.guids.clear();
}

std::vector<std::string> ZNTContactsSyncObject::keysToFetchForEncoding(const std::string& encoding) {
    std::vector<std::string> keys = PCVCardSerialization::descriptorForRequiredKeys();
    for (const char* key : {PCContactLinkIdentifierKey, PCContactThumbnailImageDataKey, PCContactModificationDateKey,
                            PCContactPhonemeDataKey, PCContactIsPreferredForImageKey, PCContactPreferredChannelKey,
                            PCContactIsPreferredForNameKey})
        keys.emplace_back(key);
    // The archive and the message read every property of the record.
    if (encoding == ZNTEncodingFast || encoding == ZNTEncodingPbuf)
        for (const auto& key : PCContactAllKeys())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    return keys;
}

std::optional<KQData> ZNTContactsSyncObject::createProtobufWithOptions(const KQDictionary& options) {
    const auto& log = ZNTPhoneLog();
    const KQValue encodingValue = options.get(ZNTSyncOptionEncoding);
    const std::string encoding = encodingValue.isString() ? encodingValue.stringValue() : std::string();
    const std::string guid = portableKey_->guid();

    auto store = PCContactStore::init();
    auto request = PCContactFetchRequest::initWithKeysToFetch(keysToFetchForEncoding(encoding));
    request->setPredicate(PCContactPredicate::predicateForContactsWithIdentifiers({guid}));
    request->setUnifyResults(true);

    const int64_t started = JYWPerf::wallTime();
    KQErrorRef error;
    PCContactRef unified;
    if (store) {
        store->enumerateContactsWithFetchRequestError(request, &error, [&](const PCContactRef& contact, bool* stop) {
            unified = contact;
            *stop = true;
        });
    } else {
        error = KQError::errorWithDomain(PCContactStoreErrorDomain, PCContactStoreErrorDatabase);
    }
    const int64_t finished = JYWPerf::wallTime();
    if (error) {
        KQLogError(log, "Error fetching contact for protobuf serialization: %{public}@", error);
        return std::nullopt;
    }

    PCContactRef record;
    if (unified) {
        if (unified->linkedContacts().empty()) {
            record = unified;
        } else {
            for (const auto& linked : unified->linkedContacts())
                if (linked->identifier() == guid) record = linked;
        }
    }
    if (!record) {
        KQLogError(log, "Cannot find contact record for id: %{public}@", JYWObfuscate(KQValue(guid)));
        return std::nullopt;
    }

    auto envelope = ZNTPBSyncObject::init();
    auto payload = ZNTPBKDSyncObject::init();
    try {
        if (encoding == ZNTEncodingFast) {
            payload->setFastEncodingData(PCFSSerialize(*record));
        } else if (encoding == ZNTEncodingPbuf) {
            payload->setPb(ZNTPBContact::toPBContact(*record));
        } else {
            KQErrorRef vcardError;
            auto data = PCVCardSerialization::dataWithContactsError({record}, &vcardError);
            if (!data || vcardError) {
                KQLogDefault(log, "Error creating vCard for contact: %{public}@", vcardError);
                return std::nullopt;
            }
            payload->setVcardData(*data);
        }
    } catch (const std::exception& e) {
        KQLogDefault(log, "Error creating vCard for contact: %{public}@", e.what());
        return std::nullopt;
    }

    payload->setGuid(record->identifier());
    payload->setIsMe(meCardSetHolds(record->identifier()));
    // Always sent, 0 for a record the store never stamped: the watch reads it as always there.
    payload->setModDate(record->modificationDate() ? record->modificationDate()->timeIntervalSince1970() : 0);
    if (record->thumbnailImageData()) payload->setThumbnail(*record->thumbnailImageData());
    if (record->identifier().empty()) {
        KQLogError(log, "Attempt to serialize out contact with nil or empty identifier.");
        return std::nullopt;
    }
    payload->setLinkGuid(unified->identifier());
    for (const auto& linked : unified->linkedContacts()) {
        if (linked->identifier() == record->identifier()) continue;
        if (linked->identifier().empty()) {
            KQLogError(log, "Contact has linkage but linkage has no GUID");
            continue;
        }
        auto link = ZNTPBLinkTo::init();
        link->setIsImage(linked->isPreferredForImage());
        link->setIsName(linked->isPreferredForName());
        link->setToGuid(linked->identifier());
        payload->addLinkTo(link);
    }
    payload->clearGroupNames();
    envelope->setKdSyncObject(payload);

    const uint32_t number = stampEnvelope(*envelope);
    KQLogDefault(log, "fetch: %dms, S_PKT_NUM: %04x_%04x", static_cast<int>((finished - started) / 1000000),
                 number >> 16, number & 0xFFFFu);
    return envelope->data();
}
