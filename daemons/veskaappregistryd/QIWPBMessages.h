#pragma once

// The app registry's records as the watch sends them: each sync change is
// one envelope (QIWPBProtoBuffMessage) holding an app (QIWPBApplicationWrapper)
// or the registry's identity (QIWPBWorkspaceMetadata). Field numbers and
// names are the wire's (QIWPBRecords.proto, whose classes are written at
// build time). QIWZWStoreSerializer turns changes into bytes and back;
// QIJApplicationFromWrapper makes the stored record of one app.

#include <optional>

#include "daemons/veskaappregistryd/QIWPBRecords.h"
#include "platform/kits/appregistry/QIWApplication.h"
#include "platform/kits/companionsync/ZWChange.h"

// Changes of the sync service to bytes and back. A deletion (change type 3)
// travels as an application wrapper naming the app in its syncId and comes
// back as a ZWDeletedObject.
class QIWZWStoreSerializer : public ZWChangeSerializer {
public:
    // An application wrapper as field 1 of a new envelope, metadata as field 2;
    // none for anything else.
    static std::optional<KQData> dataWithZWObject(const ZWChangeRef& object);
    // The envelope's application wrapper, else its metadata, else none.
    static ZWChangeRef ZWObjectWithData(const KQData& data);

    KQData dataFromChange(const ZWChangeRef& change) override;
    ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) override;
    ZWChangeRef decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t protocolVersion,
                                                           int32_t changeType) override;
};

// None when the wrapper has no info plist that parses as a dictionary, or
// names no identifier a folder can carry.
QIWApplicationRef QIJApplicationFromWrapper(const QIWPBApplicationWrapper& wrapper);
