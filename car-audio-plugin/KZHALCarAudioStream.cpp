// The car audio stream: the output stream writes the phone's mix into a
// car-link source, the input stream reads the car's audio from a jitter-buffer
// sink and measures digital silence.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car-audio-plugin/KZHALCarAudioPrivate.h"

using namespace kzcar;

// Expects the stream's storage in scope under the name s.
#define STREAM_LOG(level, format, ...)                                                                     \
    KZLog(gLogCategory_KZHALCarAudioStream, level, "HALCarAudio%sStream-%@ " format, s->isInput ? "Input" : "Output", \
          s->subType, ##__VA_ARGS__)

namespace {

// Also runs on a half-built stream, because KZHALCarAudioStreamCreate releases the object when a
// later step fails. The mapping goes first, while the mapper and ID are still at hand. Host and
// mapper are borrowed and so are not released.
void carStream_Finalize(KZTypeRef stream) {
    StreamStorage* s = streamOf(stream);
    if (s->objectID != 0) ZanthHALAudioObjectMapperRemoveMapping(s->mapper, s->objectID);
    for (KZTypeRef* field : {&s->endpointStream, &s->subType, &s->audioFormats, &s->sharedState, &s->audioObject}) {
        KZRelease(*field);
        *field = nullptr;
    }
}

KZTypeRef carStream_CopyDebugDescription(KZTypeRef stream) {
    const StreamStorage* s = streamOf(stream);
    char text[256];
    const int n = std::snprintf(text, sizeof text, "HALCarAudio%sStream ID %u Owner %u EndpointStream %p %s %p",
                                s->isInput ? "Input" : "Output", s->objectID, s->owningDeviceID,
                                static_cast<void*>(s->endpointStream), s->isInput ? "Sink" : "Source",
                                static_cast<void*>(s->audioObject));
    // snprintf returns the length it wanted to write, so a result of 256 or more means the text
    // was cut; a plain name is used instead.
    if (n < 0 || size_t(n) >= sizeof text) return KZStringCreate("CarAudioStream");
    return KZStringCreate(text);
}

uint32_t carStream_GetObjectID(KZTypeRef stream) { return streamOf(stream)->objectID; }

// Looks at the selector alone and ignores scope and element. The list matches the cases in
// getPropertyData and the sizes in carStream_GetPropertyDataSize, so a new property has to be
// added in all three.
bool carStream_HasProperty(KZTypeRef, const KZPropertyAddress* address) {
    switch (address->selector) {
        case sel("bcls"): case sel("clas"): case sel("ltnc"): case sel("ownd"): case sel("pft "):
        case sel("pfta"): case sel("sact"): case sel("schn"): case sel("sdir"): case sel("sfma"):
        case sel("sfmt"): case sel("stdv"): case sel("term"):
            return true;
        default:
            return false;
    }
}

bool carStream_IsPropertySettable(KZTypeRef, const KZPropertyAddress* address) {
    return address->selector == sel("pft ") || address->selector == sel("sfmt") || address->selector == sel("sact");
}

// Must agree with what getPropertyData writes. The format lists grow with the shared state: three
// descriptions need three times the size of one. An unknown selector gives 0, just like the empty
// list of owned objects, so the size alone does not show whether a property exists.
uint32_t carStream_GetPropertyDataSize(KZTypeRef stream, const KZPropertyAddress* address, uint32_t, const void*) {
    const SharedState* shared = sharedStateOf(streamOf(stream)->sharedState);
    switch (address->selector) {
        case sel("bcls"): case sel("clas"): case sel("ltnc"): case sel("sact"): case sel("schn"):
        case sel("sdir"): case sel("stdv"): case sel("term"):
            return 4;
        case sel("pft "): case sel("sfmt"): return sizeof(KZStreamBasicDescription);
        case sel("pfta"): case sel("sfma"): return uint32_t(sizeof(KZRangedStreamDescription) * shared->halDescriptionCount);
        case sel("ownd"):
        default:
            return 0;
    }
}

// Relies on carStream_GetPropertyData for a valid dataSize and for a data pointer that is null
// only when bufferSize is 0.
KZStatus getPropertyData(StreamStorage* s, const KZPropertyAddress* address, uint32_t bufferSize, uint32_t* dataSize,
                         void* data) {
    const SharedState* shared = sharedStateOf(s->sharedState);
    switch (address->selector) {
        case sel("bcls"): return answer(bufferSize, dataSize, data, sel("aobj"));
        case sel("clas"): return answer(bufferSize, dataSize, data, sel("astr"));
        case sel("ltnc"): return answer(bufferSize, dataSize, data, uint32_t(0));
        case sel("ownd"):
            // A stream owns no objects.
            *dataSize = 0;
            return 0;
        case sel("pft "):
        case sel("sfmt"):
            // Without a chosen format info there is no format to report, so this is an error
            // rather than a zeroed description.
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            return answer(bufferSize, dataSize, data, KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo));
        case sel("pfta"):
        case sel("sfma"): {
            const uint32_t size = uint32_t(sizeof(KZRangedStreamDescription) * shared->halDescriptionCount);
            *dataSize = size;
            // The full size is already reported at this point, so a caller with a short buffer can
            // retry; a partial list is not returned.
            if (bufferSize < size) return kKZHALBadPropertySizeError;
            // An empty list is a valid answer, and skipping the copy avoids handing memcpy a
            // pointer that may be null.
            if (size) std::memcpy(data, shared->halDescriptions, size);
            return 0;
        }
        // The bool is widened because answer() writes sizeof(T) bytes, and this property is
        // announced as 4 bytes.
        case sel("sact"): return answer(bufferSize, dataSize, data, uint32_t(s->isActive ? 1 : 0));
        case sel("schn"): return answer(bufferSize, dataSize, data, uint32_t(1));
        case sel("sdir"): return answer(bufferSize, dataSize, data, uint32_t(s->isInput ? 1 : 0));
        case sel("stdv"): return answer(bufferSize, dataSize, data, s->owningDeviceID);
        case sel("term"): return answer(bufferSize, dataSize, data, sel("spkr"));
        default: return kKZHALUnknownPropertyError;
    }
}

KZStatus carStream_GetPropertyData(KZTypeRef stream, const KZPropertyAddress* address, uint32_t, const void*,
                                   uint32_t bufferSize, uint32_t* dataSize, void* data) {
    StreamStorage* s = streamOf(stream);
    STREAM_LOG(30, "GetProperty mSelector = '%C'\n", address->selector);
    // Stands in when the caller does not want the size, so the code below can write it
    // unconditionally.
    uint32_t ignored = 0;
    if (!dataSize) dataSize = &ignored;
    // A null buffer of size 0 is let through as a size query: getPropertyData fills in the needed
    // size and returns the bad-size error before touching the buffer. A null buffer with a nonzero
    // size is refused.
    const KZStatus status = data || bufferSize == 0 ? getPropertyData(s, address, bufferSize, dataSize, data)
                                                    : kKZHALBadPropertySizeError;
    // An unknown selector is passed back without an error line; other failures are logged.
    if (status != 0 && status != kKZHALUnknownPropertyError) {
        STREAM_LOG(90, "GetProperty: mSelector = '%C', err = %d\n", address->selector, status);
        KZErrorLog(status, __func__);
    }
    return status;
}

// Flushes the endpoint stream, anchored at the end of the last buffer handled. If no buffer has
// passed since the start, there is nothing to anchor to and the call succeeds without flushing.
KZStatus flush(StreamStorage* s) {
    if (!s->hasLastSampleTime) return 0;
    const SharedState* shared = sharedStateOf(s->sharedState);
    // The time is a frame count over the sample rate: 96000 at 48000 Hz means 2 seconds. The cast
    // drops any fraction of a frame.
    KZRef<> anchor = KZRef<>::adopt(KZTimeCopyAsDictionary(int64_t(s->lastSampleTime), int32_t(shared->ioHALFormat.sampleRate)));
    KQDictionary options;
    options.set(KQValue(kZanthEndpointStreamFlushOption_AnchorTime), *KZValueGet(anchor.get()));
    KZRef<> optionsObject = KZRef<>::adopt(KZDictionaryCreate(std::move(options)));
    return ZanthEndpointStreamFlush(s->endpointStream, 0, optionsObject.get());
}

// Format changes are only requested here and take effect later in carStream_PerformConfigChange,
// while the active flag changes at once.
KZStatus setPropertyData(StreamStorage* s, const KZPropertyAddress* address, uint32_t dataSize, const void* data) {
    const SharedState* shared = sharedStateOf(s->sharedState);
    switch (address->selector) {
        case sel("pft "):
        case sel("sfmt"): {
            if (dataSize != sizeof(KZStreamBasicDescription) || !data) return kKZHALBadPropertySizeError;
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            KZStreamBasicDescription format;
            std::memcpy(&format, data, sizeof format);
            // Setting the format already in use succeeds without a request, which spares a
            // needless reconfiguration.
            if (KZStreamBasicDescriptionEqual(format, KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo)))
                return 0;
            const uint32_t action = uint32_t(s->isInput ? kActionInputFormat : kActionOutputFormat);
            KZHALConfigChangeRecord* record = nullptr;
            // The record names this stream, but the request below goes out under the owning
            // device's ID.
            KZStatus status = ZanthHALAudioConfigChangeCreateRecord(s->objectID, address, &format, sizeof format, &record);
            if (status != 0) return status;
            STREAM_LOG(40, "ConfigChangeSendRequest('%C', %{streamformat})\n", action, &format);
            status = ZanthHALAudioConfigChangeSendRequest(s->host, s->owningDeviceID, action, record);
            // A request that could not be sent leaves the record with this function. After a
            // successful send it must not be touched here, because carStream_PerformConfigChange
            // disposes of it.
            if (status != 0) ZanthHALAudioConfigChangeDisposeRecord(record);
            return status;
        }
        case sel("sact"): {
            if (dataSize != 4 || !data) return kKZHALBadPropertySizeError;
            uint32_t value = 0;
            std::memcpy(&value, data, 4);
            const bool active = value != 0;
            // Setting the same value again sends no change notice.
            if (active == s->isActive) return 0;
            STREAM_LOG(40, "Setting IsActive to %s\n", active ? "YES" : "NO");
            // Stored before the notice goes out, so a listener that reads the property back sees
            // the new value. No source or sink is created here; a stream made active during IO has
            // none, and the IO code has to cope with that.
            s->isActive = active;
            ZanthHALAudioPropertySendChanges(s->host, s->objectID, 1, address);
            return 0;
        }
        case sel("flus"):
            return flush(s);
        default:
            return kKZHALUnknownPropertyError;
    }
}

