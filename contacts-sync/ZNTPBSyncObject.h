#pragma once

// The envelope of every contacts change sent to the watch, and its payloads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "contacts-sync/ZNTPBContact.h"
#include "platform/proto/WPFieldAccessors.h"

class ZNTPBLinkTo : public WPCodable {
    KQ_CLASS(ZNTPBLinkTo, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBLinkTo)

    WP_STRING_FIELD(toGuid, ToGuid)
    WP_SCALAR_FIELD(bool, isImage, IsImage)
    WP_SCALAR_FIELD(bool, isName, IsName)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBLinkTo() = default;
};
using ZNTPBLinkToRef = std::shared_ptr<ZNTPBLinkTo>;

class ZNTPBKDSyncObject : public WPCodable {
    KQ_CLASS(ZNTPBKDSyncObject, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBKDSyncObject)

    WP_SCALAR_FIELD(int32_t, sourceType, SourceType)
    WP_LIST_FIELD(std::string, groupNames, GroupNames, groupName, GroupName)
    WP_LIST_STRING_TYPE(groupName)
    WP_BYTES_FIELD(vcardData, VcardData)
    WP_STRING_FIELD(guid, Guid)
    WP_SCALAR_FIELD(bool, isMe, IsMe)
    WP_SCALAR_FIELD(double, modDate, ModDate)
    WP_STRING_FIELD(externalGuid, ExternalGuid)
    WP_BYTES_FIELD(thumbnail, Thumbnail)
    WP_LIST_FIELD(ZNTPBLinkToRef, linkTos, LinkTos, linkTo, LinkTo)
    WP_LIST_MESSAGE_TYPE(ZNTPBLinkTo, linkTo)
    WP_BYTES_FIELD(fastEncodingData, FastEncodingData)
    WP_STRING_FIELD(linkGuid, LinkGuid)
    WP_BYTES_FIELD(archive, Archive)
    WP_MESSAGE_FIELD(ZNTPBContact, pb, Pb)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBKDSyncObject() = default;
};

class ZNTPBKDDeleteObject : public WPCodable {
    KQ_CLASS(ZNTPBKDDeleteObject, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBKDDeleteObject)

    WP_STRING_FIELD(guid, Guid)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBKDDeleteObject() = default;
};

class ZNTPBFavoritesEntry : public WPCodable {
    KQ_CLASS(ZNTPBFavoritesEntry, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBFavoritesEntry)

    WP_SCALAR_FIELD(int32_t, entryType, EntryType)
    WP_SCALAR_FIELD(int32_t, kdIdentifier, KdIdentifier)
    WP_SCALAR_FIELD(int32_t, property, Property)
    WP_STRING_FIELD(value, Value)
    WP_STRING_FIELD(name, Name)
    WP_STRING_FIELD(label, Label)
    WP_STRING_FIELD(guid, Guid)
    WP_STRING_FIELD(actionType, ActionType)
    WP_STRING_FIELD(bundleIdentifier, BundleIdentifier)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBFavoritesEntry() = default;
};
using ZNTPBFavoritesEntryRef = std::shared_ptr<ZNTPBFavoritesEntry>;

class ZNTPBFavoritesSyncObject : public WPCodable {
    KQ_CLASS(ZNTPBFavoritesSyncObject, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBFavoritesSyncObject)

    WP_LIST_FIELD(ZNTPBFavoritesEntryRef, entrys, Entrys, entry, Entry)
    WP_LIST_MESSAGE_TYPE(ZNTPBFavoritesEntry, entry)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBFavoritesSyncObject() = default;
};

class ZNTPBCountValidationObject : public WPCodable {
    KQ_CLASS(ZNTPBCountValidationObject, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBCountValidationObject)

    WP_SCALAR_FIELD(int64_t, rawCount, RawCount)
    WP_SCALAR_FIELD(int64_t, unifiedCount, UnifiedCount)
    WP_SCALAR_FIELD(int64_t, favoritesCount, FavoritesCount)
    WP_SCALAR_FIELD(bool, showAlert, ShowAlert)

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBCountValidationObject() = default;
};

class ZNTPBSyncObject : public WPCodable {
    KQ_CLASS(ZNTPBSyncObject, WPCodable)
    WP_MESSAGE_FACTORIES(ZNTPBSyncObject)

    WP_MESSAGE_FIELD(ZNTPBKDSyncObject, kdSyncObject, KdSyncObject)
    WP_MESSAGE_FIELD(ZNTPBKDDeleteObject, kdDeleteObject, KdDeleteObject)
    WP_MESSAGE_FIELD(ZNTPBFavoritesSyncObject, favoritesSyncObject, FavoritesSyncObject)
    WP_MESSAGE_FIELD(ZNTPBCountValidationObject, countValidationObject, CountValidationObject)
    WP_SCALAR_FIELD(int32_t, sequenceNumber, SequenceNumber)
    WP_SCALAR_FIELD(double, sendTimestamp, SendTimestamp)

    // Seconds between `sendTimestamp` and `now` (seconds since 2001), or -1 without one.
    double transitTime(double now) const { return hasSendTimestamp() ? now - sendTimestamp() : -1; }

    const WPFieldTable& fieldTable() const override;

protected:
    ZNTPBSyncObject() = default;
};

// The receiver's check; false when the number was out of sequence (logged).
class ZNTPacketNumberCheck {
public:
    bool receive(int32_t sequenceNumber);

private:
    std::optional<uint32_t> last_;
};

bool ZNTPBSyncObjectReadFrom(ZNTPBSyncObject& message, WPDataReader& reader);
bool ZNTPBKDSyncObjectReadFrom(ZNTPBKDSyncObject& message, WPDataReader& reader);
bool ZNTPBKDDeleteObjectReadFrom(ZNTPBKDDeleteObject& message, WPDataReader& reader);
bool ZNTPBLinkToReadFrom(ZNTPBLinkTo& message, WPDataReader& reader);
bool ZNTPBFavoritesSyncObjectReadFrom(ZNTPBFavoritesSyncObject& message, WPDataReader& reader);
bool ZNTPBFavoritesEntryReadFrom(ZNTPBFavoritesEntry& message, WPDataReader& reader);
bool ZNTPBCountValidationObjectReadFrom(ZNTPBCountValidationObject& message, WPDataReader& reader);
