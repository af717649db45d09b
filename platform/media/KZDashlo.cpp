#include "platform/media/KZDashlo.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/dispatch/KQClock.h"
#include "platform/media/KZCarLink.h"
#include "platform/media/KZCarLinkAudio.h"

// Notification centre.
namespace {

class NotificationCenter final : public KZObject {
public:
    const char* typeName() const override { return "KZNotificationCenter"; }
    struct Registration {
        void* listener;
        KZNotificationCallback callback;
        std::string name;
        KZTypeRef object;
    };
    std::mutex lock;
    std::vector<Registration> registrations;
};

NotificationCenter* localCenter() {
    static auto* center = new NotificationCenter;
    return center;
}

}  // namespace

KZTypeRef KZNotificationCenterGetLocalCenter() { return localCenter(); }

KZStatus KZNotificationCenterAddWeakListener(KZTypeRef center, void* listener, KZNotificationCallback callback,
                                             const char* name, KZTypeRef object) {
    auto* c = dynamic_cast<NotificationCenter*>(center);
    if (!c || !listener || !callback || !name) return kKZParamErr;
    std::lock_guard guard(c->lock);
    c->registrations.push_back({listener, callback, name, object});
    return 0;
}

KZStatus KZNotificationCenterRemoveWeakListener(KZTypeRef center, void* listener, const char* name,
                                                KZTypeRef object) {
    auto* c = dynamic_cast<NotificationCenter*>(center);
    if (!c) return kKZParamErr;
    std::lock_guard guard(c->lock);
    std::erase_if(c->registrations, [&](const NotificationCenter::Registration& r) {
        return r.listener == listener && (!name || r.name == name) && (!object || r.object == object);
    });
    return 0;
}

KZStatus KZNotificationCenterPostNotification(KZTypeRef center, const char* name, KZTypeRef object,
                                              KZTypeRef payload) {
    auto* c = dynamic_cast<NotificationCenter*>(center);
    if (!c || !name) return kKZParamErr;
    std::vector<NotificationCenter::Registration> matching;
    {
        std::lock_guard guard(c->lock);
        for (const auto& r : c->registrations) {
            if (r.name == name && (!r.object || r.object == object)) matching.push_back(r);
        }
    }
    // Object and payload stay alive through every callback of this post.
    KZRef<> keepObject = KZRef<>::retain(object);
    KZRef<> keepPayload = KZRef<>::retain(payload);
    for (const auto& r : matching) {
        // A listener removed by an earlier callback of this post is not called.
        bool still = false;
        {
            std::lock_guard guard(c->lock);
            still = std::any_of(c->registrations.begin(), c->registrations.end(), [&](const auto& x) {
                return x.listener == r.listener && x.callback == r.callback && x.name == r.name && x.object == r.object;
            });
        }
        if (still) r.callback(center, r.listener, name, object, payload);
    }
    return 0;
}

// Error logger.
namespace {
std::mutex& errorLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<std::pair<KZStatus, std::string>>& errorEntries() {
    static auto* v = new std::vector<std::pair<KZStatus, std::string>>;
    return *v;
}
}  // namespace

void KZErrorLog(KZStatus status, const char* function) {
    std::lock_guard guard(errorLock());
    errorEntries().emplace_back(status, function ? function : "");
}

// Property objects: endpoints and endpoint streams keep their properties in a
// map of owned references.
namespace {

struct PropertyState {
    std::mutex lock;
    std::map<std::string, KZTypeRef, std::less<>> properties;
    std::string failingProperty;
    KZStatus failingStatus = 0;

