// The car audio device: one per audio endpoint stream of the car-screen
// endpoint; its property set, audio-type and format selection through
// configuration changes, vocoder and flush controls, and unplug.

#include <cstring>
#include <mutex>

#include "car-audio-plugin/KZHALCarAudioPrivate.h"
#include "platform/dispatch/KQOnce.h"

using namespace kzcar;

namespace {

// Shared state.
void sharedStateFinalize(KZTypeRef state) {
    // Of the state's fields only formatInfo is released here. halDescriptions is kept as a plain
    // pointer into a list obtained from the device's audio formats, so it must not be released
    // along with it.
    SharedState* s = sharedStateOf(state);
    KZRelease(s->formatInfo);
    s->formatInfo = nullptr;
}
const KZRuntimeClass kSharedStateClass{"KZHALCarAudioSharedState", sizeof(SharedState), &sharedStateFinalize, nullptr};
KQOnce sharedStateOnce;
KZTypeID sharedStateTypeID = kKZNotATypeID;

// Custom properties ('cust'): selector, data type, qualifier type.
struct CustomProperty {
    uint32_t selector;
    uint32_t dataType;
    uint32_t qualifierType;
};
// The table is handed out byte for byte as the answer to 'cust', so its layout is part of what the
// host reads. Only 'flus' declares a qualifier type; the zero in the other rows means they take
// none.
const CustomProperty kCustomProperties[5] = {
    {KZFourCC("stat"), KZFourCC("raww"), 0},
    {KZFourCC("sttt"), KZFourCC("raww"), 0},
    {KZFourCC("stst"), KZFourCC("raww"), 0},
    {KZFourCC("svcd"), KZFourCC("raww"), 0},
    {KZFourCC("flus"), KZFourCC("raww"), KZFourCC("raww")},
};
// Five rows of three 32-bit fields make 5 * 12 = 60 bytes. The 'cust' size answer is taken from
// this sizeof, so the assertion stops the build if a row is added or a field changes width without
// this number being reconsidered.
static_assert(sizeof(kCustomProperties) == 60);

// The answer is not fixed for the life of the device: it follows the shared audio type. An
// endpoint stream that supports flushing loses 'flus' as soon as the type changes from media to
// telephony, and regains it on the way back.
bool flushAvailable(const DeviceStorage* d) {
    return d->supportsFlush && sharedStateOf(d->sharedState)->audioType == kAudioTypeMedia;
}

// Answers null when the object has no audio class table or the table has no object part, so
// callers test the result before they use an entry.
const KZAudioObjectClass* objectClassOf(KZTypeRef object) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(object);
    return t ? t->object : nullptr;
}
const KZAudioDeviceClass* deviceClassOf(KZTypeRef object) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(object);
    return t ? t->device : nullptr;
}

// An ID of 0 stands for a stream whose class offers no getObjectID.
uint32_t streamObjectID(KZTypeRef stream) {
    const KZAudioObjectClass* c = objectClassOf(stream);
    return c && c->getObjectID ? c->getObjectID(stream) : 0;
}

// The stream IDs of a scope, up to `capacity`; answers how many.
uint32_t carDevice_GetStreamIDs(const DeviceStorage* d, uint32_t scope, uint32_t* ids, uint32_t capacity) {
    // At most two streams exist, and the global scope lists input before output. An unrecognised
    // scope leaves both slots null and so yields a count of 0.
    KZTypeRef order[2] = {nullptr, nullptr};
    if (scope == kKZScopeOutput) {
        order[0] = d->outputStream;
    } else if (scope == kKZScopeInput) {
        order[0] = d->inputStream;
    } else if (scope == kKZScopeGlobal) {
        order[0] = d->inputStream;
        order[1] = d->outputStream;
    }
    uint32_t n = 0;
    for (KZTypeRef stream : order) {
        // Absent streams are skipped without leaving a gap, and a short buffer cuts the list
        // instead of failing. With both streams present, global scope and capacity 1, only the
        // input stream's ID is written and 1 is answered.
        if (stream && n < capacity) ids[n++] = streamObjectID(stream);
    }
    return n;
}

// Counts by running the real listing into a scratch array, so the size reported for 'ownd' and
// 'stm#' follows the same scope rules as the data. The array holds two IDs because no scope lists
// more.
uint32_t streamCountOfScope(const DeviceStorage* d, uint32_t scope) {
    uint32_t ids[2];
    return carDevice_GetStreamIDs(d, scope, ids, 2);
}

// The frames that pass in one update interval of the zero time stamp provider, cut to a whole
// number: an interval of 0.005 s at 44100 Hz gives 220.5 and is answered as 220. formatInfo must
// not be null, which the caller checks.
uint32_t bufferFrameSize(const DeviceStorage* d, KZTypeRef formatInfo) {
    const double interval = KZAudioZeroTimeStampProviderGetUpdateInterval(d->zeroTimeStampProvider);
    return uint32_t(interval * KZDashloAudioFormatInfoGetDescription(formatInfo).sampleRate);
}

