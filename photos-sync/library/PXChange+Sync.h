#pragma once

// Whether a photo-library change matters to a fetch result: only inserts,
// removals, moves, a wholesale change, or a change of an asset's content do;
// changes of other asset properties never cause a sync.

#include "platform/stores/photos/PXPhotoLibrary.h"

// The change's details for the fetch result, or nil when it has none or none that matter
// (then "No real changes in change: %@ for fetchResult: %@" on the sync log).
PXFetchResultChangeDetailsRef PXChangeZivaRelevantChangeDetailsForFetchResult(const PXChange& change,
                                                                             const PXFetchResultRef& fetchResult);
