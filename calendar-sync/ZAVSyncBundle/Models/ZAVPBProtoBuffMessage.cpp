#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBProtoBuffMessage.h"

KQ_REGISTER_CLASS(ZAVPBProtoBuffMessage)

const WPFieldTable& ZAVPBProtoBuffMessage::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &ZAVPBProtoBuffMessage::_storeWrapper>(1, "storeWrapper"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_calendarWrapper>(2, "calendarWrapper"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_iCSWrapper>(3, "ICSWrapper"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_deletionWrapper>(4, "deletionWrapper"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_validationWrapper>(5, "validationWrapper"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_setReminderComplete>(10, "setReminderComplete"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_setParticipantStatus>(11, "setParticipantStatus"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_setAlarmSnooze>(12, "setAlarmSnooze"),
        wpField<K::Message, &ZAVPBProtoBuffMessage::_deleteEvent>(13, "deleteEvent"),
        wpField<K::Fixed32, &ZAVPBProtoBuffMessage::_packetNumber>(20, "packetNumber"),
    };
    return table;
}

ZAVSyncPayloadKind ZAVPBProtoBuffMessage::syncPayloadKind() const {
    if (_storeWrapper) return ZAVSyncPayloadKind::Source;
    if (_calendarWrapper) return ZAVSyncPayloadKind::Calendar;
    if (_iCSWrapper) return ZAVSyncPayloadKind::ICS;
    if (_deletionWrapper) return ZAVSyncPayloadKind::Deletion;
    if (_validationWrapper) return ZAVSyncPayloadKind::Validation;
    return ZAVSyncPayloadKind::None;
}

std::shared_ptr<WPCodable> ZAVPBProtoBuffMessage::syncPayload() const {
    switch (syncPayloadKind()) {
    case ZAVSyncPayloadKind::Source:
        return _storeWrapper;
    case ZAVSyncPayloadKind::Calendar:
        return _calendarWrapper;
    case ZAVSyncPayloadKind::ICS:
        return _iCSWrapper;
    case ZAVSyncPayloadKind::Deletion:
        return _deletionWrapper;
    case ZAVSyncPayloadKind::Validation:
        return _validationWrapper;
    case ZAVSyncPayloadKind::None:
        break;
    }
    return nullptr;
}