// Switches the shared state to another audio type and to the first HAL format offered for it. It
// is called directly while the device is built, and afterwards through performConfigChange, once
// the host has let the requested change go ahead.
KZStatus carDevice_SetAudioType(KZTypeRef device, uint32_t audioType) {
    DeviceStorage* d = deviceOf(device);
    SharedState* shared = sharedStateOf(d->sharedState);
    DEVICE_LOG(50, "Changing Audio Type: %s -> %s\n", audioTypeName(shared->audioType), audioTypeName(audioType));
    const KZRangedStreamDescription* list = nullptr;
    int64_t count = 0;
    // Both lookups use locals and finish before anything shared is written. If the type has no
    // formats or its format info can't be made, the device keeps its old type, list and format as
    // a matching set.
    KZStatus status = KZDashloAudioFormatsGetHALDescriptions(d->audioFormats, d->streamType, audioType, &list, &count);
    if (status != 0) return status;
    if (count <= 0 || !list) return kKZNoFormatErr;
    KZTypeRef info = nullptr;
    status = KZDashloAudioFormatsCopyFormatInfoForHALDescription(d->audioFormats, d->streamType, audioType,
                                                                 &list[0].format, &info);
    if (status != 0) return status;
    // Type, list and format info belong together: the rate list and the rate selection read
    // halDescriptions, while the frame size and latency read formatInfo. Updating one without the
    // others would make the properties contradict each other.
    shared->audioType = audioType;
    shared->halDescriptions = list;
    shared->halDescriptionCount = count;
    // The copied info arrives with its own reference, which the shared state takes over, so the
    // previous one is released here and the new one is not retained again.
    KZRelease(shared->formatInfo);
    shared->formatInfo = info;
    DEVICE_LOG(40, "New Format Info: %@\n", info);
    return 0;
}

// Runs when the endpoint stream is dissociated, which is the notification buildDevice subscribes
// to. The listener argument is the device itself.
void carDevice_EndpointStreamMonitoringCallback(KZTypeRef, void* listener, const char*, KZTypeRef, KZTypeRef) {
    auto device = static_cast<KZTypeRef>(listener);
    DeviceStorage* d = deviceOf(device);
    // Set before the notification is posted, so an observer that asks for 'livn' while handling it
    // already gets 0. Nothing here sets the flag back; a device that was unplugged stays that way.
    d->unplugged = true;
    DEVICE_LOG(40, "Unplugged\n");
    // Posted while the mappings still exist and objectID is still nonzero, so observers can
    // identify the device by its ID. Posting after the removals below would show them an ID of 0.
    KZNotificationCenterPostNotification(KZNotificationCenterGetLocalCenter(), kZanthHALAudioDeviceNotification_Unplugged,
                                         device, nullptr);
    // The streams are unmapped first, then the device. Setting objectID to 0 at the end tells
    // carDevice_Finalize that the mapping is gone, so it isn't removed a second time.
    if (d->outputStream) ZanthHALAudioObjectMapperRemoveMapping(d->mapper, streamObjectID(d->outputStream));
    if (d->inputStream) ZanthHALAudioObjectMapperRemoveMapping(d->mapper, streamObjectID(d->inputStream));
    ZanthHALAudioObjectMapperRemoveMapping(d->mapper, d->objectID);
    d->objectID = 0;
}

// Class operations.
void carDevice_Finalize(KZTypeRef device) {
    // Also has to cope with a half-built device, since creation releases the device when
    // buildDevice fails. The listening flag and a nonzero objectID record which of the later steps
    // were reached.
    DeviceStorage* d = deviceOf(device);
    if (d->listening) {
        KZNotificationCenterRemoveWeakListener(KZNotificationCenterGetLocalCenter(), device,
                                               kZanthEndpointStreamNotification_Dissociated, d->endpointStream);
    }
    if (d->objectID != 0) ZanthHALAudioObjectMapperRemoveMapping(d->mapper, d->objectID);
    // These are the references the device owns: retained in the create function, copied from
    // properties or created by buildDevice. host and mapper are stored without a retain and are
    // therefore left out. A new owned field has to be added to this list or it will leak.
    for (KZTypeRef* field : {&d->endpoint, &d->endpointStream, &d->zeroTimeStampProvider, &d->subType, &d->streamID,
                             &d->name, &d->audioFormats, &d->vocoderInfo, &d->sharedState, &d->inputStream,
                             &d->outputStream}) {
        KZRelease(*field);
        *field = nullptr;
    }
}

KZTypeRef carDevice_CopyDebugDescription(KZTypeRef device) {
    const DeviceStorage* d = deviceOf(device);
    char text[256];
    const int n = std::snprintf(text, sizeof text, "HALCarAudioDevice-%s ID %u EndpointStream %p",
                                KZCopyDescriptionText(d->subType).c_str(), d->objectID,
                                static_cast<void*>(d->endpointStream));
    // snprintf answers the length it wanted to write, so a value of 256 or more means the text was
    // cut. A fixed string is then used instead of a truncated description; 255 characters still
    // fit with the terminator.
    if (n < 0 || size_t(n) >= sizeof text) return KZStringCreate("CarAudioStream");
    return KZStringCreate(text);
}

