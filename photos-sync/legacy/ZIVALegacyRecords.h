#pragma once

// The legacy photos protocol of older watches: the message ids 1 to 7 and
// the ten records. The watch asks for the phone's photo list (1), each
// photo (2) and live-photo video (6), reports disk pressure (5) and the end
// of its sync (4); the phone announces a changed list (3) and sends each
// video as a file (7). UUIDs are 16 raw bytes; dates whole milliseconds
// since 2001-01-01 UTC, rounded half away from zero.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/proto/WPFieldAccessors.h"

enum ZIVALegacyMessageID : uint16_t {
    ZIVALegacySyncMessageID = 1,
    ZIVALegacyAssetMessageID = 2,
    ZIVALegacySyncNeededMessageID = 3,
    ZIVALegacySyncFinishedMessageID = 4,
    ZIVALegacyDiskPressureMessageID = 5,
    ZIVALegacyGlimraVideoMessageID = 6,
    ZIVALegacyGlimraVideoFileMessageID = 7,
};

// The id-7 file's metadata keys.
inline constexpr const char ZIVALegacyVideoUUIDKey[] = "uuid";
inline constexpr const char ZIVALegacyVideoStillDisplayTimeKey[] = "sdt";
inline constexpr const char ZIVALegacyVideoDurationKey[] = "vd";

class ZIVALegacyFullSync : public WPCodable {
    KQ_CLASS(ZIVALegacyFullSync, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacyFullSync)
    const WPFieldTable& fieldTable() const override;
    // "modificationDate" is always present, an empty array included.
    KQDictionary dictionaryRepresentation() const override;

    WP_BYTES_FIELD(uuids, Uuids)

    const std::vector<int64_t>& modificationDates() const { return _modificationDates; }
    size_t modificationDatesCount() const { return _modificationDates.size(); }
    void clearModificationDates() { _modificationDates.clear(); }
    void addModificationDate(int64_t date) { _modificationDates.push_back(date); }
    // Raises KQRangeException "idx (%tu) is out of range (%tu)" at or past the count.
    int64_t modificationDateAtIndex(size_t index) const;
    void setModificationDatesCount(const int64_t* dates, size_t count) { _modificationDates.assign(dates, dates + count); }

    // Whole 16-byte slots of `uuids`.
    size_t assetsCount() const;
    void setAssetUUIDArray(const std::vector<KQUUID>& uuids);
    std::vector<KQUUID> assetUUIDArray() const;
    // A URL that names no valid UUID leaves its slot zero.
    void setAssetURLs(const std::vector<KQURL>& urls);
    std::vector<KQURL> assetURLs() const;
    void setModificationDatesAsDates(const std::vector<KQDate>& dates);
    // None for an empty list.
    std::optional<std::vector<KQDate>> modificationDatesAsDates() const;
    // Zeroes the date of the UUID's first slot, when the date list reaches it.
    void invalidateDateForAssetWithUUID(const KQUUID& uuid);

protected:
    ZIVALegacyFullSync() = default;

private:
    std::vector<int64_t> _modificationDates;
};
using ZIVALegacyFullSyncRef = std::shared_ptr<ZIVALegacyFullSync>;

class ZIVALegacySyncRequest : public WPRequest {
    KQ_CLASS(ZIVALegacySyncRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZIVALegacySyncRequest)
    const WPFieldTable& fieldTable() const override;

    WP_BYTES_FIELD(lastSyncHash, LastSyncHash)
    WP_SCALAR_FIELD(bool, glimraSupported, GlimraSupported)

protected:
    ZIVALegacySyncRequest() = default;
};

class ZIVALegacySyncResponse : public WPCodable {
    KQ_CLASS(ZIVALegacySyncResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacySyncResponse)
    const WPFieldTable& fieldTable() const override;

    WP_MESSAGE_FIELD(ZIVALegacyFullSync, sync, Sync)
    WP_SCALAR_FIELD(bool, syncRedundant, SyncRedundant)

protected:
    ZIVALegacySyncResponse() = default;
};

