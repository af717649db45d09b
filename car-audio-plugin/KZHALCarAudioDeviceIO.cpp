// Starting and stopping a car audio device's IO, the IO-operation gates and
// the zero time stamps that tie the audio server's clock to the car link.

#include <cmath>
#include <cstring>

#include "car-audio-plugin/KZHALCarAudioPrivate.h"
#include "platform/dispatch/KQClock.h"

using namespace kzcar;

namespace {

// Longest waits, in milliseconds, for the endpoint stream to resume or suspend. Running out fails
// a start but not a stop.
constexpr int32_t kResumeTimeoutMilliseconds = 4000;
constexpr int32_t kSuspendTimeoutMilliseconds = 3000;

// Asks the stream for its active flag through its class table. A null stream, a missing getter or
// a failed read counts as inactive, so a device with one direction needs no special case.
bool streamIsActive(KZTypeRef stream) {
    if (!stream) return false;
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(stream);
    if (!t || !t->object || !t->object->getPropertyData) return false;
    const KZPropertyAddress address{KZFourCC("sact"), kKZScopeGlobal, 0};
    uint32_t value = 0, size = 0;
    return t->object->getPropertyData(stream, &address, 0, nullptr, sizeof value, &size, &value) == 0 && value != 0;
}

// A missing start slot is an error here, while stopStream skips a missing stop slot, since
// teardown must go on regardless.
KZStatus startStream(KZTypeRef stream) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(stream);
    if (!t || !t->device || !t->device->startIO) return kKZUnimplementedErr;
    return t->device->startIO(stream);
}

void stopStream(KZTypeRef stream) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(stream);
    if (t && t->device && t->device->stopIO) t->device->stopIO(stream);
}

// Exact comparison is meant: the question is whether the provider has published a new stamp, not
// whether two stamps are close.
bool stampDiffers(const KZAudioTimeStamp& a, const KZAudioTimeStamp& b) {
    return a.hostTime != b.hostTime || a.sampleTime != b.sampleTime;
}

void setStamp(KZAudioTimeStamp& stamp, double sampleTime, uint64_t hostTime) {
    stamp = KZAudioTimeStamp{};
    stamp.sampleTime = sampleTime;
    stamp.hostTime = hostTime;
    stamp.flags = kKZTimeStampSampleTimeValid | kKZTimeStampHostTimeValid;
}

}  // namespace

