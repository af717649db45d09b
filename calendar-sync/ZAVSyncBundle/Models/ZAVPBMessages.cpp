// The hand-written members of the calendar sync records (ZAVPBMessages.proto).

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"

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
