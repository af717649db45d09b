#pragma once

// The streaming framework's car-screen side, as the car audio plug-in sees
// it: the endpoint manager, endpoints and their endpoint streams (property
// objects with resume, suspend and flush), car audio formats and format
// infos, the zero-time-stamp provider, the car-link audio source (the phone
// writes) and jitter-buffer sink (the phone reads), the local notification
// centre and the error logger.
//
// Frames written to a source go to the car link's output and frames read from
// a sink come from its input; what those are is set with KZCarLinkAudio
// (KZCarLinkAudio.h): memory for tests, WAV files, or ALSA devices.

#include <functional>
#include <vector>

#include "platform/media/KZDerivedObject.h"
#include "platform/media/KZHALTypes.h"

// Property keys.
inline constexpr const char* kZanthEndpointProperty_Name = "Name";
inline constexpr const char* kZanthEndpointProperty_TransportType = "TransportType";
inline constexpr const char* kZanthEndpointProperty_IsActivated = "IsActivated";
inline constexpr const char* kZanthEndpointStreamProperty_Type = "Type";
inline constexpr const char* kZanthEndpointStreamProperty_SubType = "SubType";
inline constexpr const char* kZanthEndpointStreamProperty_ID = "ID";
inline constexpr const char* kZanthEndpointStreamProperty_SupportsVocoderInfo = "SupportsVocoderInfo";
inline constexpr const char* kZanthEndpointStreamProperty_SupportsFlush = "SupportsFlush";
inline constexpr const char* kZanthEndpointStreamProperty_VocoderInfo = "VocoderInfo";
inline constexpr const char* kZanthEndpointStreamProperty_AudioSource = "AudioSource";
inline constexpr const char* kZanthEndpointStreamProperty_AudioSink = "AudioSink";
inline constexpr const char* kKZEndpointStreamDashloAudioProperty_DashloAudioFormats = "DashloAudioFormats";
inline constexpr const char* kKZEndpointStreamDashloAudioProperty_AudioZeroTimeStampProvider = "AudioZeroTimeStampProvider";
inline constexpr const char* kKZEndpointStreamDashloAudioProperty_AudioFormatInfo = "AudioFormatInfo";
inline constexpr const char* kZanthEndpointStreamVocoderInfoKey_SampleRate = "VocoderSampleRate";
inline constexpr const char* kZanthEndpointStreamFlushOption_AnchorTime = "AnchorTime";

// Property values.
inline constexpr const char* kZanthEndpointTransportType_USB = "USB";
inline constexpr const char* kZanthEndpointTransportType_WiFi = "WiFi";
inline constexpr const char* kZanthEndpointStreamType_Audio = "Audio";
inline constexpr const char* kZanthEndpointStreamType_Screen = "Screen";
inline constexpr const char* kZanthEndpointStreamSubType_AudioMain = "AudioMain";
inline constexpr const char* kZanthEndpointStreamSubType_AudioAlt = "AudioAlt";

// Notifications.
inline constexpr const char* kZanthEndpointStreamNotification_Dissociated = "EndpointStreamDissociated";
inline constexpr const char* kZanthHALAudioDeviceNotification_Unplugged = "HALAudioDeviceUnplugged";

// The local notification centre: callbacks run on the poster's thread; the
// centre does not retain its listeners (weak).
using KZNotificationCallback = void (*)(KZTypeRef center, void* listener, const char* name, KZTypeRef object,
                                        KZTypeRef payload);
KZTypeRef KZNotificationCenterGetLocalCenter();
KZStatus KZNotificationCenterAddWeakListener(KZTypeRef center, void* listener, KZNotificationCallback callback,
                                             const char* name, KZTypeRef object);
// Removes every registration of `listener` for (name, object); null name or
// object match any.
KZStatus KZNotificationCenterRemoveWeakListener(KZTypeRef center, void* listener, const char* name, KZTypeRef object);
KZStatus KZNotificationCenterPostNotification(KZTypeRef center, const char* name, KZTypeRef object, KZTypeRef payload);