uint32_t carDevice_GetObjectID(KZTypeRef device) { return deviceOf(device)->objectID; }

// A selector listed here also needs a case in carDevice_GetPropertyDataSize and, if it can be
// read, in getPropertyData; otherwise the device claims a property and then reports size 0 or an
// unknown property for it. 'flus' and 'svcd' depend on what the endpoint stream supports, and
// 'flus' on the current audio type too.
bool carDevice_HasProperty(KZTypeRef device, const KZPropertyAddress* address) {
    const DeviceStorage* d = deviceOf(device);
    switch (address->selector) {
        case sel("flus"): return flushAvailable(d);
        case sel("svcd"): return d->supportsVocoderInfo;
        case sel("akin"): case sel("bcls"): case sel("clas"): case sel("clkd"): case sel("clok"):
        case sel("cstb"): case sel("ctrl"): case sel("cust"): case sel("dch2"): case sel("dflt"):
        case sel("fsiz"): case sel("goin"): case sel("hidn"): case sel("livn"): case sel("lmak"):
        case sel("lnam"): case sel("ltnc"): case sel("muid"): case sel("nsr#"): case sel("nsrt"):
        case sel("oink"): case sel("ownd"): case sel("ring"): case sel("saft"): case sel("sflt"):
        case sel("srnd"): case sel("stat"): case sel("stdv"): case sel("stm#"): case sel("stst"):
        case sel("sttt"): case sel("tran"): case sel("uid "):
            return true;
        default:
            return false;
    }
}

bool carDevice_IsPropertySettable(KZTypeRef device, const KZPropertyAddress* address) {
    const DeviceStorage* d = deviceOf(device);
    switch (address->selector) {
        case sel("stat"): return true;
        case sel("flus"): return flushAvailable(d);
        case sel("svcd"): return d->supportsVocoderInfo;
        default: return false;
    }
}

// These sizes are what a caller would allocate before reading, so they must agree with what
// getPropertyData writes. For 'nsr#' the 32 is an upper bound, two ranges of 16 bytes; a read may
// report fewer bytes.
uint32_t carDevice_GetPropertyDataSize(KZTypeRef device, const KZPropertyAddress* address, uint32_t, const void*) {
    const DeviceStorage* d = deviceOf(device);
    switch (address->selector) {
        case sel("akin"): case sel("bcls"): case sel("clas"): case sel("clkd"): case sel("clok"):
        case sel("cstb"): case sel("dflt"): case sel("fsiz"): case sel("goin"): case sel("hidn"):
        case sel("livn"): case sel("ltnc"): case sel("oink"): case sel("ring"): case sel("saft"):
        case sel("sflt"): case sel("stat"): case sel("stdv"): case sel("stst"): case sel("sttt"):
        case sel("tran"):
            return 4;
        // There are no controls, so the list is empty: the size is 0 and the read succeeds with no
        // data.
        case sel("ctrl"): return 0;
        case sel("cust"): return sizeof(kCustomProperties);
        // Several of these eight bytes are an object reference, not text: 'lmak', 'lnam', 'muid'
        // and 'uid ' each pass one pointer.
        case sel("dch2"): case sel("flus"): case sel("lmak"): case sel("lnam"): case sel("muid"):
        case sel("nsrt"): case sel("svcd"): case sel("uid "):
            return 8;
        case sel("nsr#"): case sel("srnd"): return 32;
        // Depends on the scope: a device with input and output streams reports 8 bytes for the
        // global scope and 4 for input or output alone, while one with only an output stream
        // reports 4, 0 and 4.
        case sel("ownd"): case sel("stm#"): return 4 * streamCountOfScope(d, address->scope);
        default: return 0;
    }
}

