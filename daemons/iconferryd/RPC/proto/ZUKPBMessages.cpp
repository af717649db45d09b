// The hand-written hooks of the icon records (ZUKPBMessages.proto).

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"

#include "platform/core/KQAssert.h"

bool ZUKPBResourceRequest::readFrom(WPDataReader& reader) {
    constexpr auto kVarint = uint8_t(WPWireType::Varint);
    constexpr auto kDelimited = uint8_t(WPWireType::LengthDelimited);
    while (reader.hasMoreData() && !reader.hasError()) {
        const uint64_t tag = reader.readVarint();
        if (reader.hasError()) break;
        const auto wireType = uint8_t(tag & 7);
        if (wireType == uint8_t(WPWireType::EndGroup)) break;
        switch (tag >> 3) {
        case 1:
            if (wireType != kDelimited) reader.skip(wireType);
            else _bundleID = reader.readString();
            break;
        case 2:
            if (wireType != kVarint) reader.skip(wireType);
            else _type = int32_t(reader.readVarint());
            break;
        case 3:
            if (wireType != kDelimited) {
                reader.skip(wireType);
            } else {
                auto bytes = reader.readLengthDelimited();
                _properties = KQData(bytes.begin(), bytes.end());
            }
            break;
        case 4:
            _screenScale.set(reader.readFloat());
            break;
        case 5:
            if (wireType != kVarint) reader.skip(wireType);
            else _iconVariant.set(int32_t(reader.readVarint()));
            break;
        default:
            reader.skip(wireType);
        }
    }
    return !reader.hasError();
}

KQDictionary ZUKPBFullSyncRequest::dictionaryRepresentation() const {
    KQDictionary dictionary = WPRequest::dictionaryRepresentation();
    KQArray variants;
    for (int32_t v : _iconVariants) variants.add(int64_t(v));
    dictionary.set("iconVariants", variants);
    return dictionary;
}

void ZUKPBIcon::writeTo(WPDataWriter& writer) const {
    KQ_ASSERT_MSG(_bundleID.has_value(), "%@", "nil != self->_bundleID");
    KQ_ASSERT_MSG(_data.has_value(), "%@", "nil != self->_data");
    WPCodable::writeTo(writer);
}

