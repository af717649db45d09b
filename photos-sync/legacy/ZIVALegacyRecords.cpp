/*
 * Converts between the raw fields of the legacy protocol records and the library's UUID, URL, date
 * and dictionary types. The photo list packs its UUIDs end to end in one byte buffer and keeps the
 * modification dates in a separate array, matched to the UUIDs by position. The photo records hold
 * dates as milliseconds with a presence flag, and metadata as a keyed archive.
 */
#include "photos-sync/legacy/ZIVALegacyRecords.h"

#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/library/ZIVALibraryRecords.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/archive/KQKeyedArchiver.h"

namespace {
constexpr size_t kUUIDSize = 16;

// No dictionary gives no data, which the setters below pass on to the metadata field; a failed
// archive is logged.
std::optional<KQData> archived(const std::optional<KQDictionary>& dictionary) {
    if (!dictionary) return std::nullopt;
    KQErrorRef error;
    auto data = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(*dictionary), true, &error);
    if (!data) KQLogError(veskaphotos_log_sync(), "Failed to archive protocol dictionary: %@", error);
    return data;
}

std::optional<KQDictionary> unarchived(const std::optional<KQData>& data) {
    if (!data) return std::nullopt;
    KQErrorRef error;
    KQValue value = KQKeyedUnarchiver::unarchivedObjectOfClasses({KQValueClasses::dictionary()}, *data, &error);
    // Anything but a dictionary at the root, including a failed decode, is logged and read as no
    // metadata.
    if (!value.isDictionary()) {
        KQLogError(veskaphotos_log_sync(), "Failed to unarchive protocol dictionary: %@", error);
        return std::nullopt;
    }
    return value.dictionaryValue();
}

// The flag decides, not the value: 0 milliseconds with the flag set is the real date 2001-01-01.
std::optional<KQDate> dateOf(bool has, int64_t milliseconds) {
    return has ? std::optional<KQDate>(ZIVADateFromMilliseconds(milliseconds)) : std::nullopt;
}
}  // namespace

// ---- the photo list

KQDictionary ZIVALegacyFullSync::dictionaryRepresentation() const {
    KQDictionary dictionary = WPCodable::dictionaryRepresentation();
    // Keeps the key present even for a list without dates, as an empty array.
    if (!dictionary.contains(KQValue("modificationDate"))) dictionary.set(KQValue("modificationDate"), KQValue(KQArray()));
    return dictionary;
}

// Integer division ignores a trailing partial UUID: 40 bytes count as 2. An absent buffer counts
// as 0, which keeps the loops below from dereferencing it.
size_t ZIVALegacyFullSync::assetsCount() const { return uuids() ? uuids()->size() / kUUIDSize : 0; }

void ZIVALegacyFullSync::setAssetUUIDArray(const std::vector<KQUUID>& list) {
    KQData bytes;
    for (const KQUUID& uuid : list) {
        KQData one = KQUUIDUuidData(uuid);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    setUuids(std::move(bytes));
}

std::vector<KQUUID> ZIVALegacyFullSync::assetUUIDArray() const {
    std::vector<KQUUID> out;
    for (size_t i = 0; i < assetsCount(); ++i) {
        // Entry 1, for example, spans bytes 16 to 31.
        auto begin = uuids()->begin() + static_cast<long>(i * kUUIDSize);
        if (auto uuid = KQUUIDUuidWithData(KQData(begin, begin + kUUIDSize))) out.push_back(*uuid);
    }
    return out;
}

void ZIVALegacyFullSync::setAssetURLs(const std::vector<KQURL>& urls) {
    KQData bytes;
    for (const KQURL& url : urls) {
        auto uuid = KQURLJil_assetUUIDObj(url);
        // A URL without an asset UUID still takes 16 zero bytes, so later entries keep their
        // positions and stay aligned with the dates.
        KQData one = uuid ? KQUUIDUuidData(*uuid) : KQData(kUUIDSize, 0);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    setUuids(std::move(bytes));
}

std::vector<KQURL> ZIVALegacyFullSync::assetURLs() const {
    std::vector<KQURL> out;
    // UUIDs that yield no URL are skipped, so the result can be shorter than the list.
    for (const KQUUID& uuid : assetUUIDArray())
        if (auto url = KQURLJil_assetURLForUUID(uuid.UUIDString())) out.push_back(*url);
    return out;
}

void ZIVALegacyFullSync::setModificationDatesAsDates(const std::vector<KQDate>& dates) {
    // Dates are appended one by one, so the old ones must go first. Callers pass them in the order
    // of the UUIDs.
    clearModificationDates();
    for (const KQDate& date : dates) addModificationDate(ZIVAMillisecondsFromDate(date));
}

std::optional<std::vector<KQDate>> ZIVALegacyFullSync::modificationDatesAsDates() const {
    // An empty array reads as no dates at all, not as an empty list.
    if (_modificationDates.empty()) return std::nullopt;
    std::vector<KQDate> out;
    for (int64_t value : _modificationDates) out.push_back(ZIVADateFromMilliseconds(value));
    return out;
}

// Compares raw bytes rather than decoded UUIDs, so the index is the stored position that the date
// array shares. With UUIDs A, B, C and dates 10, 20, 30, invalidating B leaves 10, 0, 30. Only the
// first match is changed, and an unlisted UUID changes nothing.
void ZIVALegacyFullSync::invalidateDateForAssetWithUUID(const KQUUID& uuid) {
    const KQData wanted = KQUUIDUuidData(uuid);
    for (size_t i = 0; i < assetsCount(); ++i) {
        if (!std::equal(wanted.begin(), wanted.end(), uuids()->begin() + static_cast<long>(i * kUUIDSize))) continue;
        // The date array may be shorter than the UUID list; an entry without a date is left as it
        // is.
        if (i < _modificationDates.size()) _modificationDates[i] = 0;
        return;
    }
}

// ---- the other records

void ZIVALegacyAssetRepresentation::setMetadataDictionary(const std::optional<KQDictionary>& dictionary) {
    setMetadata(archived(dictionary));
}

std::optional<KQDictionary> ZIVALegacyAssetRepresentation::metadataDictionary() const { return unarchived(metadata()); }

void ZIVALegacyAsset::setMetadataDictionary(const std::optional<KQDictionary>& dictionary) { setMetadata(archived(dictionary)); }
std::optional<KQDictionary> ZIVALegacyAsset::metadataDictionary() const { return unarchived(metadata()); }
std::optional<KQDate> ZIVALegacyAsset::creationDateAsDate() const { return dateOf(hasCreationDate(), creationDate()); }
std::optional<KQDate> ZIVALegacyAsset::modificationDateAsDate() const { return dateOf(hasModificationDate(), modificationDate()); }

void ZIVALegacyAsset::setCreationDateAsDate(const std::optional<KQDate>& date) {
    if (date) setCreationDate(ZIVAMillisecondsFromDate(*date));
    else setHasCreationDate(false);
}

void ZIVALegacyAsset::setModificationDateAsDate(const std::optional<KQDate>& date) {
    if (date) setModificationDate(ZIVAMillisecondsFromDate(*date));
    else setHasModificationDate(false);
}