KZStatus getPropertyData(DeviceStorage* d, const KZPropertyAddress* address, uint32_t bufferSize, uint32_t* dataSize,
                         void* data) {
    const SharedState* shared = sharedStateOf(d->sharedState);
    const uint32_t one = 1, zero = 0;
    switch (address->selector) {
        case sel("akin"): return answer(bufferSize, dataSize, data, d->objectID);
        case sel("bcls"): return answer(bufferSize, dataSize, data, sel("aobj"));
        case sel("clas"): return answer(bufferSize, dataSize, data, sel("adev"));
        case sel("clkd"): return answer(bufferSize, dataSize, data, zero);
        case sel("clok"): return answer(bufferSize, dataSize, data, sel("mavg"));
        case sel("cstb"):
            return answer(bufferSize, dataSize, data,
                          KZAudioZeroTimeStampProviderIsStable(d->zeroTimeStampProvider) ? one : zero);
        case sel("ctrl"): *dataSize = 0; return 0;
        case sel("cust"): return answer(bufferSize, dataSize, data, kCustomProperties);
        case sel("dch2"): {
            const uint32_t channels[2] = {1, 2};
            return answer(bufferSize, dataSize, data, channels);
        }
        case sel("dflt"): return answer(bufferSize, dataSize, data, zero);
        // Buffer size and ring size are the same number here, one update interval's worth of
        // frames. Both follow the current format, so a change of sample rate changes them as well.
        case sel("fsiz"):
        case sel("ring"):
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            return answer(bufferSize, dataSize, data, bufferFrameSize(d, shared->formatInfo));
        case sel("goin"): return answer(bufferSize, dataSize, data, d->ioRunning ? one : zero);
        case sel("hidn"): return answer(bufferSize, dataSize, data, zero);
        case sel("livn"): return answer(bufferSize, dataSize, data, d->unplugged ? zero : one);
        case sel("lmak"): {
            *dataSize = 8;
            if (bufferSize < 8) return kKZHALBadPropertySizeError;
            // The new string's reference is not released here; it passes to the caller through the
            // buffer. That is why the buffer size is checked first: an early return after creating
            // the string would leak it.
            KZTypeRef maker = KZStringCreate("Orvane, Inc.");
            std::memcpy(data, &maker, sizeof maker);
            return 0;
        }
        case sel("lnam"):
        case sel("muid"):
        case sel("uid "): {
            *dataSize = 8;
            if (bufferSize < 8) return kKZHALBadPropertySizeError;
            // The extra retain gives the caller a reference of its own, which it must release.
            // 'muid' and 'uid ' both answer the endpoint stream's ID, and only 'lnam' answers the
            // endpoint's name.
            KZTypeRef value = KZRetain(address->selector == sel("lnam") ? d->name : d->streamID);
            std::memcpy(data, &value, sizeof value);
            return 0;
        }
        case sel("ltnc"): {
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            const KZDashloAudioLatencyInfo* latency = KZDashloAudioFormatInfoGetLatencyInfo(shared->formatInfo);
            // Latency is only given per direction. The global scope, or a format without latency
            // information, answers 0 frames with success.
            uint32_t frames = 0;
            if (latency && address->scope == kKZScopeInput) frames = latency->inputFrames;
            if (latency && address->scope == kKZScopeOutput) frames = latency->outputFrames;
            return answer(bufferSize, dataSize, data, frames);
        }
        case sel("nsr#"): {
            // The available rates as (minimum, maximum) ranges, at most two.
            *dataSize = 0;
            if (bufferSize < 16) return kKZHALBadPropertySizeError;
            // Each range takes two doubles, 16 bytes, so a 40-byte buffer has room for 2 ranges
            // and a 16-byte one for 1. Larger buffers are still limited to the two ranges that the
            // reported size promises.
            const uint32_t capacity = std::min<uint32_t>(bufferSize / 16, 2);
            auto* out = static_cast<double*>(data);
            uint32_t n = 0;
            for (int64_t i = 0; i < shared->halDescriptionCount && n < capacity; ++i) {
                const KZRangedStreamDescription& r = shared->halDescriptions[i];
                bool seen = false;
                // Several formats can share a rate and differ only in other fields, so a range
                // already written is skipped. Descriptions at 44100, 48000 and again 44100 give
                // two ranges and a data size of 32.
                for (uint32_t j = 0; j < n; ++j) seen |= out[2 * j] == r.minimumSampleRate && out[2 * j + 1] == r.maximumSampleRate;
                if (seen) continue;
                out[2 * n] = r.minimumSampleRate;
                out[2 * n + 1] = r.maximumSampleRate;
                ++n;
            }
            *dataSize = 16 * n;
            return 0;
        }
        case sel("nsrt"):
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            return answer(bufferSize, dataSize, data, KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo).sampleRate);
        case sel("oink"): return answer(bufferSize, dataSize, data, uint32_t(0xFFFFFFFF));
        case sel("ownd"):
        case sel("stm#"): {
            // The buffer is measured in whole IDs, so a 6-byte buffer takes one. A short buffer
            // gives a shorter list with its true size, not an error.
            const uint32_t n = carDevice_GetStreamIDs(d, address->scope, static_cast<uint32_t*>(data), bufferSize / 4);
            *dataSize = 4 * n;
            return 0;
        }
        case sel("saft"): return answer(bufferSize, dataSize, data, zero);
        case sel("sflt"): return answer(bufferSize, dataSize, data, zero);
        case sel("srnd"): {
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            if (bufferSize < 32) return kKZHALBadPropertySizeError;
            std::memset(data, 0, 32);
            // Only the channel count of the current HAL format decides: 1 picks the first tag, and
            // every other count picks the second. The rest of the 32 bytes stays zero from the
            // memset.
            const bool mono = KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo).channelsPerFrame == 1;
            const uint32_t tag = mono ? (100u << 16) | 1 : (101u << 16) | 2;
            std::memcpy(data, &tag, sizeof tag);
            *dataSize = 32;
            return 0;
        }
        case sel("stat"): return answer(bufferSize, dataSize, data, shared->audioType);
        case sel("stdv"): return answer(bufferSize, dataSize, data, kKZHALPluginObjectID);
        case sel("stst"): return answer(bufferSize, dataSize, data, d->streamType);
        case sel("sttt"): return answer(bufferSize, dataSize, data, d->transport);
        case sel("tran"): return answer(bufferSize, dataSize, data, sel("strk"));
        // These two can only be written. carDevice_HasProperty may report them, yet a read ends as
        // an unknown property, which carDevice_GetPropertyData passes on without an error log.
        case sel("flus"):
        case sel("svcd"):
        default:
            return kKZHALUnknownPropertyError;
    }
}