// Endpoint streams: derived objects whose class table is this one. The base
// class carries copy and set property.
struct KZEndpointStreamClass {
    uint32_t version;
    // Synchronous resume and suspend answer kKZTimedOutErr when the car link
    // did not answer within the time-out.
    KZStatus (*resume)(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds);
    KZStatus (*suspend)(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds);
    KZStatus (*flush)(KZTypeRef stream, uint32_t flags, KZTypeRef options);
};
struct KZEndpointStreamClassTable {
    KZClassTableHeader header;
    const KZEndpointStreamClass* stream;
};
KZStatus ZanthEndpointStreamResumeSync(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds);
KZStatus ZanthEndpointStreamSuspendSync(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds);
// Asynchronous: the result is not waited for.
KZStatus ZanthEndpointStreamSuspend(KZTypeRef stream, uint32_t flags);
KZStatus ZanthEndpointStreamFlush(KZTypeRef stream, uint32_t flags, KZTypeRef options);

// The shared car-screen endpoint manager (borrowed: it lives for the process).
KZStatus KZGetEndpointManagerDashlo(KZTypeRef* manager);
// The endpoints of a manager, borrowed.
std::vector<KZTypeRef> KZEndpointManagerCopyEndpoints(KZTypeRef manager);
// The endpoint streams of an endpoint, borrowed.
std::vector<KZTypeRef> KZEndpointCopyStreams(KZTypeRef endpoint);

// Car audio formats: per (stream type, audio type) the ranged formats on the
// audio-server side, each with its format info.
struct KZDashloAudioLatencyInfo {
    double baseMilliseconds;  // how far the car link plays behind what is written
    uint32_t inputFrames;
    uint32_t outputFrames;
};
KZStatus KZDashloAudioFormatsGetHALDescriptions(KZTypeRef formats, uint32_t streamType, uint32_t audioType,
                                                const KZRangedStreamDescription** descriptions, int64_t* count);
// The format info of the entry whose HAL description equals `description`
// (an owned reference); kKZHALUnsupportedOperationError when there is none.
KZStatus KZDashloAudioFormatsCopyFormatInfoForHALDescription(KZTypeRef formats, uint32_t streamType,
                                                             uint32_t audioType,
                                                             const KZStreamBasicDescription* description,
                                                             KZTypeRef* formatInfo);
KZStreamBasicDescription KZDashloAudioFormatInfoGetDescription(KZTypeRef formatInfo);
KZStreamBasicDescription KZDashloAudioFormatInfoGetHALDescription(KZTypeRef formatInfo);
// Null when the format has none.
const KZDashloAudioLatencyInfo* KZDashloAudioFormatInfoGetLatencyInfo(KZTypeRef formatInfo);

// The zero-time-stamp provider of an endpoint stream.
KZStatus KZAudioZeroTimeStampProviderGetZeroTimeStamp(KZTypeRef provider, KZAudioTimeStamp* stamp);
int KZAudioZeroTimeStampProviderGetHighAccuracySupport(KZTypeRef provider);
double KZAudioZeroTimeStampProviderGetUpdateInterval(KZTypeRef provider);
bool KZAudioZeroTimeStampProviderIsStable(KZTypeRef provider);

// Audio sources (the phone writes frames to the car) and sinks (the phone
// reads frames from the car): derived objects; operations from version 2 on.
struct KZAudioSourceClass {
    uint32_t version;
    KZStatus (*write)(KZTypeRef source, const void* buffer, size_t bytes, uint32_t flags, uint32_t frames,
                      const KZIOCycleInfo* cycle);
    KZStatus (*stop)(KZTypeRef source);
};
struct KZAudioSourceClassTable {
    KZClassTableHeader header;
    const KZAudioSourceClass* source;
};
struct KZAudioSinkClass {
    uint32_t version;
    KZStatus (*read)(KZTypeRef sink, const KZIOCycleInfo* cycle, void* buffer, size_t* bytes, uint32_t flags,
                     uint32_t* frames);
    KZStatus (*stop)(KZTypeRef sink);
};
struct KZAudioSinkClassTable {
    KZClassTableHeader header;
    const KZAudioSinkClass* sink;
};
KZStatus KZAudioSourceDashloCreate(KZAllocatorRef allocator, const KZStreamBasicDescription* format, KZTypeRef* out);
KZStatus KZAudioSinkJitterBufferCreate(KZAllocatorRef allocator, const KZStreamBasicDescription* format,
                                       KZTypeRef* out);

// Anchor times for flush options: value / timeScale seconds.
KZTypeRef KZTimeCopyAsDictionary(int64_t value, int32_t timeScale);

// The framework's error logger: the status and the function that failed.
void KZErrorLog(KZStatus status, const char* function);
