#pragma once

// Finds an object of a fetch result by local identifier through a map from
// identifier to position, built once per fetch result (a later duplicate
// wins) and kept with it.

#include <cstdint>
#include <string>

#include "platform/stores/photos/PXFetch.h"

PXObjectRef PXFetchResultZivaAssetForLocalIdentifier(const PXFetchResult& fetchResult, const std::string& localIdentifier);
// How many identifier maps were built in this process (tests).
uint64_t PXFetchResultZivaMapBuildCount();
