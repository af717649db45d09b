#include "photos-sync/legacy/ZIVALegacyRecords.h"

#include "photos-sync/library/KQURL+JILExtras.h"
#include "photos-sync/library/KQUUID+Extras.h"
#include "photos-sync/library/ZIVALibraryRecords.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"

KQ_REGISTER_CLASS(ZIVALegacyFullSync)
KQ_REGISTER_CLASS(ZIVALegacySyncRequest)
KQ_REGISTER_CLASS(ZIVALegacySyncResponse)
KQ_REGISTER_CLASS(ZIVALegacyDiskFullRequest)
KQ_REGISTER_CLASS(ZIVALegacyAssetRepresentation)
KQ_REGISTER_CLASS(ZIVALegacyAsset)
KQ_REGISTER_CLASS(ZIVALegacyAssetRequest)
KQ_REGISTER_CLASS(ZIVALegacyAssetResponse)
KQ_REGISTER_CLASS(ZIVALegacyGlimraVideoRequest)
KQ_REGISTER_CLASS(ZIVALegacyGlimraVideoResponse)

namespace {
using K = WPFieldKind;
constexpr size_t kUUIDSize = 16;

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
    if (!value.isDictionary()) {
        KQLogError(veskaphotos_log_sync(), "Failed to unarchive protocol dictionary: %@", error);
        return std::nullopt;
    }
    return value.dictionaryValue();
}

std::optional<KQDate> dateOf(bool has, int64_t milliseconds) {
    return has ? std::optional<KQDate>(ZIVADateFromMilliseconds(milliseconds)) : std::nullopt;
}
}  // namespace

// ---- the photo list

const WPFieldTable& ZIVALegacyFullSync::fieldTable() const {
    using R = ZIVALegacyFullSync;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_uuids>(1, "uuids"),
        wpField<K::SFixed64, &R::_modificationDates>(2, "modificationDate", WPFieldPacked),
    };
    return table;
}

KQDictionary ZIVALegacyFullSync::dictionaryRepresentation() const {
    KQDictionary dictionary = WPCodable::dictionaryRepresentation();
    if (!dictionary.contains(KQValue("modificationDate"))) dictionary.set(KQValue("modificationDate"), KQValue(KQArray()));
    return dictionary;
}

int64_t ZIVALegacyFullSync::modificationDateAtIndex(size_t index) const {
    if (index >= _modificationDates.size())
        KQ_RAISE(KQRangeException, "idx (%tu) is out of range (%tu)", index, _modificationDates.size());
    return _modificationDates[index];
}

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
        auto begin = uuids()->begin() + static_cast<long>(i * kUUIDSize);
        if (auto uuid = KQUUIDUuidWithData(KQData(begin, begin + kUUIDSize))) out.push_back(*uuid);
    }
    return out;
}

void ZIVALegacyFullSync::setAssetURLs(const std::vector<KQURL>& urls) {
    KQData bytes;
    for (const KQURL& url : urls) {
        auto uuid = KQURLJil_assetUUIDObj(url);
        KQData one = uuid ? KQUUIDUuidData(*uuid) : KQData(kUUIDSize, 0);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    setUuids(std::move(bytes));
}

std::vector<KQURL> ZIVALegacyFullSync::assetURLs() const {
    std::vector<KQURL> out;
    for (const KQUUID& uuid : assetUUIDArray())
        if (auto url = KQURLJil_assetURLForUUID(uuid.UUIDString())) out.push_back(*url);
    return out;
}

void ZIVALegacyFullSync::setModificationDatesAsDates(const std::vector<KQDate>& dates) {
    clearModificationDates();
    for (const KQDate& date : dates) addModificationDate(ZIVAMillisecondsFromDate(date));
}

std::optional<std::vector<KQDate>> ZIVALegacyFullSync::modificationDatesAsDates() const {
    if (_modificationDates.empty()) return std::nullopt;
    std::vector<KQDate> out;
    for (int64_t value : _modificationDates) out.push_back(ZIVADateFromMilliseconds(value));
    return out;
}

void ZIVALegacyFullSync::invalidateDateForAssetWithUUID(const KQUUID& uuid) {
    const KQData wanted = KQUUIDUuidData(uuid);
    for (size_t i = 0; i < assetsCount(); ++i) {
        if (!std::equal(wanted.begin(), wanted.end(), uuids()->begin() + static_cast<long>(i * kUUIDSize))) continue;
        if (i < _modificationDates.size()) _modificationDates[i] = 0;
        return;
    }
}

// ---- the other records

const WPFieldTable& ZIVALegacySyncRequest::fieldTable() const {
    using R = ZIVALegacySyncRequest;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_lastSyncHash>(1, "lastSyncHash"),
        wpField<K::Bool, &R::_glimraSupported>(2, "glimraSupported"),
    };
    return table;
}

