#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Event counts over a date span, for the peer to recount and compare.
class ZAVPBValidationWrapper : public WPCodable {
    KQ_CLASS(ZAVPBValidationWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBValidationWrapper)

    ZAV_PB_SCALAR(double, startDate, StartDate)
    ZAV_PB_SCALAR(double, endDate, EndDate)
    ZAV_PB_SCALAR(uint64_t, masterCount, MasterCount)
    ZAV_PB_SCALAR(uint64_t, occurrenceCount, OccurrenceCount)
    ZAV_PB_SCALAR(bool, showAlert, ShowAlert)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBValidationWrapper() = default;
};
