#pragma once

// The media toolbox's side of an audio-server plug-in: the class tables of
// audio objects, devices and streams, the object mapper, configuration-change
// records, property-change announcements, the host the audio server hands in,
// the generic driver interface and the endpoint-centric plug-in object that
// publishes one device per audio endpoint stream.

#include "platform/media/KZDerivedObject.h"
#include "platform/media/KZHALTypes.h"

struct KZHALConfigChangeRecord;

// What the audio server offers its plug-in.
struct KZHALHost {
    void* context;
    KZStatus (*propertiesChanged)(const KZHALHost* host, uint32_t objectID, uint32_t count,
                                  const KZPropertyAddress* addresses);
    // The host owns the record from here; it hands it back to the device's
    // perform or abort operation.
    KZStatus (*requestConfigurationChange)(const KZHALHost* host, uint32_t deviceID, uint64_t action,
                                           KZHALConfigChangeRecord* record);
};

struct KZAudioObjectClass {
    uint32_t version;  // 1
    uint32_t (*getObjectID)(KZTypeRef object);
    bool (*hasProperty)(KZTypeRef object, const KZPropertyAddress* address);
    bool (*isPropertySettable)(KZTypeRef object, const KZPropertyAddress* address);
    uint32_t (*getPropertyDataSize)(KZTypeRef object, const KZPropertyAddress* address, uint32_t qualifierSize,
                                    const void* qualifier);
    KZStatus (*getPropertyData)(KZTypeRef object, const KZPropertyAddress* address, uint32_t qualifierSize,
                                const void* qualifier, uint32_t bufferSize, uint32_t* dataSize, void* data);
    KZStatus (*setPropertyData)(KZTypeRef object, const KZPropertyAddress* address, uint32_t qualifierSize,
                                const void* qualifier, uint32_t dataSize, const void* data);
};

struct KZAudioDeviceClass {
    uint32_t version;  // 1
    KZTypeRef (*copyDeviceUID)(KZTypeRef device);
    KZStatus (*performConfigChange)(KZTypeRef object, uint64_t action, KZHALConfigChangeRecord* record);
    KZStatus (*abortConfigChange)(KZTypeRef object, uint64_t action, KZHALConfigChangeRecord* record);
    KZStatus (*startIO)(KZTypeRef object);
    KZStatus (*stopIO)(KZTypeRef object);
    KZStatus (*getZeroTimeStamp)(KZTypeRef device, double* sampleTime, uint64_t* hostTime, uint64_t* seed);
    KZStatus (*willDoIOOperation)(KZTypeRef device, uint32_t operation, bool* willDo, bool* willDoInPlace);
    KZStatus (*beginIOOperation)(KZTypeRef device, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle);
    KZStatus (*endIOOperation)(KZTypeRef device, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle);
};

struct KZAudioStreamClass {
    uint32_t version;  // 1
    KZStatus (*doIOOperation)(KZTypeRef stream, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle,
                              void* mainBuffer, void* secondaryBuffer);
    KZStatus (*getCurrentFormat)(KZTypeRef stream, KZStreamBasicDescription* format);
};

// The class table of an audio device or stream (a stream has all four).
struct KZHALAudioClassTable {
    KZClassTableHeader header;
    const KZAudioObjectClass* object;
    const KZAudioDeviceClass* device;
    const KZAudioStreamClass* stream;  // streams only
};

inline const KZHALAudioClassTable* KZHALAudioGetClassTable(KZTypeRef object) {
    return KZDerivedObjectGetTable<KZHALAudioClassTable>(object);
}

uint32_t ZanthHALAudioDeviceGetClassID();
uint32_t ZanthHALAudioStreamGetClassID();

// Object mapper: object IDs (from 2; 1 is the plug-in object) for devices and
// streams. It does not own the objects it maps.
using KZHALObjectMapperRef = KZTypeRef;
KZStatus ZanthHALAudioObjectMapperCreate(KZAllocatorRef allocator, KZHALObjectMapperRef* out);
KZStatus ZanthHALAudioObjectMapperAddMapping(KZHALObjectMapperRef mapper, KZTypeRef object, uint32_t* objectID);
KZStatus ZanthHALAudioObjectMapperRemoveMapping(KZHALObjectMapperRef mapper, uint32_t objectID);
// A borrowed reference, or null.
KZTypeRef ZanthHALAudioObjectMapperGetObject(KZHALObjectMapperRef mapper, uint32_t objectID);
size_t ZanthHALAudioObjectMapperCount(KZHALObjectMapperRef mapper);

// Configuration-change records: the object and address that asked for the
// change, and a payload of up to 40 bytes.
struct KZHALConfigChangeRecord {
    uint32_t objectID;
    KZPropertyAddress address;
    uint32_t payloadSize;
    alignas(8) uint8_t payload[40];
};
KZStatus ZanthHALAudioConfigChangeCreateRecord(uint32_t objectID, const KZPropertyAddress* address,
                                               const void* payload, uint32_t payloadSize,
                                               KZHALConfigChangeRecord** out);