KZStatus carStream_SetPropertyData(KZTypeRef stream, const KZPropertyAddress* address, uint32_t, const void*,
                                   uint32_t dataSize, const void* data) {
    StreamStorage* s = streamOf(stream);
    STREAM_LOG(30, "SetProperty: mSelector = '%C'\n", address->selector);
    const KZStatus status = setPropertyData(s, address, dataSize, data);
    if (status != 0 && status != kKZHALUnknownPropertyError) {
        STREAM_LOG(90, "SetProperty: mSelector = '%C', err = %d\n", address->selector, status);
        KZErrorLog(status, __func__);
    }
    return status;
}

// Second half of a format change, carried out with the record made in setPropertyData. For the two
// format actions the payload must hold a whole stream description. Apart from the null check,
// every path runs to the end, where the record is disposed of.
KZStatus carStream_PerformConfigChange(KZTypeRef stream, uint64_t action, KZHALConfigChangeRecord* record) {
    StreamStorage* s = streamOf(stream);
    SharedState* shared = sharedStateOf(s->sharedState);
    KZStatus status = 0;
    if (!record) return kzcar::reported(kKZParamErr, __func__);
    if (action == kActionInputFormat || action == kActionOutputFormat) {
        KZStreamBasicDescription format;
        std::memcpy(&format, record->payload, sizeof format);
        STREAM_LOG(40, "Config Change: new format = %{streamformat}\n", &format);
        KZTypeRef info = nullptr;
        // Turns the plain description back into a full format info that fits this stream type and
        // the current audio type. If none is found, the old format stays in force.
        status = KZDashloAudioFormatsCopyFormatInfoForHALDescription(s->audioFormats, s->streamType, shared->audioType,
                                                                     &format, &info);
        if (status == 0) {
            // The lookup returns an owned reference. It either replaces the old one, which is
            // released, or is released itself when nothing changed, in which case no notice is
            // sent.
            if (!KZEqual(info, shared->formatInfo)) {
                KZRelease(shared->formatInfo);
                shared->formatInfo = info;
                ZanthHALAudioPropertySendChanges(s->host, s->objectID, 1, &record->address);
            } else {
                KZRelease(info);
            }
        }
    } else {
        // The toolbox's illegal-operation signal.
        STREAM_LOG(90, "kDashloHardwareIllegalOperationError: Unknown config change action\n");
        status = kKZHALIllegalOperationError;
    }
    if (status != 0) KZErrorLog(status, __func__);
    ZanthHALAudioConfigChangeDisposeRecord(record);
    return status;
}

