#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBCalendarWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBDeleteEvent.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBDeletionWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBICSWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetAlarmSnooze.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetParticipantStatus.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSetReminderComplete.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// The sync payload a receiver takes from an envelope, in the order it looks.
enum class ZAVSyncPayloadKind : uint8_t {
    None,
    Source,
    Calendar,
    ICS,
    Deletion,
    Validation,
};

// The calendar sync envelope: one payload and the sender's packet number,
// written last as four little-endian bytes under the key A5 01.
class ZAVPBProtoBuffMessage : public WPCodable {
    KQ_CLASS(ZAVPBProtoBuffMessage, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBProtoBuffMessage)

    // Tag 1 carries a source although the field is named for the store.
    ZAV_PB_MESSAGE(ZAVPBSourceWrapper, storeWrapper, StoreWrapper)
    ZAV_PB_MESSAGE(ZAVPBCalendarWrapper, calendarWrapper, CalendarWrapper)
    ZAV_PB_MESSAGE(ZAVPBICSWrapper, iCSWrapper, ICSWrapper)
    ZAV_PB_MESSAGE(ZAVPBDeletionWrapper, deletionWrapper, DeletionWrapper)
    ZAV_PB_MESSAGE(ZAVPBValidationWrapper, validationWrapper, ValidationWrapper)
    // Mutation requests: only ever received, on the mutation channel.
    ZAV_PB_MESSAGE(ZAVPBSetReminderComplete, setReminderComplete, SetReminderComplete)
    ZAV_PB_MESSAGE(ZAVPBSetParticipantStatus, setParticipantStatus, SetParticipantStatus)
    ZAV_PB_MESSAGE(ZAVPBSetAlarmSnooze, setAlarmSnooze, SetAlarmSnooze)
    ZAV_PB_MESSAGE(ZAVPBDeleteEvent, deleteEvent, DeleteEvent)
    ZAV_PB_SCALAR(uint32_t, packetNumber, PacketNumber)

    // A sender sets one payload, but nothing stops several: the receiver takes
    // the first of source, calendar, ICS, deletion, validation and ignores the
    // rest. Mutation payloads are not sync payloads.
    ZAVSyncPayloadKind syncPayloadKind() const;
    std::shared_ptr<WPCodable> syncPayload() const;

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBProtoBuffMessage() = default;
};
