#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// The identity of an account source: the local store by its flag alone, any other by identifier.
class ZAVPBSourceID : public WPCodable {
    KQ_CLASS(ZAVPBSourceID, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSourceID)

    ZAV_PB_STRING(persistentID, PersistentID)
    ZAV_PB_SCALAR(bool, isLocalStore, IsLocalStore)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBSourceID() = default;
};