KZStatus ZanthHALAudioConfigChangeSendRequest(const KZHALHost* host, uint32_t deviceID, uint64_t action,
                                              KZHALConfigChangeRecord* record);
void ZanthHALAudioConfigChangeDisposeRecord(KZHALConfigChangeRecord* record);
// Records alive now (the test face checks that none leak).
int ZanthHALAudioConfigChangeLiveRecords();

KZStatus ZanthHALAudioPropertySendChanges(const KZHALHost* host, uint32_t objectID, uint32_t count,
                                          const KZPropertyAddress* addresses);

// The endpoint-centric plug-in object. The first callback hands out the
// endpoint manager (an owned reference); the second builds a device for an
// endpoint stream.
using KZHALEndpointManagerCallback = KZStatus (*)(KZAllocatorRef allocator, KZTypeRef* manager);
using KZHALDeviceCreationCallback = KZStatus (*)(KZAllocatorRef allocator, KZHALObjectMapperRef mapper,
                                                 const KZHALHost* host, KZTypeRef endpoint,
                                                 KZTypeRef endpointStream, KZTypeRef* device);
// The object becomes the generic driver's plug-in object.
KZStatus ZanthHALAudioCreateEndpointCentricPluginObject(KZAllocatorRef allocator, KZHALObjectMapperRef mapper,
                                                        KZHALEndpointManagerCallback managerCallback,
                                                        KZHALDeviceCreationCallback deviceCallback,
                                                        KZTypeRef* out);

// The generic driver: what the audio server calls. Every call names an object
// by ID and reaches that object's class operation through the plug-in object.
struct KZHALDriverInterface {
    // Asks for the endpoint manager and publishes a device per audio stream of
    // every activated endpoint.
    KZStatus (*initialize)(const void* driver, const KZHALHost* host);
    // The device IDs published now, in creation order.
    uint32_t (*copyDeviceIDs)(const void* driver, uint32_t* ids, uint32_t capacity);
    bool (*hasProperty)(const void* driver, uint32_t objectID, const KZPropertyAddress* address);
    bool (*isPropertySettable)(const void* driver, uint32_t objectID, const KZPropertyAddress* address);
    uint32_t (*getPropertyDataSize)(const void* driver, uint32_t objectID, const KZPropertyAddress* address,
                                    uint32_t qualifierSize, const void* qualifier);
    KZStatus (*getPropertyData)(const void* driver, uint32_t objectID, const KZPropertyAddress* address,
                                uint32_t qualifierSize, const void* qualifier, uint32_t bufferSize, uint32_t* dataSize,
                                void* data);
    KZStatus (*setPropertyData)(const void* driver, uint32_t objectID, const KZPropertyAddress* address,
                                uint32_t qualifierSize, const void* qualifier, uint32_t dataSize, const void* data);
    KZStatus (*performConfigurationChange)(const void* driver, uint32_t deviceID, uint64_t action,
                                           KZHALConfigChangeRecord* record);
    KZStatus (*abortConfigurationChange)(const void* driver, uint32_t deviceID, uint64_t action,
                                         KZHALConfigChangeRecord* record);
    KZStatus (*startIO)(const void* driver, uint32_t deviceID);
    KZStatus (*stopIO)(const void* driver, uint32_t deviceID);
    KZStatus (*getZeroTimeStamp)(const void* driver, uint32_t deviceID, double* sampleTime, uint64_t* hostTime,
                                 uint64_t* seed);
    KZStatus (*willDoIOOperation)(const void* driver, uint32_t deviceID, uint32_t operation, bool* willDo,
                                  bool* willDoInPlace);
    KZStatus (*beginIOOperation)(const void* driver, uint32_t deviceID, uint32_t operation, uint32_t frames,
                                 const KZIOCycleInfo* cycle);
    KZStatus (*doIOOperation)(const void* driver, uint32_t deviceID, uint32_t streamID, uint32_t operation,
                              uint32_t frames, const KZIOCycleInfo* cycle, void* mainBuffer, void* secondaryBuffer);
    KZStatus (*endIOOperation)(const void* driver, uint32_t deviceID, uint32_t operation, uint32_t frames,
                               const KZIOCycleInfo* cycle);
    // Releases every device and the plug-in object.
    void (*teardown)(const void* driver);
};

// The driver reference: the address of a record holding this pointer.
const KZHALDriverInterface* ZanthHALPluginDriverGetInterface();
// What a factory's driver reference points at.
inline const KZHALDriverInterface* KZHALDriverFromReference(const void* reference) {
    return reference ? *static_cast<const KZHALDriverInterface* const*>(reference) : nullptr;
}

// The public audio-server plug-in type.
inline constexpr const char* kKZAudioServerPluginTypeUUID = "443ABAB8-E7B3-491A-B985-BEB9187030DB";
// A plug-in factory: the driver reference, or null.
using KZAudioServerPluginFactory = void* (*)(KZAllocatorRef allocator, KZTypeRef requestedType);