KZStatus carDevice_GetPropertyData(KZTypeRef device, const KZPropertyAddress* address, uint32_t, const void*,
                                   uint32_t bufferSize, uint32_t* dataSize, void* data) {
    DeviceStorage* d = deviceOf(device);
    DEVICE_LOG(30, "GetProperty mSelector = '%C', mScope = '%C'\n", address->selector, address->scope);
    uint32_t ignored = 0;
    // Callers may leave out the size pointer. Redirecting it to a local lets getPropertyData write
    // through it without testing it in each case.
    if (!dataSize) dataSize = &ignored;
    // A null buffer is accepted only together with a size of 0; a null buffer that claims room is
    // refused before any case could write to it.
    const KZStatus status = data || bufferSize == 0 ? getPropertyData(d, address, bufferSize, dataSize, data)
                                                    : kKZHALBadPropertySizeError;
    if (status != 0 && status != kKZHALUnknownPropertyError) {
        DEVICE_LOG(90, "GetProperty: mSelector = '%C', err = %d\n", address->selector, status);
        KZErrorLog(status, __func__);
    }
    return status;
}

// Asks the host for permission instead of changing the device at once. When the request is
// accepted, the record comes back through carDevice_PerformConfigChange or
// carDevice_AbortConfigChange, and each of them sees to its disposal.
KZStatus requestChange(DeviceStorage* d, const KZPropertyAddress* address, uint64_t action, const void* payload,
                       uint32_t payloadSize) {
    KZHALConfigChangeRecord* record = nullptr;
    KZStatus status = ZanthHALAudioConfigChangeCreateRecord(d->objectID, address, payload, payloadSize, &record);
    if (status != 0) return status;
    status = ZanthHALAudioConfigChangeSendRequest(d->host, d->objectID, action, record);
    // A record the host did not take stays ours to dispose of.
    if (status != 0) ZanthHALAudioConfigChangeDisposeRecord(record);
    return status;
}

KZStatus setVocoderInfo(DeviceStorage* d, uint32_t dataSize, const void* data) {
    if (dataSize != 8) return kKZHALBadPropertySizeError;
    // The data argument is the dictionary itself, or null.
    auto given = static_cast<KZTypeRef>(const_cast<void*>(data));
    if (given && !KZIsDictionary(given)) return kKZHALUnspecifiedError;
    if (KZEqual(given, d->vocoderInfo)) return 0;
    KZTypeRef info = nullptr;
    if (given) {
        // Only the sample rate is taken from the given dictionary, and it is stored under the
        // endpoint stream's own key. A rate of 24000 gives a one-entry dictionary; a missing,
        // non-numeric or zero rate leaves info null, which clears the stored value just as a null
        // argument does.
        const KQValue rate = KZValueGet(given)->dictionaryValue().get(KQValue("vocoder sample rate"));
        if (rate.isNumber() && rate.doubleValue() != 0) {
            KQDictionary entry;
            entry.set(KQValue(kZanthEndpointStreamVocoderInfoKey_SampleRate), rate);
            info = KZDictionaryCreate(std::move(entry));
            if (!info) return kKZHALUnspecifiedError;
        }
    }
    DEVICE_LOG(40, "Changing Vocoder Info: %@ -> %@\n", d->vocoderInfo, info);
    KZRelease(d->vocoderInfo);
    d->vocoderInfo = info;
    // The endpoint stream is told right away only when IO has started. Before that the value is
    // just kept in vocoderInfo, and the call still succeeds.
    if (d->supportsVocoderInfo && sharedStateOf(d->sharedState)->ioStarted) {
        return KZObjectSetProperty(d->endpointStream, kZanthEndpointStreamProperty_VocoderInfo, info);
    }
    return 0;
}

