/*
 * Links the device and stream code through plain structs that inline accessors fetch from run-time
 * objects. The device fills the shared state's IO formats and started flags when IO starts and
 * clears them when it stops. The streams read these to build their audio objects, size buffers and
 * refuse IO, and they replace the shared format info on a configuration change.
 */
#pragma once

#include <cstring>

// What the car audio plug-in's device and stream files share: their storage,
// the shared state, the log categories and the internal entry points.

#include "platform/core/KQBundleExport.h"
#include "platform/log/KQLogCategory.h"
#include "platform/media/KZDashlo.h"
#include "platform/media/KZHALToolbox.h"
#include "platform/media/KZLog.h"

extern "C" {
extern KQ_BUNDLE_EXPORT KQLogCategory gLogCategory_KZHALCarAudioDevice;
extern KQ_BUNDLE_EXPORT KQLogCategory gLogCategory_KZHALCarAudioStream;
}

// A device line: "HALCarAudioDevice-<sub-type> …", with `d` the device's storage in scope.
#define DEVICE_LOG(level, format, ...) \
    KZLog(gLogCategory_KZHALCarAudioDevice, level, "HALCarAudioDevice-%@ " format, d->subType, ##__VA_ARGS__)

namespace kzcar {

// A failure exit: the status goes to the error logger with the function it leaves, and back to the caller.
inline KZStatus reported(KZStatus status, const char* function) {
    KZErrorLog(status, function);
    return status;
}

inline constexpr uint32_t kAudioTypeDefault = KZFourCC("atdf");
inline constexpr uint32_t kAudioTypeMedia = KZFourCC("atme");
inline constexpr uint32_t kAudioTypeTelephony = KZFourCC("atte");
inline constexpr uint32_t kAudioTypeSpeechRecognition = KZFourCC("atsr");
inline constexpr uint32_t kAudioTypeAlert = KZFourCC("atal");
inline constexpr uint32_t kStreamTypeMain = KZFourCC("stmn");
inline constexpr uint32_t kStreamTypeAlt = KZFourCC("stal");
inline constexpr uint32_t kTransportUSB = KZFourCC("stwd");
inline constexpr uint32_t kTransportWiFi = KZFourCC("stwl");

// Action codes that travel with a configuration change request and come back when it is performed.
// The stream handles the input and output format codes and rejects others.
inline constexpr uint64_t kActionAudioType = KZFourCC("atyp");
inline constexpr uint64_t kActionDeviceFormat = KZFourCC("form");
inline constexpr uint64_t kActionInputFormat = KZFourCC("ifrm");
inline constexpr uint64_t kActionOutputFormat = KZFourCC("ofrm");

const char* audioTypeName(uint32_t audioType);

// Being constexpr, it can be used in case labels. The array type accepts exactly four characters
// plus the terminator, so a short code needs its padding, as in "pft ".
constexpr uint32_t sel(const char (&code)[5]) { return KZFourCC(code); }

// A value that is not a string compares as false.
inline bool isEqualString(KZTypeRef value, const char* text) {
    const KQValue* v = KZValueGet(value);
    return v && v->isString() && v->stringValue() == text;
}

// A property read that writes one fixed-size value: the size first, '!siz' for a short buffer.
template <class T>
KZStatus answer(uint32_t bufferSize, uint32_t* dataSize, void* data, const T& value) {
    *dataSize = sizeof(T);
    // The needed size is already written here, so a caller offering 2 bytes for a 4-byte value
    // learns that it needs 4. The buffer is left untouched.
    if (bufferSize < sizeof(T)) return kKZHALBadPropertySizeError;
    std::memcpy(data, &value, sizeof(T));
    return 0;
}

// KZHALCarAudioSharedState: a run-time class instance with this storage.
struct SharedState {
    uint32_t audioType;
    // Borrowed array of halDescriptionCount entries, which must outlive its use here; the count
    // may be 0.
    const KZRangedStreamDescription* halDescriptions;  // not owned
    int64_t halDescriptionCount;
    // Null while no format is chosen; starting IO and reading the format fail then. A replacement
    // must release the old reference.
    KZTypeRef formatInfo;  // owned
    // Snapshot for the current run, zeroed by StopIO. Code that can run while IO is stopped reads
    // formatInfo instead.
    KZStreamBasicDescription ioHALFormat;
    KZStreamBasicDescription ioEndpointFormat;
    // Whole number of frames between two reported zero time stamps.
    double periodFrames;
    // Tells that the stream was really started, which can differ from its active property.
    bool inputStarted;
    bool outputStarted;
    // Gate for the IO operations of both device and streams.
    bool ioStarted;
};
KZTypeRef KZHALCarAudioSharedStateCreate(KZAllocatorRef allocator);
inline SharedState* sharedStateOf(KZTypeRef state) { return static_cast<SharedState*>(KZRuntimeGetStorage(state)); }

struct DeviceStorage {
    const KZHALHost* host;
    KZHALObjectMapperRef mapper;
    uint32_t objectID;
    // Once set, StartIO refuses with a bad-device error.
    bool unplugged;
    KZTypeRef endpoint;
    KZTypeRef endpointStream;
    KZTypeRef subType;
    KZTypeRef streamID;
    KZTypeRef name;
    KZTypeRef audioFormats;
    KZTypeRef zeroTimeStampProvider;
    // Origin of the run, for synthesized time and the average rate logged at stop.
    KZAudioTimeStamp firstStamp;
    // Together with currentStamp gives the measured ticks per frame.
    KZAudioTimeStamp previousStamp;
    KZAudioTimeStamp currentStamp;
    // The stamp callers see; it moves in steps of periodFrames.
    KZAudioTimeStamp reportedStamp;
    bool synthesizing;
    // Subtracted from sample times when the provider lacks high-accuracy support.
    double sampleTimeOffset;
    uint32_t streamType;
    uint32_t transport;
    bool supportsFlush;
    bool supportsVocoderInfo;
    bool listening;
    KZTypeRef vocoderInfo;
    KZTypeRef sharedState;
    KZTypeRef inputStream;
    KZTypeRef outputStream;
    uint32_t ioRunning;
};
inline DeviceStorage* deviceOf(KZTypeRef device) { return KZDerivedObjectGetStorageAs<DeviceStorage>(device); }

struct StreamStorage {
    const KZHALHost* host;
    KZHALObjectMapperRef mapper;
    uint32_t owningDeviceID;
    // Zero means not mapped, so the finalizer has no mapping to remove.
    uint32_t objectID;
    KZTypeRef endpointStream;
    KZTypeRef subType;
    KZTypeRef audioFormats;
    uint32_t streamType;
    KZTypeRef sharedState;
    bool isInput;
    bool isActive;
    // A source for output or a sink for input, created when the stream starts and released when it
    // stops.
    KZTypeRef audioObject;
    // Length of the silent run still open; closeSilentRun folds it into the longest run and the
    // count.
    uint32_t silentRunFrames;
    uint32_t longestSilentRunFrames;
    uint32_t totalSilentFrames;
    int32_t silentRunCount;
    // Sample time just past the last IO buffer, used as the flush anchor; meaningful only while
    // hasLastSampleTime is set.
    double lastSampleTime;
    bool hasLastSampleTime;
    uint32_t latencyFrames;
};
inline StreamStorage* streamOf(KZTypeRef stream) { return KZDerivedObjectGetStorageAs<StreamStorage>(stream); }

// Device IO cycle and zero time stamps.
KZStatus carDevice_StartIO(KZTypeRef device);
KZStatus carDevice_StopIO(KZTypeRef device);
KZStatus carDevice_GetZeroTimeStamp(KZTypeRef device, double* sampleTime, uint64_t* hostTime, uint64_t* seed);
KZStatus carDevice_WillDoIOOperation(KZTypeRef device, uint32_t operation, bool* willDo, bool* willDoInPlace);
KZStatus carDevice_BeginIOOperation(KZTypeRef device, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle);
KZStatus carDevice_EndIOOperation(KZTypeRef device, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle);

// Stream operations the device calls through the stream's class table.
const KZHALAudioClassTable* streamClassTable();

}  // namespace kzcar

KZStatus KZHALCarAudioDeviceCreateForEndpointStream(KZAllocatorRef allocator, KZHALObjectMapperRef mapper,
                                                    const KZHALHost* host, KZTypeRef endpoint,
                                                    KZTypeRef endpointStream, KZTypeRef* device);
KZStatus KZHALCarAudioStreamCreate(KZAllocatorRef allocator, KZHALObjectMapperRef mapper, const KZHALHost* host,
                                   uint32_t owningDeviceID, KZTypeRef endpointStream, bool isInput,
                                   KZTypeRef sharedState, KZTypeRef* stream);
