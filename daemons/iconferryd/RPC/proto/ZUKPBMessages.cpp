#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"

KQ_REGISTER_CLASS(ZUKPBResourceRequest)
KQ_REGISTER_CLASS(ZUKPBResourceResponse)
KQ_REGISTER_CLASS(ZUKPBFullSyncRequest)
KQ_REGISTER_CLASS(ZUKPBIcon)
KQ_REGISTER_CLASS(ZUKPBFullSyncResponse)

const WPFieldTable& ZUKPBResourceRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZUKPBResourceRequest::_bundleID>(1, "bundleID"),
        wpField<K::Int32, &ZUKPBResourceRequest::_type>(2, "type"),
        wpField<K::Bytes, &ZUKPBResourceRequest::_properties>(3, "properties"),
        wpField<K::Float, &ZUKPBResourceRequest::_screenScale>(4, "screenScale"),
        wpField<K::Int32, &ZUKPBResourceRequest::_iconVariant>(5, "iconVariant"),
    };
    return table;
}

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

const WPFieldTable& ZUKPBResourceResponse::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Bytes, &ZUKPBResourceResponse::_resource>(1, "resource"),
    };
    return table;
}

const WPFieldTable& ZUKPBFullSyncRequest::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Int32, &ZUKPBFullSyncRequest::_iconVariants>(1, "iconVariants"),
    };
    return table;
}

int32_t ZUKPBFullSyncRequest::iconVariantsAtIndex(size_t index) const {
    if (index >= _iconVariants.size())
        throw KQException(KQRangeException, "idx (" + std::to_string(index) + ") is out of range (" +
                                                std::to_string(_iconVariants.size()) + ")");
    return _iconVariants[index];
}

KQDictionary ZUKPBFullSyncRequest::dictionaryRepresentation() const {
    KQDictionary dictionary = WPRequest::dictionaryRepresentation();
    KQArray variants;
    for (int32_t v : _iconVariants) variants.add(int64_t(v));
    dictionary.set("iconVariants", variants);
    return dictionary;
}

const WPFieldTable& ZUKPBIcon::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZUKPBIcon::_bundleID>(1, "bundleID"),
        wpField<K::Int32, &ZUKPBIcon::_iconVariant>(2, "iconVariant"),
        wpField<K::Bytes, &ZUKPBIcon::_data>(3, "data"),
    };
    return table;
}

void ZUKPBIcon::writeTo(WPDataWriter& writer) const {
    KQ_ASSERT_MSG(_bundleID.has_value(), "%@", "nil != self->_bundleID");
    KQ_ASSERT_MSG(_data.has_value(), "%@", "nil != self->_data");
    WPCodable::writeTo(writer);
}

const WPFieldTable& ZUKPBFullSyncResponse::fieldTable() const {
    static const WPFieldTable table{
        wpField<WPFieldKind::Message, &ZUKPBFullSyncResponse::_icons>(1, "icons"),
    };
    return table;
}
