#pragma once

// Scripting of the simulated car link: which car endpoints and audio endpoint
// streams the car-screen endpoint manager offers, what their formats and
// zero-time-stamp providers are, how the link answers resume and suspend, and
// what the plug-in did to each stream. The audio host tool and the tests use
// it; the plug-in sees only KZDashlo.h.

#include <optional>
#include <string>
#include <vector>

#include "platform/media/KZDashlo.h"

struct KZCarEndpointConfig {
    std::string name = "Car";  // empty: the endpoint has no name
    std::string transport = kZanthEndpointTransportType_USB;
    bool activated = true;
};

struct KZCarFormatEntry {
    uint32_t streamType;  // 'stmn' or 'stal'
    uint32_t audioType;   // 'atme', 'atdf', ...
    KZRangedStreamDescription hal;
    KZStreamBasicDescription endpoint;
    std::optional<KZDashloAudioLatencyInfo> latency = KZDashloAudioLatencyInfo{0, 0, 0};
};

struct KZCarStreamConfig {
    std::string type = kZanthEndpointStreamType_Audio;
    std::string subType = kZanthEndpointStreamSubType_AudioMain;
    std::string identifier = "car-audio-main";
    bool supportsFlush = false;
    bool supportsVocoderInfo = false;
    // What the link answers a synchronous resume or suspend.
    KZStatus resumeStatus = 0;
    KZStatus suspendStatus = 0;
    // Copy-property lookups that fail with this status ("" = none).
    std::string failingProperty;
    KZStatus failingPropertyStatus = kKZNoValueErr;
};

struct KZProviderConfig {
    double updateInterval = 0.01;
    bool highAccuracy = false;
    bool stable = true;
    // Follows the host clock at this rate once the stream resumed (0: scripted
    // stamps only, see KZCarLink::setProviderStamp).
    double followsHostClockAtRate = 0;
};

// What the plug-in did to an endpoint stream.
struct KZCarStreamRecord {
    int resumeCount = 0;
    int suspendSyncCount = 0;
    int asyncSuspendCount = 0;
    int flushCount = 0;
    std::vector<std::string> propertyWrites;  // keys, in order
    KQValue lastFlushOptions;
};

class KZCarLink {
public:
    // Forgets every endpoint and the manager's failure; the manager object
    // itself stays.
    static void reset();
    // The next manager look-ups fail with `status` (0 to succeed again).
    static void setManagerLookupStatus(KZStatus status);

    static KZTypeRef formatsCreate(const std::vector<KZCarFormatEntry>& entries);
    static KZTypeRef providerCreate(const KZProviderConfig& config);
    static void setProviderStamp(KZTypeRef provider, const KZAudioTimeStamp& stamp);
    static void setProviderStable(KZTypeRef provider, bool stable);

    // Borrowed: the manager owns endpoints, an endpoint its streams.
    static KZTypeRef addEndpoint(const KZCarEndpointConfig& config);
    // Null formats or provider leave the property absent.
    static KZTypeRef addStream(KZTypeRef endpoint, const KZCarStreamConfig& config, KZTypeRef formats,
                               KZTypeRef provider);
    static void setResumeStatus(KZTypeRef stream, KZStatus status);
    static void setSuspendStatus(KZTypeRef stream, KZStatus status);
    // Posts the dissociation of the stream.
    static void dissociate(KZTypeRef stream);

    static KZCarStreamRecord record(KZTypeRef stream);
    // A borrowed property value of the stream (what the plug-in set), or null.
    static KZTypeRef streamProperty(KZTypeRef stream, const char* key);

    // Entries of the error logger since the last reset.
    static std::vector<std::pair<KZStatus, std::string>> errorLog();
};

// 48 kHz 16-bit stereo ('atme') and mono ('atdf') entries for both stream
// types: the formats a car head unit typically offers.
std::vector<KZCarFormatEntry> KZCarLinkStandardFormats();
