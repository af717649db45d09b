#pragma once

// The calendar session's serializer: each sync object travels as one
// numbered envelope. Older protocol versions use the same coding.

#include "platform/kits/companionsync/ZWChange.h"

class ZAVProtobufSerializer : public ZWChangeSerializer {
public:
    KQData dataFromChange(const ZWChangeRef& change) override;
    // The type is not read: the envelope's payload says what the object is.
    ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) override;
};
