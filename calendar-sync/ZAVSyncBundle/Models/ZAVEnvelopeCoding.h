#pragma once

// The two directions of a sync object through the envelope. The payload
// conversions are the calendar store's; these steps own the numbering and
// the log lines around them.

#include <functional>
#include <memory>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "platform/core/KQObject.h"

class ZAVEnvelopeCoding {
public:
    // Sets the one payload that fits the object, or none for an object of no
    // known class (the envelope then holds only its number).
    using PayloadSetter = std::function<void(ZAVPBProtoBuffMessage& envelope)>;
    // Turns the chosen sync payload into a sync object, or nullptr.
    using ObjectMaker = std::function<std::shared_ptr<KQObject>(const ZAVPBProtoBuffMessage& envelope,
                                                                 ZAVSyncPayloadKind kind)>;

    // A numbered envelope for `object`.
    static KQData dataForObject(const KQObject& object, const PayloadSetter& setPayload);
    // The sync object of an envelope, or nullptr when the bytes do not decode,
    // hold no sync payload or `makeObject` gives none; only a delivered
    // object moves the receive counter.
    static std::shared_ptr<KQObject> objectFromData(const KQData& data, const ObjectMaker& makeObject);
};