// Starts IO in a fixed order: check, snapshot the formats, configure the endpoint stream, start
// the active streams, resume, then open the gates. A failure after the checks unwinds the streams
// already started.
KZStatus kzcar::carDevice_StartIO(KZTypeRef device) {
    DeviceStorage* d = deviceOf(device);
    SharedState* shared = sharedStateOf(d->sharedState);
    KZStatus status = 0;
    bool failed = false;
    if (d->unplugged) {
        status = kKZHALBadDeviceError;
        failed = true;
    } else if (d->ioRunning) {
        // A repeated start succeeds without effect. ioRunning is a flag, not a count, so one
        // StopIO ends IO however many starts came before.
        return 0;
    } else if (!shared->formatInfo) {
        status = kKZHALUnspecifiedError;
        failed = true;
    }
    if (failed) {
        KZErrorLog(status, __func__);
        shared->inputStarted = shared->outputStarted = shared->ioStarted = false;
        return status;
    }

    // Empty stamps mark a new run: GetZeroTimeStamp tests their validity to find its first pass,
    // and it synthesizes time until the provider has a valid stamp.
    d->firstStamp = d->previousStamp = d->currentStamp = d->reportedStamp = KZAudioTimeStamp{};
    d->synthesizing = true;
    d->sampleTimeOffset = 0;
    // These copies must be filled before the streams start, because carStream_StartIO builds its
    // source or sink from ioHALFormat. A later change of formatInfo does not alter them.
    shared->ioEndpointFormat = KZDashloAudioFormatInfoGetDescription(shared->formatInfo);
    shared->ioHALFormat = KZDashloAudioFormatInfoGetHALDescription(shared->formatInfo);
    // The period is rounded down to whole frames: an interval of 0.125 s at 44100 Hz gives 5512.5,
    // so 5512.
    shared->periodFrames =
        std::floor(KZAudioZeroTimeStampProviderGetUpdateInterval(d->zeroTimeStampProvider) * shared->ioHALFormat.sampleRate);

    const bool inputActive = streamIsActive(d->inputStream);
    const bool outputActive = streamIsActive(d->outputStream);
    const char* which = inputActive && outputActive ? "I/O" : inputActive ? "Input" : outputActive ? "Output" : "None";
    DEVICE_LOG(50, "Starting HAL Audio for %s with FormatInfo: %@\n", which, shared->formatInfo);

    // The endpoint stream gets its format, vocoder settings and audio objects before it is
    // resumed, so it has them all when audio begins to flow.
    status = KZObjectSetProperty(d->endpointStream, kKZEndpointStreamDashloAudioProperty_AudioFormatInfo, shared->formatInfo);
    if (status == 0 && d->supportsVocoderInfo)
        status = KZObjectSetProperty(d->endpointStream, kZanthEndpointStreamProperty_VocoderInfo, d->vocoderInfo);
    if (status == 0 && inputActive) {
        status = startStream(d->inputStream);
        // Records what really started. The unwinding below, StopIO and WillDoIOOperation go by
        // this flag, not by the active property, which can change during IO.
        if (status == 0) shared->inputStarted = true;
    }
    if (status == 0 && outputActive) {
        status = startStream(d->outputStream);
        if (status == 0) shared->outputStarted = true;
    }
    if (status == 0) {
        status = ZanthEndpointStreamResumeSync(d->endpointStream, 0, kResumeTimeoutMilliseconds);
        // The resume may still take effect after the wait ends, so a suspend is requested without
        // waiting. The status stays an error and leads into the unwinding below.
        if (status == kKZTimedOutErr) {
            DEVICE_LOG(90, "Error: Endpoint Stream Resume Timed Out\n");
            ZanthEndpointStreamSuspend(d->endpointStream, 0);
        }
    }
    if (status == 0) {
        // Set last, because ioStarted is what lets the IO operations through.
        shared->ioStarted = true;
        d->ioRunning = 1;
        return 0;
    }
    KZErrorLog(status, __func__);
    if (shared->inputStarted) stopStream(d->inputStream);
    if (shared->outputStarted) stopStream(d->outputStream);
    shared->inputStarted = shared->outputStarted = shared->ioStarted = false;
    return status;
}

// Undoes StartIO. Once running, the teardown is carried through even if the suspend fails; that
// error is only returned at the end.
KZStatus kzcar::carDevice_StopIO(KZTypeRef device) {
    DeviceStorage* d = deviceOf(device);
    SharedState* shared = sharedStateOf(d->sharedState);
    if (!d->ioRunning) return 0;
    DEVICE_LOG(50, "Stopping HAL Audio With Format Info: %@\n", shared->formatInfo);
    // Suspending comes first so that the endpoint stream is quiet before its source and sink are
    // taken away.
    KZStatus status = ZanthEndpointStreamSuspendSync(d->endpointStream, 0, kSuspendTimeoutMilliseconds);
    if (status == kKZTimedOutErr) {
        DEVICE_LOG(90, "Error: Endpoint Stream Suspend Timed Out\n");
        status = 0;
    } else if (status != 0) {
        KZErrorLog(status, __func__);
    }
    if (shared->inputStarted) stopStream(d->inputStream);
    if (shared->outputStarted) stopStream(d->outputStream);
    // Compares the first and latest stamps of the run: 480000 frames over 10 seconds logs 48000.
    // Equal host times would divide by zero, so they log 0.
    if (d->firstStamp.flags != 0 && d->currentStamp.flags != 0) {
        double average = 0;
        if (d->currentStamp.hostTime != d->firstStamp.hostTime) {
            const double seconds =
                double(d->currentStamp.hostTime - d->firstStamp.hostTime) / KQHostClock::ticksPerSecond();
            average = (d->currentStamp.sampleTime - d->firstStamp.sampleTime) / seconds;
        }
        DEVICE_LOG(50, "Average Sample Rate: %.2lf\n", average);
    }
    KZObjectSetProperty(d->endpointStream, kKZEndpointStreamDashloAudioProperty_AudioFormatInfo, nullptr);
    if (d->supportsVocoderInfo) KZObjectSetProperty(d->endpointStream, kZanthEndpointStreamProperty_VocoderInfo, nullptr);
    // Must follow the stopping of the streams, which still use the format's sample rate for their
    // silence report.
    shared->ioEndpointFormat = KZStreamBasicDescription{};
    shared->ioHALFormat = KZStreamBasicDescription{};
    shared->periodFrames = 0;
    shared->inputStarted = shared->outputStarted = shared->ioStarted = false;
    d->ioRunning = 0;
    return status;
}