class ZIVALegacyDiskFullRequest : public WPRequest {
    KQ_CLASS(ZIVALegacyDiskFullRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZIVALegacyDiskFullRequest)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(int32_t, missingPhotosCount, MissingPhotosCount)

protected:
    ZIVALegacyDiskFullRequest() = default;
};

class ZIVALegacyAssetRepresentation : public WPCodable {
    KQ_CLASS(ZIVALegacyAssetRepresentation, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacyAssetRepresentation)
    const WPFieldTable& fieldTable() const override;

    WP_BYTES_FIELD(image, Image)
    WP_BYTES_FIELD(metadata, Metadata)
    WP_SCALAR_FIELD(int32_t, orientation, Orientation)
    WP_SCALAR_FIELD_WITH_UNSET(float, scale, Scale, 1.0f)

    // A keyed archive (secure coding) of the dictionary; archiving failures leave `metadata` absent.
    void setMetadataDictionary(const std::optional<KQDictionary>& dictionary);
    std::optional<KQDictionary> metadataDictionary() const;

protected:
    ZIVALegacyAssetRepresentation() = default;
};

class ZIVALegacyAsset : public WPCodable {
    KQ_CLASS(ZIVALegacyAsset, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacyAsset)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(int64_t, creationDate, CreationDate)
    WP_SCALAR_FIELD(int64_t, modificationDate, ModificationDate)
    WP_SCALAR_FIELD(int32_t, index, Index)
    WP_BYTES_FIELD(metadata, Metadata)
    WP_MESSAGE_FIELD(ZIVALegacyAssetRepresentation, representation, Representation)
    WP_BYTES_FIELD(uuid, Uuid)
    WP_SCALAR_FIELD(bool, glimraVideoExists, GlimraVideoExists)
    WP_SCALAR_FIELD(bool, glimraVideoHidden, GlimraVideoHidden)

    void setMetadataDictionary(const std::optional<KQDictionary>& dictionary);
    std::optional<KQDictionary> metadataDictionary() const;
    std::optional<KQDate> creationDateAsDate() const;
    std::optional<KQDate> modificationDateAsDate() const;
    // None clears only the presence bit.
    void setCreationDateAsDate(const std::optional<KQDate>& date);
    void setModificationDateAsDate(const std::optional<KQDate>& date);

protected:
    ZIVALegacyAsset() = default;
};
using ZIVALegacyAssetRef = std::shared_ptr<ZIVALegacyAsset>;

class ZIVALegacyAssetRequest : public WPRequest {
    KQ_CLASS(ZIVALegacyAssetRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZIVALegacyAssetRequest)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint32_t, progress, Progress)
    WP_SCALAR_FIELD(uint32_t, progressTotal, ProgressTotal)
    WP_STRING_FIELD(url, Url)
    WP_BYTES_FIELD(uuid, Uuid)
    WP_SCALAR_FIELD_WITH_UNSET(bool, includeRepresentation, IncludeRepresentation, true)

protected:
    ZIVALegacyAssetRequest() = default;
};

class ZIVALegacyAssetResponse : public WPCodable {
    KQ_CLASS(ZIVALegacyAssetResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacyAssetResponse)
    const WPFieldTable& fieldTable() const override;

    WP_MESSAGE_FIELD(ZIVALegacyAsset, asset, Asset)

protected:
    ZIVALegacyAssetResponse() = default;
};

class ZIVALegacyGlimraVideoRequest : public WPRequest {
    KQ_CLASS(ZIVALegacyGlimraVideoRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZIVALegacyGlimraVideoRequest)
    const WPFieldTable& fieldTable() const override;

    WP_BYTES_FIELD(uuid, Uuid)

protected:
    ZIVALegacyGlimraVideoRequest() = default;
};

class ZIVALegacyGlimraVideoResponse : public WPCodable {
    KQ_CLASS(ZIVALegacyGlimraVideoResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZIVALegacyGlimraVideoResponse)
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(bool, success, Success)

protected:
    ZIVALegacyGlimraVideoResponse() = default;
};