    ~PropertyState() {
        for (auto& [key, value] : properties) KZRelease(value);
    }
    void set(const std::string& key, KZTypeRef value) {
        std::lock_guard guard(lock);
        KZRetain(value);
        auto found = properties.find(key);
        if (found != properties.end()) {
            KZRelease(found->second);
            if (value) {
                found->second = value;
            } else {
                properties.erase(found);
            }
        } else if (value) {
            properties.emplace(key, value);
        }
    }
    KZStatus copy(const char* key, KZTypeRef* out) {
        std::lock_guard guard(lock);
        if (!failingProperty.empty() && failingProperty == key) return failingStatus;
        auto found = properties.find(std::string_view(key));
        if (found == properties.end()) return kKZNoValueErr;
        *out = KZRetain(found->second);
        return 0;
    }
};

struct EndpointStorage {
    PropertyState* properties;
    std::vector<KZTypeRef>* streams;  // owned
};

struct EndpointStreamStorage {
    PropertyState* properties;
    KZCarStreamRecord* record;
    KZStatus resumeStatus;
    KZStatus suspendStatus;
    KZTypeRef provider;  // borrowed from the properties
};

void endpointFinalize(KZTypeRef object) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStorage>(object);
    if (s->streams) {
        for (KZTypeRef stream : *s->streams) KZRelease(stream);
    }
    delete s->streams;
    delete s->properties;
}

KZStatus endpointCopyProperty(KZTypeRef object, const char* key, KZAllocatorRef, KZTypeRef* out) {
    return KZDerivedObjectGetStorageAs<EndpointStorage>(object)->properties->copy(key, out);
}

KZStatus endpointSetProperty(KZTypeRef object, const char* key, KZTypeRef value) {
    KZDerivedObjectGetStorageAs<EndpointStorage>(object)->properties->set(key, value);
    return 0;
}

const KZBaseClass kEndpointBase{2, sizeof(EndpointStorage), nullptr, nullptr, &endpointFinalize, nullptr,
                                &endpointCopyProperty, &endpointSetProperty, nullptr, nullptr};
const KZClassTableHeader kEndpointTable{&kEndpointBase};

void streamFinalize(KZTypeRef object) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object);
    delete s->properties;
    delete s->record;
}

KZStatus streamCopyProperty(KZTypeRef object, const char* key, KZAllocatorRef, KZTypeRef* out) {
    return KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object)->properties->copy(key, out);
}

std::mutex& recordLock() {
    static auto* m = new std::mutex;
    return *m;
}

KZStatus streamSetProperty(KZTypeRef object, const char* key, KZTypeRef value) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object);
    s->properties->set(key, value);
    std::lock_guard guard(recordLock());
    s->record->propertyWrites.emplace_back(key);
    return 0;
}

void providerMarkResumed(KZTypeRef provider, bool resumed);

KZStatus streamResume(KZTypeRef object, uint32_t, int32_t) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object);
    {
        std::lock_guard guard(recordLock());
        s->record->resumeCount++;
    }
    if (s->resumeStatus == 0) providerMarkResumed(s->provider, true);
    return s->resumeStatus;
}

KZStatus streamSuspendSync(KZTypeRef object, uint32_t, int32_t timeout) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object);
    {
        std::lock_guard guard(recordLock());
        if (timeout >= 0) {
            s->record->suspendSyncCount++;
        } else {
            s->record->asyncSuspendCount++;
        }
    }
    providerMarkResumed(s->provider, false);
    return timeout >= 0 ? s->suspendStatus : 0;
}

KZStatus streamFlush(KZTypeRef object, uint32_t, KZTypeRef options) {
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(object);
    std::lock_guard guard(recordLock());
    s->record->flushCount++;
    const KQValue* v = KZValueGet(options);
    s->record->lastFlushOptions = v ? *v : KQValue();
    return 0;
}

const KZBaseClass kStreamBase{2, sizeof(EndpointStreamStorage), nullptr, nullptr, &streamFinalize, nullptr,
                              &streamCopyProperty, &streamSetProperty, nullptr, nullptr};
const KZEndpointStreamClass kStreamClass{1, &streamResume, &streamSuspendSync, &streamFlush};
const KZEndpointStreamClassTable kStreamTable{{&kStreamBase}, &kStreamClass};

const KZEndpointStreamClass* streamClass(KZTypeRef stream) {
    const auto* t = KZDerivedObjectGetTable<KZEndpointStreamClassTable>(stream);
    return t ? t->stream : nullptr;
}

