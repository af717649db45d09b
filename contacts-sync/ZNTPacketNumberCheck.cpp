#include "contacts-sync/ZNTPBSyncObject.h"

#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(ZNTPBLinkTo)
KQ_REGISTER_CLASS(ZNTPBKDSyncObject)
KQ_REGISTER_CLASS(ZNTPBKDDeleteObject)
KQ_REGISTER_CLASS(ZNTPBFavoritesEntry)
KQ_REGISTER_CLASS(ZNTPBFavoritesSyncObject)
KQ_REGISTER_CLASS(ZNTPBCountValidationObject)
KQ_REGISTER_CLASS(ZNTPBSyncObject)

using K = WPFieldKind;

const WPFieldTable& ZNTPBLinkTo::fieldTable() const {
    static const WPFieldTable table{
        wpField<K::String, &ZNTPBLinkTo::_toGuid>(1, "toGuid"),
        wpField<K::Bool, &ZNTPBLinkTo::_isImage>(2, "isImage"),
        wpField<K::Bool, &ZNTPBLinkTo::_isName>(3, "isName"),
    };
    return table;
}

const WPFieldTable& ZNTPBKDSyncObject::fieldTable() const {
    using C = ZNTPBKDSyncObject;
    static const WPFieldTable table{
        wpField<K::Int32, &C::_sourceType>(1, "sourceType"),
        wpField<K::String, &C::_groupNames>(2, "groupName", WPFieldListShownWhenEmpty),
        wpField<K::Bytes, &C::_vcardData>(3, "vcardData"),
        wpField<K::String, &C::_guid>(4, "guid"),
        wpField<K::Bool, &C::_isMe>(5, "isMe"),
        wpField<K::Double, &C::_modDate>(6, "modDate"),
        wpField<K::String, &C::_externalGuid>(7, "externalGuid"),
        wpField<K::Bytes, &C::_thumbnail>(8, "thumbnail"),
        wpField<K::Message, &C::_linkTos>(9, "linkTo"),
        wpField<K::Bytes, &C::_fastEncodingData>(10, "fastEncodingData"),
        wpField<K::String, &C::_linkGuid>(11, "linkGuid"),
        wpField<K::Bytes, &C::_archive>(12, "archive"),
        wpField<K::Message, &C::_pb>(13, "pb"),
    };
    return table;
}

const WPFieldTable& ZNTPBKDDeleteObject::fieldTable() const {
    static const WPFieldTable table{wpField<K::String, &ZNTPBKDDeleteObject::_guid>(1, "guid")};
    return table;
}

const WPFieldTable& ZNTPBFavoritesEntry::fieldTable() const {
    using C = ZNTPBFavoritesEntry;
    static const WPFieldTable table{
        wpField<K::Int32, &C::_entryType>(1, "entryType"),
        wpField<K::Int32, &C::_kdIdentifier>(2, "kdIdentifier"),
        wpField<K::Int32, &C::_property>(3, "property"),
        wpField<K::String, &C::_value>(4, "value"),
        wpField<K::String, &C::_name>(5, "name"),
        wpField<K::String, &C::_label>(6, "label"),
        wpField<K::String, &C::_guid>(7, "guid"),
        wpField<K::String, &C::_actionType>(8, "actionType"),
        wpField<K::String, &C::_bundleIdentifier>(9, "bundleIdentifier"),
    };
    return table;
}

const WPFieldTable& ZNTPBFavoritesSyncObject::fieldTable() const {
    static const WPFieldTable table{wpField<K::Message, &ZNTPBFavoritesSyncObject::_entrys>(1, "entry")};
    return table;
}

const WPFieldTable& ZNTPBCountValidationObject::fieldTable() const {
    using C = ZNTPBCountValidationObject;
    static const WPFieldTable table{
        wpField<K::Int64, &C::_rawCount>(1, "rawCount"),
        wpField<K::Int64, &C::_unifiedCount>(2, "unifiedCount"),
        wpField<K::Int64, &C::_favoritesCount>(3, "favoritesCount"),
        wpField<K::Bool, &C::_showAlert>(4, "showAlert"),
    };
    return table;
}

const WPFieldTable& ZNTPBSyncObject::fieldTable() const {
    using C = ZNTPBSyncObject;
    static const WPFieldTable table{
        wpField<K::Message, &C::_kdSyncObject>(1, "kdSyncObject"),
        wpField<K::Message, &C::_kdDeleteObject>(2, "kdDeleteObject"),
        wpField<K::Message, &C::_favoritesSyncObject>(3, "favoritesSyncObject"),
        wpField<K::Message, &C::_countValidationObject>(4, "countValidationObject"),
        wpField<K::Int32, &C::_sequenceNumber>(5, "sequenceNumber"),
        wpField<K::Double, &C::_sendTimestamp>(6, "sendTimestamp"),
    };
    return table;
}

bool ZNTPacketNumberCheck::receive(int32_t sequenceNumber) {
    static const KQLogHandle log = KQLogCreate("com.orvane.cardfilesync", "tl");
    const uint32_t s = uint32_t(sequenceNumber);
    const uint32_t n = s & 0x7FFFFFFFu;
    const uint32_t expected = (!last_ || (s & 0x80000000u)) ? n : ((*last_ + 1) & 0x7FFFFFFFu);
    const bool inSequence = n == expected;
    if (!inSequence) KQLogError(log, "*** TRANSPORT - PACKET NUMBER OUT OF SEQUENCE. THIS IS BAD. ***");
    last_ = n;
    return inSequence;
}

bool ZNTPBSyncObjectReadFrom(ZNTPBSyncObject& message, WPDataReader& reader) { return message.readFrom(reader); }
bool ZNTPBKDSyncObjectReadFrom(ZNTPBKDSyncObject& message, WPDataReader& reader) {
    return message.readFrom(reader);
}
bool ZNTPBKDDeleteObjectReadFrom(ZNTPBKDDeleteObject& message, WPDataReader& reader) {
    return message.readFrom(reader);
}
bool ZNTPBLinkToReadFrom(ZNTPBLinkTo& message, WPDataReader& reader) { return message.readFrom(reader); }
bool ZNTPBFavoritesSyncObjectReadFrom(ZNTPBFavoritesSyncObject& message, WPDataReader& reader) {
    return message.readFrom(reader);
}
bool ZNTPBFavoritesEntryReadFrom(ZNTPBFavoritesEntry& message, WPDataReader& reader) {
    return message.readFrom(reader);
}
bool ZNTPBCountValidationObjectReadFrom(ZNTPBCountValidationObject& message, WPDataReader& reader) {
    return message.readFrom(reader);
}
