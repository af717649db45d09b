/*
 * Declares a message whose only field is a nested ZAVPBSourceAttributes, so the source's identity
 * travels inside the attributes instead of beside them.
 */
#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceAttributes.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// One account source that was added or changed.
class ZAVPBSourceWrapper : public WPCodable {
    KQ_CLASS(ZAVPBSourceWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSourceWrapper)

    ZAV_PB_MESSAGE(ZAVPBSourceAttributes, attributes, Attributes)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBSourceWrapper() = default;
};
