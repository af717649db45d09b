#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBICSWrapper.h"

#include "platform/core/KQAssert.h"

KQ_REGISTER_CLASS(ZAVPBICSWrapper)

const WPFieldTable& ZAVPBICSWrapper::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &ZAVPBICSWrapper::_iCSData>(1, "ICSData"),
        wpField<K::Message, &ZAVPBICSWrapper::_calendarIdentifier>(2, "calendarIdentifier"),
        wpField<K::UInt32, &ZAVPBICSWrapper::_calendarItemCount>(3, "calendarItemCount"),
        wpField<K::String, &ZAVPBICSWrapper::_metadataKeys>(4, "metadataKeys", WPFieldListShownWhenEmpty),
        wpField<K::Message, &ZAVPBICSWrapper::_metadataValues>(5, "metadataValues"),
        wpField<K::String, &ZAVPBICSWrapper::_syncID>(6, "syncID"),
        wpField<K::String, &ZAVPBICSWrapper::_oldCalendarIdentifier>(7, "oldCalendarIdentifier"),
        wpField<K::Double, &ZAVPBICSWrapper::_taskCompletionDate>(8, "taskCompletionDate"),
        wpField<K::String, &ZAVPBICSWrapper::_oldIdentifier>(9, "oldIdentifier"),
        wpField<K::String, &ZAVPBICSWrapper::_nuevoIdentifier>(10, "nuevoIdentifier"),
        wpField<K::Fixed64, &ZAVPBICSWrapper::_displayOrder>(11, "displayOrder"),
    };
    return table;
}

void ZAVPBICSWrapper::addMetadataValues(std::shared_ptr<ZAVPBICSWrapperMetadata> value) {
    _metadataValues.push_back(std::move(value));
}

const std::shared_ptr<ZAVPBICSWrapperMetadata>& ZAVPBICSWrapper::metadataValuesAtIndex(size_t index) const {
    KQ_ASSERT(index < _metadataValues.size());
    return _metadataValues[index];
}