KZStatus setPropertyData(DeviceStorage* d, const KZPropertyAddress* address, uint32_t qualifierSize,
                         const void* qualifier, uint32_t dataSize, const void* data) {
    const SharedState* shared = sharedStateOf(d->sharedState);
    switch (address->selector) {
        case sel("stat"): {
            if (dataSize != 4 || !data) return kKZHALBadPropertySizeError;
            uint32_t audioType = 0;
            std::memcpy(&audioType, data, 4);
            // Asking for the type already in use succeeds without a configuration change, so the
            // host isn't made to go through one for nothing.
            if (audioType == shared->audioType) return 0;
            return requestChange(d, address, kActionAudioType, &audioType, 4);
        }
        case sel("nsrt"): {
            if (!shared->formatInfo) return kKZHALUnspecifiedError;
            if (dataSize != 8 || !data) return kKZHALBadPropertySizeError;
            double rate = 0;
            std::memcpy(&rate, data, 8);
            const KZStreamBasicDescription current = KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo);
            if (rate == current.sampleRate) return 0;
            const KZStreamBasicDescription* chosen = nullptr;
            const KZStreamBasicDescription* lastOfRate = nullptr;
            // Looks for the first format with exactly the requested rate and the current channel
            // count, and falls back to the last one with that rate. From a 2-channel format, a
            // request for 44100 over the list 44100/1, 44100/2 picks the second entry; over
            // 44100/1, 44100/6 it picks the 6-channel one. A rate not in the list is refused.
            for (int64_t i = 0; i < shared->halDescriptionCount; ++i) {
                const KZStreamBasicDescription& f = shared->halDescriptions[i].format;
                if (f.sampleRate != rate) continue;
                lastOfRate = &f;
                if (!chosen && f.channelsPerFrame == current.channelsPerFrame) chosen = &f;
            }
            if (!chosen) chosen = lastOfRate;
            if (!chosen) return kKZHALUnsupportedOperationError;
            return requestChange(d, address, kActionDeviceFormat, chosen, sizeof *chosen);
        }
        case sel("svcd"):
            return setVocoderInfo(d, dataSize, data);
        case sel("flus"): {
            if (!d->outputStream) return kKZHALUnsupportedOperationError;
            // With no IO running there is nothing to flush, so the call succeeds without reaching
            // the stream. Otherwise address, qualifier and data go unchanged to the output
            // stream's own property setter, and its status is the answer.
            if (!d->ioRunning) return 0;
            DEVICE_LOG(40, "Flushing\n");
            const KZAudioObjectClass* c = objectClassOf(d->outputStream);
            if (!c || !c->setPropertyData) return kKZUnimplementedErr;
            return c->setPropertyData(d->outputStream, address, qualifierSize, qualifier, dataSize, data);
        }
        default:
            return kKZHALUnknownPropertyError;
    }
}

KZStatus carDevice_SetPropertyData(KZTypeRef device, const KZPropertyAddress* address, uint32_t qualifierSize,
                                   const void* qualifier, uint32_t dataSize, const void* data) {
    DeviceStorage* d = deviceOf(device);
    DEVICE_LOG(30, "SetProperty: mSelector = '%C'\n", address->selector);
    const KZStatus status = setPropertyData(d, address, qualifierSize, qualifier, dataSize, data);
    // An unknown property is returned without an error log; other failures are logged and reported
    // before they are returned.
    if (status != 0 && status != kKZHALUnknownPropertyError) {
        DEVICE_LOG(90, "SetProperty: mSelector = '%C', err = %d\n", address->selector, status);
        KZErrorLog(status, __func__);
    }
    return status;
}

// Returns a retained reference to the same string that 'uid ' answers, and the caller has to
// release it.
KZTypeRef carDevice_CopyDeviceUID(KZTypeRef device) { return KZRetain(deviceOf(device)->streamID); }

// The record is taken by reference so that a case can take it away from the caller. Cases that
// leave it set rely on carDevice_PerformConfigChange to dispose of it after the return.
KZStatus performConfigChange(KZTypeRef device, uint64_t action, KZHALConfigChangeRecord*& record) {
    DeviceStorage* d = deviceOf(device);
    SharedState* shared = sharedStateOf(d->sharedState);
    DEVICE_LOG(40, "Config Change: %C\n", uint32_t(action));
    switch (action) {
        case kActionAudioType: {
            uint32_t audioType = 0;
            std::memcpy(&audioType, record->payload, 4);
            // The type is compared again because it may have changed since the request was made.
            // Of two queued requests for the same type, the second ends here without a property
            // notification.
            if (audioType == shared->audioType) return 0;
            const KZStatus status = carDevice_SetAudioType(device, audioType);
            ZanthHALAudioPropertySendChanges(d->host, d->objectID, 1, &record->address);
            return status;
        }
        case kActionDeviceFormat: {
            KZStreamBasicDescription format;
            std::memcpy(&format, record->payload, sizeof format);
            DEVICE_LOG(40, "Config Change: new format = %{streamformat}\n", &format);
            KZTypeRef info = nullptr;
            // The format is resolved against the audio type in force now, not the one at the time
            // of the request, so a type change performed in between can make this lookup fail. In
            // that case the current format stays.
            const KZStatus status = KZDashloAudioFormatsCopyFormatInfoForHALDescription(
                d->audioFormats, d->streamType, shared->audioType, &format, &info);
            if (status != 0) return status;
            // The copied info is owned here, so one of the two branches must use up that
            // reference: either it replaces the shared one and the change is announced, or it
            // equals the current one and is released silently.
            if (!KZEqual(info, shared->formatInfo)) {
                KZRelease(shared->formatInfo);
                shared->formatInfo = info;
                ZanthHALAudioPropertySendChanges(d->host, d->objectID, 1, &record->address);
            } else {
                KZRelease(info);
            }
            return 0;
        }
        case kActionInputFormat:
        case kActionOutputFormat: {
            KZTypeRef stream = action == kActionInputFormat ? d->inputStream : d->outputStream;
            if (!stream) return 0;
            const KZAudioDeviceClass* c = deviceClassOf(stream);
            if (!c || !c->performConfigChange) return kKZUnimplementedErr;
            KZHALConfigChangeRecord* handed = record;
            // Clearing the caller's pointer before the call keeps carDevice_PerformConfigChange
            // from disposing of a record that now belongs to the stream. The early returns above
            // leave it set, so there the device still disposes of it.
            record = nullptr;  // the stream owns it now
            return c->performConfigChange(stream, action, handed);
        }
        default:
            return kKZHALUnsupportedOperationError;
    }
}