const WPFieldTable& ZIVALegacySyncResponse::fieldTable() const {
    using R = ZIVALegacySyncResponse;
    static const WPFieldTable table{
        wpField<K::Message, &R::_sync>(1, "sync"),
        wpField<K::Bool, &R::_syncRedundant>(2, "syncRedundant"),
    };
    return table;
}

const WPFieldTable& ZIVALegacyDiskFullRequest::fieldTable() const {
    static const WPFieldTable table{wpField<K::Int32, &ZIVALegacyDiskFullRequest::_missingPhotosCount>(1, "missingPhotosCount")};
    return table;
}

const WPFieldTable& ZIVALegacyAssetRepresentation::fieldTable() const {
    using R = ZIVALegacyAssetRepresentation;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_image>(1, "image"),
        wpField<K::Int32, &R::_orientation>(2, "orientation"),
        wpField<K::Float, &R::_scale>(3, "scale"),
        wpField<K::Bytes, &R::_metadata>(4, "metadata"),
    };
    return table;
}

void ZIVALegacyAssetRepresentation::setMetadataDictionary(const std::optional<KQDictionary>& dictionary) {
    setMetadata(archived(dictionary));
}

std::optional<KQDictionary> ZIVALegacyAssetRepresentation::metadataDictionary() const { return unarchived(metadata()); }

const WPFieldTable& ZIVALegacyAsset::fieldTable() const {
    using R = ZIVALegacyAsset;
    static const WPFieldTable table{
        wpField<K::Int32, &R::_index>(2, "index"),
        wpField<K::Bytes, &R::_metadata>(3, "metadata"),
        wpField<K::Message, &R::_representation>(4, "representation"),
        wpField<K::Bytes, &R::_uuid>(5, "uuid"),
        wpField<K::SFixed64, &R::_creationDate>(6, "creationDate"),
        wpField<K::SFixed64, &R::_modificationDate>(7, "modificationDate"),
        wpField<K::Bool, &R::_glimraVideoExists>(8, "glimraVideoExists"),
        wpField<K::Bool, &R::_glimraVideoHidden>(9, "glimraVideoHidden"),
    };
    return table;
}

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

const WPFieldTable& ZIVALegacyAssetRequest::fieldTable() const {
    using R = ZIVALegacyAssetRequest;
    static const WPFieldTable table{
        wpField<K::Bytes, &R::_uuid>(1, "uuid"),
        wpField<K::String, &R::_url>(2, "url"),
        wpField<K::Bool, &R::_includeRepresentation>(3, "includeRepresentation"),
        wpField<K::UInt32, &R::_progress>(4, "progress"),
        wpField<K::UInt32, &R::_progressTotal>(5, "progressTotal"),
    };
    return table;
}

const WPFieldTable& ZIVALegacyAssetResponse::fieldTable() const {
    static const WPFieldTable table{wpField<K::Message, &ZIVALegacyAssetResponse::_asset>(1, "asset")};
    return table;
}

const WPFieldTable& ZIVALegacyGlimraVideoRequest::fieldTable() const {
    static const WPFieldTable table{wpField<K::Bytes, &ZIVALegacyGlimraVideoRequest::_uuid>(1, "uuid")};
    return table;
}

const WPFieldTable& ZIVALegacyGlimraVideoResponse::fieldTable() const {
    static const WPFieldTable table{wpField<K::Bool, &ZIVALegacyGlimraVideoResponse::_success>(1, "success")};
    return table;
}
