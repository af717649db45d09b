#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBCalendarIdentifier.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBICSWrapperMetadata.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// One event or reminder as iCalendar data with its metadata, or a status-only
// update of one (no iCSData). Key i of metadataKeys names the item that
// entry i of metadataValues describes.
class ZAVPBICSWrapper : public WPCodable {
    KQ_CLASS(ZAVPBICSWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBICSWrapper)

    ZAV_PB_BYTES(iCSData, ICSData)
    ZAV_PB_MESSAGE(ZAVPBCalendarIdentifier, calendarIdentifier, CalendarIdentifier)
    ZAV_PB_SCALAR(uint32_t, calendarItemCount, CalendarItemCount)
    ZAV_PB_STRING(syncID, SyncID)
    ZAV_PB_STRING(oldCalendarIdentifier, OldCalendarIdentifier)
    ZAV_PB_SCALAR(double, taskCompletionDate, TaskCompletionDate)
    ZAV_PB_STRING(oldIdentifier, OldIdentifier)
    ZAV_PB_STRING(nuevoIdentifier, NuevoIdentifier)
    // Eight bytes whenever set, 0 included; senders set it for events too.
    ZAV_PB_SCALAR(uint64_t, displayOrder, DisplayOrder)

    // Exists once made ("metadataKeys" then stays in the dictionary, even emptied).
    WP_LIST_FIELD(std::string, metadataKeys, MetadataKeys, metadataKeys, MetadataKeys)
    // Strings are values, not objects, in this layer.
    WP_LIST_STRING_TYPE(metadataKeys)

    const std::vector<std::shared_ptr<ZAVPBICSWrapperMetadata>>& metadataValues() const { return _metadataValues; }
    void clearMetadataValues() { _metadataValues.clear(); }
    void addMetadataValues(std::shared_ptr<ZAVPBICSWrapperMetadata> value);
    size_t metadataValuesCount() const { return _metadataValues.size(); }
    const std::shared_ptr<ZAVPBICSWrapperMetadata>& metadataValuesAtIndex(size_t index) const;
    static const KQClass* metadataValuesType() { return ZAVPBICSWrapperMetadata::kqClass(); }

    // How many (key, entry) pairs a receiver can take: a sender writes the two
    // lists alike, but a peer's message may not, and the rest has no partner.
    size_t metadataPairCount() const { return std::min(metadataKeysCount(), _metadataValues.size()); }

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBICSWrapper() = default;

private:
    std::vector<std::shared_ptr<ZAVPBICSWrapperMetadata>> _metadataValues;
};