KZStatus carDevice_PerformConfigChange(KZTypeRef device, uint64_t action, KZHALConfigChangeRecord* record) {
    if (!record) return kzcar::reported(kKZParamErr, __func__);
    const KZStatus status = performConfigChange(device, action, record);
    if (status != 0) KZErrorLog(status, __func__);
    ZanthHALAudioConfigChangeDisposeRecord(record);
    return status;
}

// Requesting a change alters nothing in the device, so there is nothing to roll back and only the
// record to dispose of.
KZStatus carDevice_AbortConfigChange(KZTypeRef, uint64_t, KZHALConfigChangeRecord* record) {
    ZanthHALAudioConfigChangeDisposeRecord(record);
    return 0;
}

const KZBaseClass kDeviceBase{2,       sizeof(DeviceStorage), nullptr, nullptr, &carDevice_Finalize,
                              &carDevice_CopyDebugDescription, nullptr, nullptr, nullptr, nullptr};
// The function tables here are filled by position, so the entries have to stay in the order of the
// class's fields.
const KZAudioObjectClass kDeviceObject{1,
                                       &carDevice_GetObjectID,
                                       &carDevice_HasProperty,
                                       &carDevice_IsPropertySettable,
                                       &carDevice_GetPropertyDataSize,
                                       &carDevice_GetPropertyData,
                                       &carDevice_SetPropertyData};
const KZAudioDeviceClass kDeviceDevice{1,
                                       &carDevice_CopyDeviceUID,
                                       &carDevice_PerformConfigChange,
                                       &carDevice_AbortConfigChange,
                                       &carDevice_StartIO,
                                       &carDevice_StopIO,
                                       &carDevice_GetZeroTimeStamp,
                                       &carDevice_WillDoIOOperation,
                                       &carDevice_BeginIOOperation,
                                       &carDevice_EndIOOperation};
const KZHALAudioClassTable kDeviceClassTable{{&kDeviceBase}, &kDeviceObject, &kDeviceDevice, nullptr};

KZStatus copyProperty(KZTypeRef object, const char* key, KZTypeRef* out) {
    return KZObjectCopyProperty(object, key, nullptr, out);
}

// Fills a device whose endpoint, endpointStream, host and mapper are already set. It returns at
// the first failure without undoing anything, because the caller then releases the device and
// carDevice_Finalize clears whatever was stored so far.
KZStatus buildDevice(KZTypeRef device, DeviceStorage* d, KZAllocatorRef allocator) {
    // Has to come first among these steps: carDevice_SetAudioType writes into the shared state,
    // and both streams are given the same object, which is how they see the device's type and
    // format.
    d->sharedState = KZHALCarAudioSharedStateCreate(allocator);
    if (!d->sharedState) return kKZAllocationErr;
    KZStatus status = copyProperty(d->endpoint, kZanthEndpointProperty_Name, &d->name);
    if (status != 0 || !d->name) return kKZNotReadyErr;
    KZRef<> transport;
    status = copyProperty(d->endpoint, kZanthEndpointProperty_TransportType, transport.out());
    if (status != 0) return status;
    if (isEqualString(transport.get(), kZanthEndpointTransportType_USB)) {
        d->transport = kTransportUSB;
    } else if (isEqualString(transport.get(), kZanthEndpointTransportType_WiFi)) {
        d->transport = kTransportWiFi;
    } else {
        return kKZNotReadyErr;
    }
    d->supportsVocoderInfo = KZObjectGetInt64Property(d->endpointStream, kZanthEndpointStreamProperty_SupportsVocoderInfo) != 0;
    d->supportsFlush = KZObjectGetInt64Property(d->endpointStream, kZanthEndpointStreamProperty_SupportsFlush) != 0;
    // Each value is copied straight into its device field, so if a later key fails, the ones
    // already fetched are still released by carDevice_Finalize.
    for (auto [key, field] : {std::pair{kZanthEndpointStreamProperty_ID, &d->streamID},
                              std::pair{kZanthEndpointStreamProperty_SubType, &d->subType},
                              std::pair{kKZEndpointStreamDashloAudioProperty_DashloAudioFormats, &d->audioFormats},
                              std::pair{kKZEndpointStreamDashloAudioProperty_AudioZeroTimeStampProvider,
                                        &d->zeroTimeStampProvider}}) {
        status = copyProperty(d->endpointStream, key, field);
        if (status != 0) return status;
    }
    bool isMain = false;
    if (isEqualString(d->subType, kZanthEndpointStreamSubType_AudioMain)) {
        // streamType must be set before carDevice_SetAudioType, which looks up formats by stream
        // type and audio type. The audio formats copied in the loop above are needed for the same
        // reason.
        d->streamType = kStreamTypeMain;
        isMain = true;
        status = carDevice_SetAudioType(device, kAudioTypeMedia);
    } else if (isEqualString(d->subType, kZanthEndpointStreamSubType_AudioAlt)) {
        d->streamType = kStreamTypeAlt;
        status = carDevice_SetAudioType(device, kAudioTypeDefault);
    } else {
        return kKZUnsupportedErr;
    }
    if (status != 0) return status;
    // The mapper assigns objectID, and the streams below are created with that ID, so the device
    // has to be mapped before them.
    status = ZanthHALAudioObjectMapperAddMapping(d->mapper, device, &d->objectID);
    if (status != 0) return status;
    // Only the main audio stream gets an input side; the alternate one is output only. Users of
    // inputStream therefore have to allow for null.
    if (isMain) {
        status = KZHALCarAudioStreamCreate(allocator, d->mapper, d->host, d->objectID, d->endpointStream, true,
                                           d->sharedState, &d->inputStream);
        if (status != 0) return status;
    }
    status = KZHALCarAudioStreamCreate(allocator, d->mapper, d->host, d->objectID, d->endpointStream, false,
                                       d->sharedState, &d->outputStream);
    if (status != 0) return status;
    // Subscribing comes last, so the unplug callback can't be set off for a device that lacks its
    // ID or streams. The listening flag is set only on success, since carDevice_Finalize uses it
    // to decide whether there is a listener to remove.
    status = KZNotificationCenterAddWeakListener(KZNotificationCenterGetLocalCenter(), device,
                                                 &carDevice_EndpointStreamMonitoringCallback,
                                                 kZanthEndpointStreamNotification_Dissociated, d->endpointStream);
    if (status != 0) return status;
    d->listening = true;
    return 0;
}

}  // namespace

