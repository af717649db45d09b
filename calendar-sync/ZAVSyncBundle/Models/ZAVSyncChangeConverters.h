#pragma once

// Sync objects to their calendar messages and back: what of each object
// reaches the watch, and what a received object holds. Messages from the
// watch are untrusted: anything missing converts as empty, never fails.

#include <memory>
#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"

std::shared_ptr<ZAVPBCalendarWrapper> ZAVPBCalendarWrapperFromCalendarWrapper(const ZAVCalendarWrapper& wrapper);
std::shared_ptr<ZAVCalendarWrapper> ZAVCalendarWrapperFromPBCalendarWrapper(const ZAVPBCalendarWrapper& message);
std::shared_ptr<ZAVPBICSWrapper> ZAVPBICSWrapperFromICSWrapper(const ZAVICSWrapper& wrapper);
std::shared_ptr<ZAVICSWrapper> ZAVICSWrapperFromPBICSWrapper(const ZAVPBICSWrapper& message);
std::shared_ptr<ZAVPBSourceWrapper> ZAVPBSourceWrapperFromSourceWrapper(const ZAVSourceWrapper& wrapper);
std::shared_ptr<ZAVSourceWrapper> ZAVSourceWrapperFromPBSourceWrapper(const ZAVPBSourceWrapper& message);
std::shared_ptr<ZAVPBDeletionWrapper> ZAVPBDeletionWrapperFromDeletionWrapper(const ZAVDeletionWrapper& wrapper);
std::shared_ptr<ZAVDeletionWrapper> ZAVDeletionWrapperFromPBDeletionWrapper(const ZAVPBDeletionWrapper& message);
std::shared_ptr<ZAVPBValidationWrapper> ZAVPBValidationWrapperFromValidationWrapper(const ZAVValidationWrapper& wrapper);
std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapperFromPBValidationWrapper(const ZAVPBValidationWrapper& message);

// One metadata record each way; `full` when the object or message carries ICS text.
std::shared_ptr<ZAVPBICSWrapperMetadata> ZAVPBICSWrapperMetadataFromICSWrapper(const ZAVICSWrapper& wrapper,
                                                                               const std::string& identifier, bool full);
ZAVICSWrapperMetadataRef ZAVICSWrapperMetadataFromPBICSWrapperMetadata(const ZAVPBICSWrapperMetadata& message,
                                                                       const std::string& identifier, bool full);
