#pragma once

// A photo-library asset as the legacy photo record, with its watch-size JPEG
// (category JilbrookSerialization).

#include <functional>

#include "photos-sync/legacy/ZIVALegacyRecords.h"
#include "platform/core/KQError.h"
#include "platform/stores/photos/PXObject.h"

// Calls the handler once: the record and no error, or no record and the export's error.
void PXAssetSerializeAssetWithCompletionHandler(const PXAssetRef& asset,
                                                std::function<void(const ZIVALegacyAssetRef& record, const KQErrorRef& error)> handler);
// Adjusted photos: the modification date, else the creation date; others: the
// creation date; neither: 1970-01-01 00:00:00 UTC.
KQDate PXAssetModificationOrCreationDate(const PXAsset& asset);