// Declared ahead because a failed start cleans up through it.
KZStatus carStream_StopIO(KZTypeRef stream);

// Creates the source or sink for this run and hands it to the endpoint stream. The device must
// have set formatInfo and ioHALFormat beforehand. An inactive stream reports success and creates
// nothing.
KZStatus carStream_StartIO(KZTypeRef stream) {
    StreamStorage* s = streamOf(stream);
    if (!s->isActive) return 0;
    SharedState* shared = sharedStateOf(s->sharedState);
    KZStatus status = 0;
    const KZDashloAudioLatencyInfo* latency = KZDashloAudioFormatInfoGetLatencyInfo(shared->formatInfo);
    if (!latency) {
        status = kKZNoLatencyErr;
    } else {
        STREAM_LOG(50, "Starting\n");
        s->lastSampleTime = 0;
        // Keeps a flush before the first buffer from using an anchor left over from the previous
        // run.
        s->hasLastSampleTime = false;
        if (!s->isInput) {
            // The stream keeps this reference until carStream_StopIO or the finalizer releases it.
            status = KZAudioSourceDashloCreate(nullptr, &shared->ioHALFormat, &s->audioObject);
            if (status == 0)
                status = KZObjectSetProperty(s->endpointStream, kZanthEndpointStreamProperty_AudioSource, s->audioObject);
        } else {
            s->silentRunFrames = 0;
            s->totalSilentFrames = 0;
            status = KZAudioSinkJitterBufferCreate(nullptr, &shared->ioHALFormat, &s->audioObject);
            if (status == 0)
                status = KZObjectSetProperty(s->endpointStream, kZanthEndpointStreamProperty_AudioSink, s->audioObject);
        }
        // Converts the latency to frames: 150 ms at 48000 Hz is 48000 * 150 / 1000 = 7200.
        if (status == 0) s->latencyFrames = uint32_t(shared->ioHALFormat.sampleRate * latency->baseMilliseconds / 1000);
    }
    if (status != 0) {
        KZErrorLog(status, __func__);
        // Undoes whichever steps were done; it accepts a missing audio object. The caller still
        // gets the original error.
        carStream_StopIO(stream);
    }
    return status;
}

