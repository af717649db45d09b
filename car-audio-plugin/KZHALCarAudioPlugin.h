#pragma once

// The car audio plug-in's exported factory: publishes each audio endpoint
// stream of the car-screen endpoint as an audio-server device.

#include "platform/core/KQBundleExport.h"
#include "platform/media/KZHALToolbox.h"

extern "C" KQ_BUNDLE_EXPORT void* DashloHALPlugin_Create(KZAllocatorRef allocator, KZTypeRef requestedType);

// The endpoint-manager callback handed to the plug-in object.
KZStatus carPlugin_InstantiateDashloEndpointManager(KZAllocatorRef allocator, KZTypeRef* manager);
