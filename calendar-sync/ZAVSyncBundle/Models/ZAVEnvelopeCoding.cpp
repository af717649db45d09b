/*
 * Wraps sync objects in numbered envelopes and unwraps received ones, leaving the payload
 * conversion to the caller's callbacks. On the way out the number is set before the payload; on
 * the way in it is checked last, once an object exists.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeCoding.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumbering.h"
#include "sync-support/JYWLog.h"

const KQLogHandle& kq::detail::calendarEnvelopeLog() {
    // The local static is created once, on the first call, even when several threads arrive
    // together.
    static const KQLogHandle handle = KQLogCreate("com.orvane.datebooksync", "phone");
    return handle;
}

KQData ZAVEnvelopeCoding::dataForObject(const KQObject& object, const PayloadSetter& setPayload) {
    auto envelope = ZAVPBProtoBuffMessage::init();
    // Numbers are taken per class name, and objectFromData checks with the class name of the
    // object it made, so renaming a class affects both directions.
    envelope->setPacketNumber(ZAVPacketNumbering::takeNextPacketNumber(object.className()));
    if (setPayload) setPayload(*envelope);
    return envelope->data();
}

std::shared_ptr<KQObject> ZAVEnvelopeCoding::objectFromData(const KQData& data, const ObjectMaker& makeObject) {
    const KQLogHandle& log = kq::detail::calendarEnvelopeLog();
    auto envelope = ZAVPBProtoBuffMessage::initWithData(data);
    // Undecodable bytes and an envelope without a sync payload both become None and share one
    // error path.
    const ZAVSyncPayloadKind kind = envelope ? envelope->syncPayloadKind() : ZAVSyncPayloadKind::None;
    if (kind == ZAVSyncPayloadKind::None) {
        // The envelope may hold personal values, so it goes through the obfuscation switch.
        const KQValue shown = JYWObfuscate(KQValue(envelope));
        KQLogError(log, "ZWChangeWithData - unrecognized type: %{public}@", shown);
        KQLogError(log, "Could not create wrapper object");
        return nullptr;
    }
    std::shared_ptr<KQObject> object = makeObject ? makeObject(*envelope, kind) : nullptr;
    if (!object) {
        KQLogError(log, "Could not create wrapper object");
        return nullptr;
    }
    ZAVPacketNumbering::checkReceivedPacketNumber(*envelope, object->className());
    return object;
}