// Ends the current run of silence, if there is one. Two silent buffers of 512 frames followed by
// sound count as one run of 1024. The early return keeps successive buffers with sound from each
// counting as a run. The total is not touched, as it already grew with each buffer.
void closeSilentRun(StreamStorage* s) {
    if (s->silentRunFrames == 0) return;
    s->silentRunCount++;
    s->longestSilentRunFrames = std::max(s->longestSilentRunFrames, s->silentRunFrames);
    s->silentRunFrames = 0;
}

// Sources and sinks have different class tables, so isInput must match the object's kind. The
// version is checked before the stop slot is read, and an object without a usable one is treated
// as having nothing to stop.
KZStatus stopAudioObject(KZTypeRef object, bool isInput) {
    if (isInput) {
        const auto* t = KZDerivedObjectGetTable<KZAudioSinkClassTable>(object);
        if (t && t->sink && t->sink->version >= 2 && t->sink->stop) return t->sink->stop(object);
    } else {
        const auto* t = KZDerivedObjectGetTable<KZAudioSourceClassTable>(object);
        if (t && t->source && t->source->version >= 2 && t->source->stop) return t->source->stop(object);
    }
    return 0;
}

// Called by the device at the end of IO and by carStream_StartIO after a failure, so the audio
// object may be missing.
KZStatus carStream_StopIO(KZTypeRef stream) {
    StreamStorage* s = streamOf(stream);
    if (!s->isActive) return 0;
    if (s->audioObject) {
        // Stopped while the reference is still held, then released. The null pointer afterwards is
        // what the IO code tests for.
        stopAudioObject(s->audioObject, s->isInput);
        KZRelease(s->audioObject);
        s->audioObject = nullptr;
    }
    // Detaches the object from the endpoint stream too, even when the start failed before one was
    // created.
    KZObjectSetProperty(s->endpointStream,
                        s->isInput ? kZanthEndpointStreamProperty_AudioSink : kZanthEndpointStreamProperty_AudioSource,
                        nullptr);
    if (s->isInput) {
        // Silence that lasts until the stop is still an open run and would otherwise be missing
        // from the count and the maximum.
        closeSilentRun(s);
        const double rate = sharedStateOf(s->sharedState)->ioHALFormat.sampleRate;
        // Turns frames into seconds: 96000 silent frames at 48000 Hz are 2 seconds. This needs the
        // run's sample rate, so the device clears ioHALFormat only after stopping the streams.
        const double seconds = rate > 0 ? double(s->totalSilentFrames) / rate : 0;
        const double longest = rate > 0 ? double(s->longestSilentRunFrames) / rate : 0;
        KZLog(gLogCategory_KZHALCarAudioStream, 60,
              "HALCarAudioInputStream-%@ Digital Silence Detected During I/O (%lf seconds total, %lf seconds max "
              "individual occurence, %d total occurences)\n",
              s->subType, seconds, longest, s->silentRunCount);
    }
    return 0;
}

