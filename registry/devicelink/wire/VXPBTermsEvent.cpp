#include "registry/devicelink/wire/VXPBTermsEvent.h"

KQ_REGISTER_CLASS(VXPBTermsEvent)

const WPFieldTable& VXPBTermsEvent::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBTermsEvent::_deviceID>(1, "deviceID"),
        wpField<K::String, &VXPBTermsEvent::_documentationID>(2, "documentationID"),
        wpField<K::Bytes, &VXPBTermsEvent::_termsText>(3, "termsText"),
        wpField<K::Int32, &VXPBTermsEvent::_eventType>(4, "eventType"),
        wpField<K::Double, &VXPBTermsEvent::_eventDate>(5, "eventDate"),
        wpField<K::String, &VXPBTermsEvent::_presentationReason>(6, "presentationReason"),
        wpField<K::String, &VXPBTermsEvent::_displayDeviceName>(7, "displayDeviceName"),
        wpField<K::String, &VXPBTermsEvent::_displayDeviceSerialNumber>(8, "displayDeviceSerialNumber"),
        wpField<K::String, &VXPBTermsEvent::_loggingProcessName>(9, "loggingProcessName"),
    };
    return table;
}

bool VXPBTermsEventReadFrom(VXPBTermsEvent& record, WPDataReader& reader) { return record.readFrom(reader); }
