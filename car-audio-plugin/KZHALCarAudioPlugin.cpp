/*
 * Exports the factory that builds the plug-in's object mapper and plug-in object, and supplies the
 * two callbacks through which that object gets its endpoint manager and its devices. The results
 * are kept in file-level records, so one set exists at a time.
 */
#include "car-audio-plugin/KZHALCarAudioPlugin.h"

#include "car-audio-plugin/KZHALCarAudioPrivate.h"

extern "C" {
KQ_BUNDLE_EXPORT KQLogCategory gLogCategory_KZHALCarAudioDevice{"KZHALCarAudioDevice"};
KQ_BUNDLE_EXPORT KQLogCategory gLogCategory_KZHALCarAudioStream{"KZHALCarAudioStream"};
}

namespace {

// The factory's three records.
const KZHALDriverInterface* gDriverReference = nullptr;
KZHALObjectMapperRef gObjectMapper = nullptr;
KZTypeRef gPluginObject = nullptr;

bool isAudioServerPluginType(KZTypeRef type) {
    KZRef<> expected = KZRef<>::adopt(KZUUIDCreateFromString(kKZAudioServerPluginTypeUUID));
    return type && KZEqual(type, expected.get());
}

}  // namespace

void* DashloHALPlugin_Create(KZAllocatorRef allocator, KZTypeRef requestedType) {
    if (!isAudioServerPluginType(requestedType)) return nullptr;
    gDriverReference = ZanthHALPluginDriverGetInterface();
    // A second call replaces the records; the old ones are let go, not leaked.
    KZRelease(gPluginObject);
    // The plug-in object goes before the mapper it was created with. Clearing both keeps a failed
    // creation below from leaving released pointers behind.
    gPluginObject = nullptr;
    KZRelease(gObjectMapper);
    gObjectMapper = nullptr;
    if (ZanthHALAudioObjectMapperCreate(allocator, &gObjectMapper) != 0) return nullptr;
    if (ZanthHALAudioCreateEndpointCentricPluginObject(allocator, gObjectMapper,
                                                       &carPlugin_InstantiateDashloEndpointManager,
                                                       &KZHALCarAudioDeviceCreateForEndpointStream,
                                                       &gPluginObject) != 0) {
        return nullptr;
    }
    // The caller receives the address of the interface pointer, so that record must have static
    // lifetime.
    return &gDriverReference;
}

// Retains the manager so that the caller gets a reference of its own; on failure the output is
// untouched.
KZStatus carPlugin_InstantiateDashloEndpointManager(KZAllocatorRef, KZTypeRef* manager) {
    KZTypeRef shared = nullptr;
    const KZStatus status = KZGetEndpointManagerDashlo(&shared);
    if (status != 0) return status;
    *manager = KZRetain(shared);
    return 0;
}