// Takes the cycle by value because it shifts the output time, and that shift must not reach the
// caller.
KZStatus writeOutput(StreamStorage* s, void* buffer, size_t bytes, uint32_t frames, KZIOCycleInfo cycle) {
    // Made active after IO started: nothing to write into.
    if (!s->audioObject) return kKZHALNotRunningError;
    // Taken before the latency is added, so the flush anchor stays on the device's own timeline.
    // With output time 48000, 512 frames and a latency of 7200, the anchor is 48512 while the
    // source is given 55200.
    s->lastSampleTime = cycle.outputTime.sampleTime + frames;
    s->hasLastSampleTime = true;
    cycle.outputTime.sampleTime += s->latencyFrames;
    const auto* t = KZDerivedObjectGetTable<KZAudioSourceClassTable>(s->audioObject);
    // The version check comes before the write slot is read, and the two errors tell an old table
    // from a missing function.
    if (!t || !t->source || t->source->version < 2) return kKZUnsupportedVersionErr;
    if (!t->source->write) return kKZUnimplementedErr;
    return t->source->write(s->audioObject, buffer, bytes, 0, frames, &cycle);
}

// Moves one buffer in the stream's own direction. Output passes on a write error, whereas input
// turns a failed read into silence and reports success.
KZStatus carStream_DoIOOperation(KZTypeRef stream, uint32_t operation, uint32_t frames, const KZIOCycleInfo* cycle,
                                 void* mainBuffer, void*) {
    StreamStorage* s = streamOf(stream);
    const SharedState* shared = sharedStateOf(s->sharedState);
    if (!shared->ioStarted) return kzcar::reported(kKZHALNotRunningError, __func__);
    // An inactive stream accepts the operation and leaves the buffer as it is.
    if (!s->isActive) return 0;
    // For example, 512 frames of 4 bytes each make 2048 bytes.
    const size_t bytes = size_t(shared->ioHALFormat.bytesPerFrame) * frames;
    // A working copy, since the caller's cycle is const and the calls below take a pointer to one
    // they may change.
    KZIOCycleInfo copy = *cycle;
    if (!s->isInput) {
        // An output stream supports only the write-mix operation, and an input stream only
        // read-input.
        if (operation != kKZIOOperationWriteMix) return kzcar::reported(kKZHALUnsupportedOperationError, __func__);
        const KZStatus status = writeOutput(s, mainBuffer, bytes, frames, copy);
        if (status != 0) KZErrorLog(status, __func__);
        return status;
    }
    if (operation != kKZIOOperationReadInput) return kzcar::reported(kKZHALUnsupportedOperationError, __func__);
    s->lastSampleTime = cycle->inputTime.sampleTime + frames;
    s->hasLastSampleTime = true;
    bool read = false;
    // The table stays null when the stream became active after IO started; the read is then
    // skipped and the buffer is filled with silence.
    const auto* t = s->audioObject ? KZDerivedObjectGetTable<KZAudioSinkClassTable>(s->audioObject) : nullptr;
    if (t && t->sink && t->sink->version >= 2 && t->sink->read) {
        size_t inOut = bytes;
        uint32_t framesInOut = frames;
        read = t->sink->read(s->audioObject, &copy, mainBuffer, &inOut, 0, &framesInOut) == 0;
    }
    // Without this the caller would get whatever was in the buffer before. These zeros also count
    // as silence in the statistics below.
    if (!read && bytes) std::memset(mainBuffer, 0, bytes);
    const auto* p = static_cast<const uint8_t*>(mainBuffer);
    // Digital silence means that every byte is zero; very quiet audio does not qualify. An empty
    // buffer passes the test too but adds 0 frames.
    const bool silent = std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
    if (!silent) {
        // The first buffer with sound closes the run built up by the silent ones before it.
        closeSilentRun(s);
    } else {
        s->silentRunFrames += frames;
        s->totalSilentFrames += frames;
    }
    return 0;
}