// Each direction answers for its own operation and only if its stream was started. Other
// operations get false with a success status, and either result pointer may be null.
KZStatus kzcar::carDevice_WillDoIOOperation(KZTypeRef device, uint32_t operation, bool* willDo, bool* willDoInPlace) {
    const DeviceStorage* d = deviceOf(device);
    const SharedState* shared = sharedStateOf(d->sharedState);
    if (!shared->ioStarted) return kzcar::reported(kKZHALNotRunningError, __func__);
    bool answer = false;
    if (operation == kKZIOOperationReadInput) answer = d->inputStream && shared->inputStarted;
    if (operation == kKZIOOperationWriteMix) answer = d->outputStream && shared->outputStarted;
    if (willDo) *willDo = answer;
    if (willDoInPlace) *willDoInPlace = answer;
    return 0;
}

namespace {
// Common gate for begin and end. The caller passes its own name so that the log shows which of
// them was refused.
KZStatus requireIORunning(KZTypeRef device, const char* function) {
    if (sharedStateOf(deviceOf(device)->sharedState)->ioStarted) return 0;
    KZErrorLog(kKZHALNotRunningError, function);
    return kKZHALNotRunningError;
}
}  // namespace

KZStatus kzcar::carDevice_BeginIOOperation(KZTypeRef device, uint32_t, uint32_t, const KZIOCycleInfo*) {
    return requireIORunning(device, __func__);
}

KZStatus kzcar::carDevice_EndIOOperation(KZTypeRef device, uint32_t, uint32_t, const KZIOCycleInfo*) {
    return requireIORunning(device, __func__);
}

