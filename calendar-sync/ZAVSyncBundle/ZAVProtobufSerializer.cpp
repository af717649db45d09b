/*
 * Converts sync changes to envelope bytes and back. On the way out, the object's runtime type
 * selects which wrapper is set in the envelope; on the way in, the payload kind handed over by
 * ZAVEnvelopeCoding selects the matching converter. Both directions handle the same five payloads,
 * so a new one needs a branch in each.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVProtobufSerializer.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeCoding.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncChangeConverters.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "platform/log/KQTransmissionLogger.h"

KQData ZAVProtobufSerializer::dataFromChange(const ZWChangeRef& change)
{
    // Type tests below work on KQObject, so a null change, or one that is not also a KQObject,
    // yields empty data.
    auto object = std::dynamic_pointer_cast<KQObject>(change);
    if (!object) return {};
    return ZAVEnvelopeCoding::dataForObject(*object, [&](ZAVPBProtoBuffMessage& envelope) {
        // The first matching type wins and sets a single wrapper; an object matching none leaves
        // the envelope without one.
        if (auto source = kq::as<ZAVSourceWrapper>(object)) {
            envelope.setStoreWrapper(ZAVPBSourceWrapperFromSourceWrapper(*source));
        } else if (auto calendar = kq::as<ZAVCalendarWrapper>(object)) {
            envelope.setCalendarWrapper(ZAVPBCalendarWrapperFromCalendarWrapper(*calendar));
        } else if (auto ics = kq::as<ZAVICSWrapper>(object)) {
            // This affects the log alone; the item is converted like any other.
            if (ics->isReminderWithLocation)
                KQTransmissionLogger::createWithTag(ZAVTransmissionLoggerTag)->logInfo("Sending reminder with location");
            envelope.setICSWrapper(ZAVPBICSWrapperFromICSWrapper(*ics));
        } else if (auto deletion = kq::as<ZAVDeletionWrapper>(object)) {
            envelope.setDeletionWrapper(ZAVPBDeletionWrapperFromDeletionWrapper(*deletion));
        } else if (auto validation = kq::as<ZAVValidationWrapper>(object)) {
            envelope.setValidationWrapper(ZAVPBValidationWrapperFromValidationWrapper(*validation));
        }
    });
}

ZWChangeRef ZAVProtobufSerializer::changeFromDataOfType(const KQData& data, int32_t changeType)
{
    (void)changeType;
    // The kind found in the envelope decides the result type; the caller's changeType has no
    // influence.
    auto object = ZAVEnvelopeCoding::objectFromData(
        data, [](const ZAVPBProtoBuffMessage& envelope, ZAVSyncPayloadKind kind) -> std::shared_ptr<KQObject> {
            // Each case dereferences its wrapper without a test, relying on the kind to name one
            // that the envelope really holds.
            switch (kind) {
            case ZAVSyncPayloadKind::Source:
                return ZAVSourceWrapperFromPBSourceWrapper(*envelope.storeWrapper());
            case ZAVSyncPayloadKind::Calendar:
                return ZAVCalendarWrapperFromPBCalendarWrapper(*envelope.calendarWrapper());
            case ZAVSyncPayloadKind::ICS:
                return ZAVICSWrapperFromPBICSWrapper(*envelope.iCSWrapper());
            case ZAVSyncPayloadKind::Deletion:
                return ZAVDeletionWrapperFromPBDeletionWrapper(*envelope.deletionWrapper());
            case ZAVSyncPayloadKind::Validation:
                return ZAVValidationWrapperFromPBValidationWrapper(*envelope.validationWrapper());
            case ZAVSyncPayloadKind::None:
                break;
            }
            // Reached for None and for a value outside the listed kinds.
            return nullptr;
        });
    // A null object stays null through this cast, and an object that is not a ZWChange becomes
    // null, so callers must expect a null result.
    return std::dynamic_pointer_cast<ZWChange>(object);
}