// Reads the chosen format info rather than the IO snapshot, so it also answers while IO is
// stopped. A null output pointer gets the same error as a missing format.
KZStatus carStream_GetCurrentFormat(KZTypeRef stream, KZStreamBasicDescription* format) {
    const SharedState* shared = sharedStateOf(streamOf(stream)->sharedState);
    if (!shared->formatInfo || !format) return kzcar::reported(kKZHALUnspecifiedError, __func__);
    *format = KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo);
    return 0;
}

// The size given here makes the run-time reserve a StreamStorage for each object, which is what
// streamOf() returns.
const KZBaseClass kStreamBase{2,       sizeof(StreamStorage), nullptr, nullptr, &carStream_Finalize,
                              &carStream_CopyDebugDescription, nullptr, nullptr, nullptr, nullptr};
const KZAudioObjectClass kStreamObject{1,
                                       &carStream_GetObjectID,
                                       &carStream_HasProperty,
                                       &carStream_IsPropertySettable,
                                       &carStream_GetPropertyDataSize,
                                       &carStream_GetPropertyData,
                                       &carStream_SetPropertyData};
// The stream borrows the device class for its start, stop and configuration change entries; the
// device's startStream and stopStream call them through this table.
const KZAudioDeviceClass kStreamDevice{1,       nullptr, &carStream_PerformConfigChange, nullptr, &carStream_StartIO,
                                       &carStream_StopIO, nullptr, nullptr, nullptr, nullptr};