namespace kzcar {

// Gives names for log text only. An unlisted value gives "?" rather than null, so the result can
// always be passed to a %s.
const char* audioTypeName(uint32_t audioType) {
    switch (audioType) {
        case kAudioTypeDefault: return "default";
        case kAudioTypeMedia: return "media";
        case kAudioTypeTelephony: return "telephony";
        case kAudioTypeSpeechRecognition: return "speechRecognition";
        case kAudioTypeAlert: return "alert";
        default: return "?";
    }
}

KZTypeRef KZHALCarAudioSharedStateCreate(KZAllocatorRef allocator) {
    // The class is registered once, on first use, and its ID is shared by all later instances.
    // Registration has to finish before the ID is read on the next line.
    sharedStateOnce.call([] { sharedStateTypeID = KZRuntimeRegisterClass(&kSharedStateClass); });
    return KZRuntimeCreateInstance(allocator, sharedStateTypeID);
}

}  // namespace kzcar

KZStatus KZHALCarAudioDeviceCreateForEndpointStream(KZAllocatorRef allocator, KZHALObjectMapperRef mapper,
                                                    const KZHALHost* host, KZTypeRef endpoint,
                                                    KZTypeRef endpointStream, KZTypeRef* out) {
    const auto refuse = [](KZStatus status) {
        // The function name is spelled out because __func__ inside a lambda names the lambda's own
        // call operator.
        KZErrorLog(status, "KZHALCarAudioDeviceCreateForEndpointStream");
        return status;
    };
    if (!mapper || !host || !endpoint || !endpointStream || !out) return refuse(kKZParamErr);
    // An endpoint that isn't activated yet is refused as not ready, before any object is created.
    if (KZObjectGetInt64Property(endpoint, kZanthEndpointProperty_IsActivated) == 0) return refuse(kKZNotReadyErr);
    KZRef<> type;
    if (KZObjectCopyProperty(endpointStream, kZanthEndpointStreamProperty_Type, nullptr, type.out()) != 0 ||
        !isEqualString(type.get(), kZanthEndpointStreamType_Audio)) {
        return refuse(kKZUnsupportedErr);
    }
    KZTypeRef device = nullptr;
    KZStatus status = KZDerivedObjectCreate(allocator, &kDeviceClassTable, ZanthHALAudioDeviceGetClassID(), &device);
    if (status != 0) return refuse(status);
    DeviceStorage* d = deviceOf(device);
    // buildDevice reads all four of these fields, so they are set before it runs. endpoint and
    // endpointStream are retained because carDevice_Finalize releases them; host and mapper are
    // only borrowed and must outlive the device.
    d->host = host;
    d->mapper = mapper;
    d->endpoint = KZRetain(endpoint);
    d->endpointStream = KZRetain(endpointStream);
    status = buildDevice(device, d, allocator);
    if (status != 0) {
        KZErrorLog(status, __func__);
        // Releasing the unfinished device runs carDevice_Finalize, which undoes the steps that
        // succeeded. out is left unwritten on every failure, so callers must go by the status.
        KZRelease(device);
        return status;
    }
    *out = device;
    DEVICE_LOG(50, "Created With ObjectID = %u\n", d->objectID);
    return 0;
}