// The endpoint manager.
class EndpointManager final : public KZObject {
public:
    const char* typeName() const override { return "KZEndpointManagerDashlo"; }
    std::mutex lock;
    std::vector<KZTypeRef> endpoints;  // owned
    KZStatus lookupStatus = 0;
};

EndpointManager* manager() {
    static auto* m = new EndpointManager;
    return m;
}

}  // namespace

KZStatus ZanthEndpointStreamResumeSync(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds) {
    if (!stream) return kKZParamErr;
    const KZEndpointStreamClass* c = streamClass(stream);
    if (!c || !c->resume) return kKZUnimplementedErr;
    return c->resume(stream, flags, timeoutMilliseconds);
}

KZStatus ZanthEndpointStreamSuspendSync(KZTypeRef stream, uint32_t flags, int32_t timeoutMilliseconds) {
    if (!stream) return kKZParamErr;
    const KZEndpointStreamClass* c = streamClass(stream);
    if (!c || !c->suspend) return kKZUnimplementedErr;
    return c->suspend(stream, flags, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
}

KZStatus ZanthEndpointStreamSuspend(KZTypeRef stream, uint32_t flags) {
    if (!stream) return kKZParamErr;
    const KZEndpointStreamClass* c = streamClass(stream);
    if (!c || !c->suspend) return kKZUnimplementedErr;
    // A negative time-out marks the asynchronous form; its answer is not waited for.
    c->suspend(stream, flags, -1);
    return 0;
}

KZStatus ZanthEndpointStreamFlush(KZTypeRef stream, uint32_t flags, KZTypeRef options) {
    if (!stream) return kKZParamErr;
    const KZEndpointStreamClass* c = streamClass(stream);
    if (!c || !c->flush) return kKZUnimplementedErr;
    return c->flush(stream, flags, options);
}

KZStatus KZGetEndpointManagerDashlo(KZTypeRef* out) {
    if (!out) return kKZParamErr;
    EndpointManager* m = manager();
    {
        std::lock_guard guard(m->lock);
        if (m->lookupStatus != 0) return m->lookupStatus;
    }
    *out = m;
    return 0;
}

std::vector<KZTypeRef> KZEndpointManagerCopyEndpoints(KZTypeRef object) {
    auto* m = dynamic_cast<EndpointManager*>(object);
    if (!m) return {};
    std::lock_guard guard(m->lock);
    return m->endpoints;
}

std::vector<KZTypeRef> KZEndpointCopyStreams(KZTypeRef endpoint) {
    if (KZDerivedObjectGetClassTable(endpoint) != &kEndpointTable) return {};
    std::lock_guard guard(manager()->lock);
    return *KZDerivedObjectGetStorageAs<EndpointStorage>(endpoint)->streams;
}

// Formats, format infos and the provider.
namespace {

class FormatInfo final : public KZObject {
public:
    FormatInfo(const KZCarFormatEntry& entry) : entry_(entry) {}
    const char* typeName() const override { return "KZDashloAudioFormatInfo"; }
    std::string description() const override {
        return "<FormatInfo HAL: " + KZStreamBasicDescriptionText(entry_.hal.format) +
               "; endpoint: " + KZStreamBasicDescriptionText(entry_.endpoint) + ">";
    }
    const KZCarFormatEntry& entry() const { return entry_; }

private:
    KZCarFormatEntry entry_;
};

class Formats final : public KZObject {
public:
    const char* typeName() const override { return "KZDashloAudioFormats"; }
    ~Formats() override {
        for (auto& [key, list] : lists) {
            for (KZTypeRef info : list.infos) KZRelease(info);
        }
    }
    struct List {
        std::vector<KZRangedStreamDescription> hal;
        std::vector<KZTypeRef> infos;
    };
    std::map<std::pair<uint32_t, uint32_t>, List> lists;
};

class Provider final : public KZObject {
public:
    explicit Provider(const KZProviderConfig& c) : config(c) {}
    const char* typeName() const override { return "KZAudioZeroTimeStampProvider"; }
    std::mutex lock;
    KZProviderConfig config;
    KZAudioTimeStamp stamp{};
    bool resumed = false;
    uint64_t resumedAt = 0;
};

}  // namespace

namespace {
void providerMarkResumed(KZTypeRef object, bool resumed) {
    auto* p = dynamic_cast<Provider*>(object);
    if (!p) return;
    std::lock_guard guard(p->lock);
    if (resumed && !p->resumed) p->resumedAt = KQHostClock::ticks();
    p->resumed = resumed;
}
}  // namespace

KZStatus KZDashloAudioFormatsGetHALDescriptions(KZTypeRef object, uint32_t streamType, uint32_t audioType,
                                                const KZRangedStreamDescription** descriptions, int64_t* count) {
    auto* f = dynamic_cast<Formats*>(object);
    if (!f || !descriptions || !count) return kKZParamErr;
    auto found = f->lists.find({streamType, audioType});
    if (found == f->lists.end()) {
        *descriptions = nullptr;
        *count = 0;
        return 0;
    }
    *descriptions = found->second.hal.data();
    *count = int64_t(found->second.hal.size());
    return 0;
}

KZStatus KZDashloAudioFormatsCopyFormatInfoForHALDescription(KZTypeRef object, uint32_t streamType,
                                                             uint32_t audioType,
                                                             const KZStreamBasicDescription* description,
                                                             KZTypeRef* formatInfo) {
    auto* f = dynamic_cast<Formats*>(object);
    if (!f || !description || !formatInfo) return kKZParamErr;
    auto found = f->lists.find({streamType, audioType});
    if (found == f->lists.end()) return kKZHALUnsupportedOperationError;
    for (size_t i = 0; i < found->second.hal.size(); ++i) {
        if (KZStreamBasicDescriptionEqual(found->second.hal[i].format, *description)) {
            *formatInfo = KZRetain(found->second.infos[i]);
            return 0;
        }
    }
    return kKZHALUnsupportedOperationError;
}

KZStreamBasicDescription KZDashloAudioFormatInfoGetDescription(KZTypeRef info) {
    auto* i = dynamic_cast<FormatInfo*>(info);
    return i ? i->entry().endpoint : KZStreamBasicDescription{};
}

KZStreamBasicDescription KZDashloAudioFormatInfoGetHALDescription(KZTypeRef info) {
    auto* i = dynamic_cast<FormatInfo*>(info);
    return i ? i->entry().hal.format : KZStreamBasicDescription{};
}

const KZDashloAudioLatencyInfo* KZDashloAudioFormatInfoGetLatencyInfo(KZTypeRef info) {
    auto* i = dynamic_cast<FormatInfo*>(info);
    return i && i->entry().latency ? &*i->entry().latency : nullptr;
}

KZStatus KZAudioZeroTimeStampProviderGetZeroTimeStamp(KZTypeRef object, KZAudioTimeStamp* stamp) {
    auto* p = dynamic_cast<Provider*>(object);
    if (!p || !stamp) return kKZParamErr;
    std::lock_guard guard(p->lock);
    if (p->config.followsHostClockAtRate > 0) {
        *stamp = KZAudioTimeStamp{};
        if (p->resumed) {
            const uint64_t now = KQHostClock::ticks();
            stamp->hostTime = now;
            stamp->sampleTime =
                double(now - p->resumedAt) / KQHostClock::ticksPerSecond() * p->config.followsHostClockAtRate;
            stamp->rateScalar = 1;
            stamp->flags = kKZTimeStampSampleTimeValid | kKZTimeStampHostTimeValid;
        }
        return 0;
    }
    *stamp = p->stamp;
    return 0;
}

int KZAudioZeroTimeStampProviderGetHighAccuracySupport(KZTypeRef object) {
    auto* p = dynamic_cast<Provider*>(object);
    if (!p) return 0;
    std::lock_guard guard(p->lock);
    return p->config.highAccuracy ? 1 : 0;
}

double KZAudioZeroTimeStampProviderGetUpdateInterval(KZTypeRef object) {
    auto* p = dynamic_cast<Provider*>(object);
    if (!p) return 0;
    std::lock_guard guard(p->lock);
    return p->config.updateInterval;
}

bool KZAudioZeroTimeStampProviderIsStable(KZTypeRef object) {
    auto* p = dynamic_cast<Provider*>(object);
    if (!p) return false;
    std::lock_guard guard(p->lock);
    return p->config.stable;
}

// Sources and sinks.
namespace {

struct AudioObjectStorage {
    KZStreamBasicDescription format;
    bool stopped;
};

KZStatus sourceWrite(KZTypeRef source, const void* buffer, size_t bytes, uint32_t, uint32_t frames,
                     const KZIOCycleInfo*) {
    auto* s = KZDerivedObjectGetStorageAs<AudioObjectStorage>(source);
    if (s->stopped) return kKZHALNotRunningError;
    return KZCarLinkAudio::write(buffer, bytes, frames);
}

KZStatus sinkRead(KZTypeRef sink, const KZIOCycleInfo*, void* buffer, size_t* bytes, uint32_t, uint32_t* frames) {
    auto* s = KZDerivedObjectGetStorageAs<AudioObjectStorage>(sink);
    if (s->stopped || !bytes || !frames) return kKZHALNotRunningError;
    uint32_t got = *frames;
    const KZStatus status = KZCarLinkAudio::read(buffer, *bytes, &got);
    if (status != 0) return status;
    const size_t gotBytes = size_t(got) * s->format.bytesPerFrame;
    // A short input ends in silence.
    if (gotBytes < *bytes) std::fill(static_cast<uint8_t*>(buffer) + gotBytes, static_cast<uint8_t*>(buffer) + *bytes, 0);
    return 0;
}

KZStatus audioObjectStop(KZTypeRef object) {
    KZDerivedObjectGetStorageAs<AudioObjectStorage>(object)->stopped = true;
    return 0;
}

const KZBaseClass kAudioObjectBase{2, sizeof(AudioObjectStorage), nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr};
const KZAudioSourceClass kSourceClass{2, &sourceWrite, &audioObjectStop};
const KZAudioSourceClassTable kSourceTable{{&kAudioObjectBase}, &kSourceClass};
const KZAudioSinkClass kSinkClass{2, &sinkRead, &audioObjectStop};
const KZAudioSinkClassTable kSinkTable{{&kAudioObjectBase}, &kSinkClass};

KZStatus createAudioObject(const void* table, const KZStreamBasicDescription* format, KZTypeRef* out,
                           KZStatus (*open)(const KZStreamBasicDescription&)) {
    if (!format || !out) return kKZParamErr;
    const KZStatus opened = open(*format);
    if (opened != 0) return opened;
    KZTypeRef object = nullptr;
    const KZStatus status = KZDerivedObjectCreate(nullptr, table, KZFourCC("aobj"), &object);
    if (status != 0) return status;
    KZDerivedObjectGetStorageAs<AudioObjectStorage>(object)->format = *format;
    *out = object;
    return 0;
}

}  // namespace

KZStatus KZAudioSourceDashloCreate(KZAllocatorRef, const KZStreamBasicDescription* format, KZTypeRef* out) {
    return createAudioObject(&kSourceTable, format, out, &KZCarLinkAudio::openOutput);
}

KZStatus KZAudioSinkJitterBufferCreate(KZAllocatorRef, const KZStreamBasicDescription* format, KZTypeRef* out) {
    return createAudioObject(&kSinkTable, format, out, &KZCarLinkAudio::openInput);
}

KZTypeRef KZTimeCopyAsDictionary(int64_t value, int32_t timeScale) {
    KQDictionary d;
    d.set("value", KQValue(value));
    d.set("timescale", KQValue(int64_t(timeScale)));
    d.set("flags", KQValue(int64_t(1)));
    d.set("epoch", KQValue(int64_t(0)));
    return KZDictionaryCreate(std::move(d));
}

// Scripting.
void KZCarLink::reset() {
    EndpointManager* m = manager();
    std::vector<KZTypeRef> endpoints;
    {
        std::lock_guard guard(m->lock);
        endpoints.swap(m->endpoints);
        m->lookupStatus = 0;
    }
    for (KZTypeRef e : endpoints) KZRelease(e);
    std::lock_guard guard(errorLock());
    errorEntries().clear();
}

void KZCarLink::setManagerLookupStatus(KZStatus status) {
    std::lock_guard guard(manager()->lock);
    manager()->lookupStatus = status;
}

KZTypeRef KZCarLink::formatsCreate(const std::vector<KZCarFormatEntry>& entries) {
    auto* f = new Formats;
    for (const KZCarFormatEntry& e : entries) {
        auto& list = f->lists[{e.streamType, e.audioType}];
        list.hal.push_back(e.hal);
        list.infos.push_back(new FormatInfo(e));
    }
    return f;
}

KZTypeRef KZCarLink::providerCreate(const KZProviderConfig& config) { return new Provider(config); }

void KZCarLink::setProviderStamp(KZTypeRef provider, const KZAudioTimeStamp& stamp) {
    auto* p = dynamic_cast<Provider*>(provider);
    if (!p) return;
    std::lock_guard guard(p->lock);
    p->stamp = stamp;
}

void KZCarLink::setProviderStable(KZTypeRef provider, bool stable) {
    auto* p = dynamic_cast<Provider*>(provider);
    if (!p) return;
    std::lock_guard guard(p->lock);
    p->config.stable = stable;
}

KZTypeRef KZCarLink::addEndpoint(const KZCarEndpointConfig& config) {
    KZTypeRef endpoint = nullptr;
    KZDerivedObjectCreate(nullptr, &kEndpointTable, KZFourCC("endp"), &endpoint);
    auto* s = KZDerivedObjectGetStorageAs<EndpointStorage>(endpoint);
    s->properties = new PropertyState;
    s->streams = new std::vector<KZTypeRef>;
    KZRef<> name = KZRef<>::adopt(config.name.empty() ? nullptr : KZStringCreate(config.name));
    s->properties->set(kZanthEndpointProperty_Name, name.get());
    KZRef<> transport = KZRef<>::adopt(KZStringCreate(config.transport));
    s->properties->set(kZanthEndpointProperty_TransportType, transport.get());
    KZRef<> activated = KZRef<>::adopt(KZNumberCreateInt64(config.activated ? 1 : 0));
    s->properties->set(kZanthEndpointProperty_IsActivated, activated.get());
    std::lock_guard guard(manager()->lock);
    manager()->endpoints.push_back(endpoint);
    return endpoint;
}

KZTypeRef KZCarLink::addStream(KZTypeRef endpoint, const KZCarStreamConfig& config, KZTypeRef formats,
                               KZTypeRef provider) {
    if (KZDerivedObjectGetClassTable(endpoint) != &kEndpointTable) return nullptr;
    KZTypeRef stream = nullptr;
    KZDerivedObjectCreate(nullptr, &kStreamTable, KZFourCC("estr"), &stream);
    auto* s = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(stream);
    s->properties = new PropertyState;
    s->record = new KZCarStreamRecord;
    s->resumeStatus = config.resumeStatus;
    s->suspendStatus = config.suspendStatus;
    s->provider = provider;
    s->properties->failingProperty = config.failingProperty;
    s->properties->failingStatus = config.failingPropertyStatus;
    auto setText = [&](const char* key, const std::string& text) {
        KZRef<> v = KZRef<>::adopt(KZStringCreate(text));
        s->properties->set(key, v.get());
    };
    auto setNumber = [&](const char* key, int64_t n) {
        KZRef<> v = KZRef<>::adopt(KZNumberCreateInt64(n));
        s->properties->set(key, v.get());
    };
    setText(kZanthEndpointStreamProperty_Type, config.type);
    setText(kZanthEndpointStreamProperty_SubType, config.subType);
    setText(kZanthEndpointStreamProperty_ID, config.identifier);
    setNumber(kZanthEndpointStreamProperty_SupportsFlush, config.supportsFlush ? 1 : 0);
    setNumber(kZanthEndpointStreamProperty_SupportsVocoderInfo, config.supportsVocoderInfo ? 1 : 0);
    s->properties->set(kKZEndpointStreamDashloAudioProperty_DashloAudioFormats, formats);
    s->properties->set(kKZEndpointStreamDashloAudioProperty_AudioZeroTimeStampProvider, provider);
    std::lock_guard guard(manager()->lock);
    KZDerivedObjectGetStorageAs<EndpointStorage>(endpoint)->streams->push_back(stream);
    return stream;
}

void KZCarLink::setResumeStatus(KZTypeRef stream, KZStatus status) {
    if (KZDerivedObjectGetClassTable(stream) == &kStreamTable)
        KZDerivedObjectGetStorageAs<EndpointStreamStorage>(stream)->resumeStatus = status;
}

void KZCarLink::setSuspendStatus(KZTypeRef stream, KZStatus status) {
    if (KZDerivedObjectGetClassTable(stream) == &kStreamTable)
        KZDerivedObjectGetStorageAs<EndpointStreamStorage>(stream)->suspendStatus = status;
}

void KZCarLink::dissociate(KZTypeRef stream) {
    KZNotificationCenterPostNotification(KZNotificationCenterGetLocalCenter(),
                                         kZanthEndpointStreamNotification_Dissociated, stream, nullptr);
}

KZCarStreamRecord KZCarLink::record(KZTypeRef stream) {
    if (KZDerivedObjectGetClassTable(stream) != &kStreamTable) return {};
    std::lock_guard guard(recordLock());
    return *KZDerivedObjectGetStorageAs<EndpointStreamStorage>(stream)->record;
}

KZTypeRef KZCarLink::streamProperty(KZTypeRef stream, const char* key) {
    if (KZDerivedObjectGetClassTable(stream) != &kStreamTable) return nullptr;
    auto* p = KZDerivedObjectGetStorageAs<EndpointStreamStorage>(stream)->properties;
    std::lock_guard guard(p->lock);
    auto found = p->properties.find(std::string_view(key));
    return found == p->properties.end() ? nullptr : found->second;
}

std::vector<std::pair<KZStatus, std::string>> KZCarLink::errorLog() {
    std::lock_guard guard(errorLock());
    return errorEntries();
}

std::vector<KZCarFormatEntry> KZCarLinkStandardFormats() {
    std::vector<KZCarFormatEntry> entries;
    for (uint32_t streamType : {KZFourCC("stmn"), KZFourCC("stal")}) {
        const KZStreamBasicDescription stereo = KZStreamBasicDescriptionLinearPCM16(48000, 2);
        const KZStreamBasicDescription mono = KZStreamBasicDescriptionLinearPCM16(48000, 1);
        const KZStreamBasicDescription mono16k = KZStreamBasicDescriptionLinearPCM16(16000, 1);
        entries.push_back({streamType, KZFourCC("atme"), {stereo, 48000, 48000}, stereo, KZDashloAudioLatencyInfo{20, 960, 960}});
        entries.push_back({streamType, KZFourCC("atdf"), {mono, 48000, 48000}, mono, KZDashloAudioLatencyInfo{20, 960, 960}});
        entries.push_back({streamType, KZFourCC("atte"), {mono16k, 16000, 16000}, mono16k, KZDashloAudioLatencyInfo{10, 160, 160}});
    }
    return entries;
}

// Stream descriptions.
std::string KZStreamBasicDescriptionText(const KZStreamBasicDescription& d) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.0f Hz %s flags 0x%X %u bytes/packet %u frames/packet %u bytes/frame %u channels %u bits",
                  d.sampleRate, KZFourCCString(d.formatID).c_str(), d.formatFlags, d.bytesPerPacket,
                  d.framesPerPacket, d.bytesPerFrame, d.channelsPerFrame, d.bitsPerChannel);
    return text;
}

KZStreamBasicDescription KZStreamBasicDescriptionLinearPCM16(double sampleRate, uint32_t channels) {
    // Flags: signed integer, packed.
    return KZStreamBasicDescription{sampleRate, KZFourCC("lpcm"), 0xC, 2 * channels, 1, 2 * channels, channels, 16, 0};
}