// Works in two stages. It first refreshes the previous and current stamps from the provider, or
// from the host clock when the provider has none. It then uses the line through those two points
// to decide whether the reported stamp may move on by one period.
KZStatus kzcar::carDevice_GetZeroTimeStamp(KZTypeRef device, double* sampleTime, uint64_t* hostTime, uint64_t* seed) {
    DeviceStorage* d = deviceOf(device);
    const SharedState* shared = sharedStateOf(d->sharedState);
    const double halRate = shared->ioHALFormat.sampleRate;
    const double ticksPerSecond = KQHostClock::ticksPerSecond();
    const uint64_t now = KQHostClock::ticks();

    KZAudioTimeStamp s{};
    KZAudioZeroTimeStampProviderGetZeroTimeStamp(d->zeroTimeStampProvider, &s);
    if (KZTimeStampIsValid(s)) {
        // First provider stamp after synthesized time. The offset is the gap between the
        // provider's sample time and the synthesized timeline at the same host time. At 48000 Hz,
        // 2 seconds after the first stamp, a provider time of 1000000 gives 1000000 - 96000 =
        // 904000, and subtracting that continues at 96000. The signed cast allows for a stamp
        // older than the first one.
        if (d->synthesizing) {
            d->synthesizing = false;
            if (KZTimeStampIsValid(d->firstStamp)) {
                const double elapsed = double(int64_t(s.hostTime - d->firstStamp.hostTime)) / ticksPerSecond;
                d->sampleTimeOffset = std::floor(s.sampleTime - halRate * elapsed);
            } else {
                d->sampleTimeOffset = s.sampleTime;
            }
            // A slope between a synthesized and a provider stamp would mix two clocks, so the pair
            // starts afresh.
            d->previousStamp = KZAudioTimeStamp{};
            d->currentStamp = KZAudioTimeStamp{};
        }
    } else {
        double synthesized = 0;
        // With no current stamp yet, synthesized time starts at sample 0 now. Later calls count
        // nominal frames since the first stamp.
        if (KZTimeStampIsValid(d->currentStamp)) {
            synthesized = halRate * double(now - d->firstStamp.hostTime) / ticksPerSecond;
        } else {
            d->sampleTimeOffset = 0;
        }
        setStamp(s, synthesized, now);
    }
    if (!KZAudioZeroTimeStampProviderGetHighAccuracySupport(d->zeroTimeStampProvider)) s.sampleTime -= d->sampleTimeOffset;
    if (!KZTimeStampIsValid(d->firstStamp)) d->firstStamp = s;

    // A provider stamp read twice must not move current into previous, or the pair would collapse
    // to one point and lose its slope.
    if (stampDiffers(s, d->currentStamp)) {
        d->previousStamp = d->currentStamp;
        d->currentStamp = s;
        // A single stamp has no slope, so an earlier point is made up for it. At 48000 Hz and
        // 24000000 ticks per second this gives 500 ticks per frame.
        if (!KZTimeStampIsValid(d->previousStamp)) {
            // One second earlier at the nominal rate.
            setStamp(d->previousStamp, d->currentStamp.sampleTime - halRate,
                     d->currentStamp.hostTime - uint64_t(ticksPerSecond));
        }
        DEVICE_LOG(10, "Previous ZeroTS: ST = %lf HT = %llu Current ZeroTS: ST = %lf HT = %llu Synthesized: %s\n",
                   d->previousStamp.sampleTime, (unsigned long long)d->previousStamp.hostTime,
                   d->currentStamp.sampleTime, (unsigned long long)d->currentStamp.hostTime,
                   d->synthesizing ? "Y" : "N");
    }

    if (KZTimeStampIsValid(d->reportedStamp)) {
        const double nextSampleTime = d->reportedStamp.sampleTime + shared->periodFrames;
        const double sampleDelta = d->currentStamp.sampleTime - d->previousStamp.sampleTime;
        double ticksPerFrame = 0;
        if (sampleDelta > 0) {
            ticksPerFrame = double(int64_t(d->currentStamp.hostTime - d->previousStamp.hostTime)) / sampleDelta;
        } else if (halRate > 0) {
            // Stamps that do not move forward: the nominal rate.
            ticksPerFrame = ticksPerSecond / halRate;
        }
        if (ticksPerFrame > 0 && std::isfinite(ticksPerFrame)) {
            // Extends the line through the current stamp to the next period. With 500 ticks per
            // frame, a current stamp of 96000 at tick 50000000 and a next sample time of 108000,
            // the result is 54000000 + 2000000 = 56000000.
            const double next = nextSampleTime * ticksPerFrame +
                                (double(d->currentStamp.hostTime) - d->currentStamp.sampleTime * ticksPerFrame);
            // The upper bound is 2 to the power 64. Converting a double outside the range of
            // uint64_t is undefined, so such a result leaves the reported stamp as it was.
            if (std::isfinite(next) && next >= 0 && next < 18446744073709551616.0) {
                const uint64_t nextHostTime = uint64_t(next);
                // The stamp moves only once its host time has passed, so an advance never lands in
                // the future. Each call advances one period at most; a late caller catches up over
                // several calls.
                if (now > nextHostTime) {
                    d->reportedStamp.sampleTime = nextSampleTime;
                    d->reportedStamp.hostTime = nextHostTime;
                    DEVICE_LOG(30, "Updating ZeroTS: ST = %lf HT = %llu\n", nextSampleTime,
                               (unsigned long long)nextHostTime);
                }
            }
        }
    } else {
        d->reportedStamp = d->currentStamp;
    }

    if (sampleTime) *sampleTime = d->reportedStamp.sampleTime;
    if (hostTime) *hostTime = d->reportedStamp.hostTime;
    if (seed) *seed = 0;
    DEVICE_LOG(10, "ZeroTS: ST = %lf HT = %llu Seed = %llu\n", d->reportedStamp.sampleTime,
               (unsigned long long)d->reportedStamp.hostTime, 0ULL);
    return 0;
}