const KZAudioStreamClass kStreamStream{1, &carStream_DoIOOperation, &carStream_GetCurrentFormat};
// Joins the parts into the table that is given to each stream at creation and that callers look up
// on the object.
const KZHALAudioClassTable kStreamClassTable{{&kStreamBase}, &kStreamObject, &kStreamDevice, &kStreamStream};

}  // namespace

const KZHALAudioClassTable* kzcar::streamClassTable() { return &kStreamClassTable; }

// Builds a stream for one direction of a device. On success the caller owns the reference in out;
// on failure out is left unset.
KZStatus KZHALCarAudioStreamCreate(KZAllocatorRef allocator, KZHALObjectMapperRef mapper, const KZHALHost* host,
                                   uint32_t owningDeviceID, KZTypeRef endpointStream, bool isInput,
                                   KZTypeRef sharedState, KZTypeRef* out) {
    if (!mapper || !host || !endpointStream || !sharedState || !out || owningDeviceID == 0) return kzcar::reported(kKZParamErr, __func__);
    KZTypeRef stream = nullptr;
    KZStatus status = KZDerivedObjectCreate(allocator, &kStreamClassTable, ZanthHALAudioStreamGetClassID(), &stream);
    if (status != 0) return kzcar::reported(status, __func__);
    StreamStorage* s = streamOf(stream);
    // Host and mapper are stored without a retain, so both must outlive the stream, while the
    // endpoint stream and shared state are retained just below.
    s->host = host;
    s->mapper = mapper;
    s->owningDeviceID = owningDeviceID;
    s->endpointStream = KZRetain(endpointStream);
    s->sharedState = KZRetain(sharedState);
    s->isInput = isInput;
    // Assigns the object ID that the finalizer later uses to remove the mapping. Each step after
    // it runs only if the one before succeeded.
    status = ZanthHALAudioObjectMapperAddMapping(mapper, stream, &s->objectID);
    if (status == 0) status = KZObjectCopyProperty(endpointStream, kKZEndpointStreamDashloAudioProperty_DashloAudioFormats, nullptr, &s->audioFormats);
    if (status == 0) status = KZObjectCopyProperty(endpointStream, kZanthEndpointStreamProperty_SubType, nullptr, &s->subType);
    if (status == 0) {
        // The sub-type string becomes the stream type code needed for the format lookup in
        // carStream_PerformConfigChange. Sub-types other than main and alt have no code, so
        // creation fails.
        if (isEqualString(s->subType, kZanthEndpointStreamSubType_AudioMain)) {
            s->streamType = kStreamTypeMain;
        } else if (isEqualString(s->subType, kZanthEndpointStreamSubType_AudioAlt)) {
            s->streamType = kStreamTypeAlt;
        } else {
            status = kKZUnsupportedErr;
        }
    }
    if (status != 0) {
        KZErrorLog(status, __func__);
        // Releasing the object runs carStream_Finalize, which removes the mapping and drops the
        // references gathered so far, so no separate cleanup is needed.
        KZRelease(stream);
        return status;
    }
    *out = stream;
    STREAM_LOG(50, "Created With ObjectID = %u Owning Device ObjectID = %u\n", s->objectID, s->owningDeviceID);
    return 0;
}
