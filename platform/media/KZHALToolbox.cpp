/*
 * Routes the audio server's calls, each naming an object by number, to the class operations of the
 * devices and streams behind those numbers. One plug-in object is current at a time; initializing
 * the driver asks that object's callbacks for the endpoint manager and then for a device per
 * endpoint stream. Later calls take a strong reference to the current plug-in, look the ID up in
 * its mapper and go through the found object's class table. Configuration-change records travel as
 * plain heap objects that are counted while alive. The plug-in object must be created before the
 * driver is initialized, since initialization fails without one.
 */
#include "platform/media/KZHALToolbox.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/media/KZDashlo.h"

uint32_t ZanthHALAudioDeviceGetClassID() { return KZFourCC("adev"); }
uint32_t ZanthHALAudioStreamGetClassID() { return KZFourCC("astr"); }

// Object mapper.
namespace {

// Holds bare pointers without retaining them, so whoever adds an object must remove its mapping
// before the object dies. The lock covers both the map and the counter.
class ObjectMapper final : public KZObject {
public:
    const char* typeName() const override { return "KZHALObjectMapper"; }
    std::mutex lock;
    std::map<uint32_t, KZTypeRef> objects;
    // Starts just past the plug-in object's own ID, so that ID is not in the map and looking it up
    // finds nothing. The counter only goes up: after 2 and 3 are handed out and 2 is removed, the
    // next object gets 4, so a stale ID does not soon reach a different object.
    uint32_t nextID = kKZHALPluginObjectID + 1;
};

// Yields null for an object of another kind, which the mapper functions turn into an error, a null
// or a zero.
ObjectMapper* mapperOf(KZHALObjectMapperRef mapper) { return dynamic_cast<ObjectMapper*>(mapper); }

std::atomic<int> liveRecords{0};

}  // namespace

KZStatus ZanthHALAudioObjectMapperCreate(KZAllocatorRef, KZHALObjectMapperRef* out) {
    if (!out) return kKZParamErr;
    *out = new ObjectMapper;
    return 0;
}

// Does not check for duplicates: adding the same object twice gives it two IDs, and each needs its
// own removal.
KZStatus ZanthHALAudioObjectMapperAddMapping(KZHALObjectMapperRef mapper, KZTypeRef object, uint32_t* objectID) {
    ObjectMapper* m = mapperOf(mapper);
    if (!m || !object || !objectID) return kKZParamErr;
    std::lock_guard guard(m->lock);
    const uint32_t id = m->nextID++;
    m->objects.emplace(id, object);
    *objectID = id;
    return 0;
}

KZStatus ZanthHALAudioObjectMapperRemoveMapping(KZHALObjectMapperRef mapper, uint32_t objectID) {
    ObjectMapper* m = mapperOf(mapper);
    if (!m) return kKZParamErr;
    std::lock_guard guard(m->lock);
    // erase returns the number of entries removed, so an unknown or already removed ID gives the
    // error.
    return m->objects.erase(objectID) ? 0 : kKZHALBadDeviceError;
}

// The lock protects the lookup only. The pointer comes back without a reference, so something else
// must keep the object alive while the caller uses it.
KZTypeRef ZanthHALAudioObjectMapperGetObject(KZHALObjectMapperRef mapper, uint32_t objectID) {
    ObjectMapper* m = mapperOf(mapper);
    if (!m) return nullptr;
    std::lock_guard guard(m->lock);
    auto found = m->objects.find(objectID);
    return found == m->objects.end() ? nullptr : found->second;
}

size_t ZanthHALAudioObjectMapperCount(KZHALObjectMapperRef mapper) {
    ObjectMapper* m = mapperOf(mapper);
    if (!m) return 0;
    std::lock_guard guard(m->lock);
    return m->objects.size();
}

// Configuration-change records.
KZStatus ZanthHALAudioConfigChangeCreateRecord(uint32_t objectID, const KZPropertyAddress* address, const void* payload,
                                               uint32_t payloadSize, KZHALConfigChangeRecord** out) {
    // A null payload is accepted only with size 0. The size is checked against the record's inline
    // array, so 40 bytes fit and 41 are refused before anything is allocated.
    if (!address || !out || payloadSize > sizeof(KZHALConfigChangeRecord::payload) || (payloadSize && !payload))
        return kKZParamErr;
    // The braces zero the whole record, so payload bytes beyond payloadSize read as 0.
    auto* record = new KZHALConfigChangeRecord{};
    record->objectID = objectID;
    record->address = *address;
    record->payloadSize = payloadSize;
    if (payloadSize) std::memcpy(record->payload, payload, payloadSize);
    liveRecords.fetch_add(1);
    *out = record;
    return 0;
}

KZStatus ZanthHALAudioConfigChangeSendRequest(const KZHALHost* host, uint32_t deviceID, uint64_t action,
                                              KZHALConfigChangeRecord* record) {
    // On this error the host was not called, so the record still belongs to the caller. Past this
    // check it is the host's, and only the host's status comes back.
    if (!host || !host->requestConfigurationChange || !record) return kKZParamErr;
    return host->requestConfigurationChange(host, deviceID, action, record);
}

// Accepts null, which the driver's perform and abort calls rely on once a device has taken the
// record.
void ZanthHALAudioConfigChangeDisposeRecord(KZHALConfigChangeRecord* record) {
    if (!record) return;
    liveRecords.fetch_sub(1);
    delete record;
}

int ZanthHALAudioConfigChangeLiveRecords() { return liveRecords.load(); }

KZStatus ZanthHALAudioPropertySendChanges(const KZHALHost* host, uint32_t objectID, uint32_t count,
                                          const KZPropertyAddress* addresses) {
    if (!host || !host->propertiesChanged) return kKZParamErr;
    return host->propertiesChanged(host, objectID, count, addresses);
}

// The endpoint-centric plug-in object and the generic driver.
namespace {

// Owns one reference to the mapper, to the manager and to each device in either list. Its lock
// guards the lists, the manager and the host; the mapper and the callbacks are set once at
// construction.
class PluginObject final : public KZObject {
public:
    PluginObject(KZHALObjectMapperRef m, KZHALEndpointManagerCallback mc, KZHALDeviceCreationCallback dc)
        : mapper(KZRetain(m)), managerCallback(mc), deviceCallback(dc) {}
    // The mapper goes last, so it is still held while the devices are released.
    ~PluginObject() override {
        for (auto& d : devices) KZRelease(d.device);
        for (KZTypeRef d : removed) KZRelease(d);
        KZRelease(manager);
        KZRelease(mapper);
    }
    const char* typeName() const override { return "KZHALEndpointCentricPlugin"; }

    struct Published {
        KZTypeRef device;
        // Read once when the device is published, so listing the IDs needs no call into a device
        // while the lock is held.
        uint32_t objectID;
    };
    std::mutex lock;
    KZHALObjectMapperRef mapper;
    KZHALEndpointManagerCallback managerCallback;
    KZHALDeviceCreationCallback deviceCallback;
    KZTypeRef manager = nullptr;
    const KZHALHost* host = nullptr;
    std::vector<Published> devices;
    // Devices removed by an unplug, released at the next device listing or
    // teardown: the device is still inside its own unplug handling.
    std::vector<KZTypeRef> removed;

    // Takes the list over under the lock and releases outside it. A release can run a device's
    // finalizer, and the lock is not recursive, so code reached from there that needed it would
    // deadlock.
    void releaseRemoved() {
        std::vector<KZTypeRef> gone;
        {
            std::lock_guard guard(lock);
            gone.swap(removed);
        }
        for (KZTypeRef d : gone) KZRelease(d);
    }
};

// Allocated once and not destroyed, so it stays usable for calls arriving while static objects are
// being torn down at process exit.
std::mutex& pluginLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Returns the slot itself, so callers can replace its content. Read or write it only with
// pluginLock held; a non-null slot owns one reference.
PluginObject*& currentPlugin() {
    static PluginObject* p = nullptr;
    return p;
}

// A strong reference to the current plug-in object for one driver call.
KZRef<PluginObject> plugin() {
    // The retain happens under the lock, so a teardown on another thread cannot drop the slot's
    // reference between reading the pointer and retaining it.
    std::lock_guard guard(pluginLock());
    return KZRef<PluginObject>::retain(currentPlugin());
}

KZTypeRef objectFor(PluginObject* p, uint32_t objectID) {
    return p ? ZanthHALAudioObjectMapperGetObject(p->mapper, objectID) : nullptr;
}

const KZAudioObjectClass* objectClass(KZTypeRef object) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(object);
    return t ? t->object : nullptr;
}
const KZAudioDeviceClass* deviceClass(KZTypeRef object) {
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(object);
    return t ? t->device : nullptr;
}

// Runs on the poster's thread, possibly inside the device's own code. The device's reference moves
// from one list to the other without a release, and a device this plug-in does not publish is
// ignored.
void unpluggedCallback(KZTypeRef, void* listener, const char*, KZTypeRef device, KZTypeRef) {
    auto* p = static_cast<PluginObject*>(listener);
    std::lock_guard guard(p->lock);
    auto found = std::find_if(p->devices.begin(), p->devices.end(), [&](const auto& d) { return d.device == device; });
    if (found == p->devices.end()) return;
    p->removed.push_back(found->device);
    p->devices.erase(found);
}

KZStatus driverInitialize(const void*, const KZHALHost* host) {
    KZRef<PluginObject> p = plugin();
    if (!p) return kKZHALBadDeviceError;
    KZTypeRef manager = nullptr;
    const KZStatus status = p->managerCallback(nullptr, &manager);
    // Nothing has changed yet at this point: no manager is stored and no listener is registered.
    if (status != 0) return status;
    {
        std::lock_guard guard(p->lock);
        // Drops the manager of an earlier initialization before taking over the reference the
        // callback handed out.
        KZRelease(p->manager);
        p->manager = manager;
        p->host = host;
    }
    KZNotificationCenterAddWeakListener(KZNotificationCenterGetLocalCenter(), p.get(), &unpluggedCallback,
                                        kZanthHALAudioDeviceNotification_Unplugged, nullptr);
    for (KZTypeRef endpoint : KZEndpointManagerCopyEndpoints(manager)) {
        // An endpoint without this property reads as 0 and is skipped like one that is not
        // activated.
        if (KZObjectGetInt64Property(endpoint, kZanthEndpointProperty_IsActivated) == 0) continue;
        for (KZTypeRef stream : KZEndpointCopyStreams(endpoint)) {
            KZTypeRef device = nullptr;
            // Called without the plug-in's lock, because the callback may run arbitrary device
            // code. A stream whose device cannot be built is passed over and the rest are still
            // tried, so initialization can succeed with no devices at all.
            if (p->deviceCallback(nullptr, p->mapper, host, endpoint, stream, &device) != 0 || !device) continue;
            const KZAudioObjectClass* c = objectClass(device);
            const uint32_t id = c && c->getObjectID ? c->getObjectID(device) : 0;
            std::lock_guard guard(p->lock);
            // The list takes over the reference received from the callback.
            p->devices.push_back({device, id});
        }
    }
    return 0;
}

// Returns how many devices are published, not how many IDs were written: with three devices and a
// capacity of 2 it writes two IDs and returns 3. A null array just asks for the count.
uint32_t driverCopyDeviceIDs(const void*, uint32_t* ids, uint32_t capacity) {
    KZRef<PluginObject> p = plugin();
    if (!p) return 0;
    // Must come before the lock below, since it takes the same non-recursive lock itself.
    p->releaseRemoved();
    std::lock_guard guard(p->lock);
    uint32_t n = 0;
    for (const auto& d : p->devices) {
        if (n < capacity && ids) ids[n] = d.objectID;
        ++n;
    }
    return n;
}

// An unknown ID, an object without the operation and a missing plug-in object all answer false.
bool driverHasProperty(const void*, uint32_t id, const KZPropertyAddress* address) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    const KZAudioObjectClass* c = objectClass(o);
    return c && c->hasProperty && c->hasProperty(o, address);
}

bool driverIsPropertySettable(const void*, uint32_t id, const KZPropertyAddress* address) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    const KZAudioObjectClass* c = objectClass(o);
    return c && c->isPropertySettable && c->isPropertySettable(o, address);
}

uint32_t driverGetPropertyDataSize(const void*, uint32_t id, const KZPropertyAddress* address, uint32_t qs,
                                   const void* q) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    const KZAudioObjectClass* c = objectClass(o);
    return c && c->getPropertyDataSize ? c->getPropertyDataSize(o, address, qs, q) : 0;
}

KZStatus driverGetPropertyData(const void*, uint32_t id, const KZPropertyAddress* address, uint32_t qs, const void* q,
                               uint32_t size, uint32_t* outSize, void* data) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    // Tells an ID that maps to nothing apart from an object that is there but has no such
    // operation, which gets the unknown-property error below.
    if (!o) return kKZHALBadDeviceError;
    const KZAudioObjectClass* c = objectClass(o);
    if (!c || !c->getPropertyData) return kKZHALUnknownPropertyError;
    return c->getPropertyData(o, address, qs, q, size, outSize, data);
}

KZStatus driverSetPropertyData(const void*, uint32_t id, const KZPropertyAddress* address, uint32_t qs, const void* q,
                               uint32_t size, const void* data) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    if (!o) return kKZHALBadDeviceError;
    const KZAudioObjectClass* c = objectClass(o);
    if (!c || !c->setPropertyData) return kKZHALUnknownPropertyError;
    return c->setPropertyData(o, address, qs, q, size, data);
}

// Shared path of the device calls. The plug-in reference is held until f returns, so a teardown
// meanwhile does not destroy the plug-in or release the devices in its lists under the running
// call.
template <class F>
KZStatus withDevice(uint32_t id, F&& f) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), id);
    const KZAudioDeviceClass* c = deviceClass(o);
    if (!o || !c) return kKZHALBadDeviceError;
    return f(o, c);
}

KZStatus driverPerform(const void*, uint32_t id, uint64_t action, KZHALConfigChangeRecord* record) {
    const KZStatus status = withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        if (!c->performConfigChange) return kKZHALUnsupportedOperationError;
        KZStatus s = c->performConfigChange(o, action, record);
        // Once its operation has been called the device owns the record, even if that call fails.
        // Clearing the captured variable keeps the disposal below from deleting it a second time;
        // on the paths that return earlier it stays set and is freed there.
        record = nullptr;
        return s;
    });
    // A device that is gone cannot take the record.
    ZanthHALAudioConfigChangeDisposeRecord(record);
    return status;
}

// Follows the same ownership rule as driverPerform: the record goes to the device if it has an
// abort operation and is disposed of here otherwise.
KZStatus driverAbort(const void*, uint32_t id, uint64_t action, KZHALConfigChangeRecord* record) {
    const KZStatus status = withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        if (!c->abortConfigChange) return kKZHALUnsupportedOperationError;
        KZStatus s = c->abortConfigChange(o, action, record);
        record = nullptr;
        return s;
    });
    ZanthHALAudioConfigChangeDisposeRecord(record);
    return status;
}

KZStatus driverStartIO(const void*, uint32_t id) {
    return withDevice(id, [](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->startIO ? c->startIO(o) : kKZHALUnsupportedOperationError;
    });
}

KZStatus driverStopIO(const void*, uint32_t id) {
    return withDevice(id, [](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->stopIO ? c->stopIO(o) : kKZHALUnsupportedOperationError;
    });
}

KZStatus driverGetZeroTimeStamp(const void*, uint32_t id, double* st, uint64_t* ht, uint64_t* seed) {
    return withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->getZeroTimeStamp ? c->getZeroTimeStamp(o, st, ht, seed) : kKZHALUnsupportedOperationError;
    });
}

KZStatus driverWillDo(const void*, uint32_t id, uint32_t op, bool* willDo, bool* inPlace) {
    return withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->willDoIOOperation ? c->willDoIOOperation(o, op, willDo, inPlace) : kKZHALUnsupportedOperationError;
    });
}

KZStatus driverBegin(const void*, uint32_t id, uint32_t op, uint32_t frames, const KZIOCycleInfo* cycle) {
    return withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->beginIOOperation ? c->beginIOOperation(o, op, frames, cycle) : kKZHALUnsupportedOperationError;
    });
}

KZStatus driverEnd(const void*, uint32_t id, uint32_t op, uint32_t frames, const KZIOCycleInfo* cycle) {
    return withDevice(id, [&](KZTypeRef o, const KZAudioDeviceClass* c) {
        return c->endIOOperation ? c->endIOOperation(o, op, frames, cycle) : kKZHALUnsupportedOperationError;
    });
}

// Dispatches on the stream ID alone and leaves the device ID unused, so it looks up the stream's
// class table directly instead of going through withDevice.
KZStatus driverDoIO(const void*, uint32_t, uint32_t streamID, uint32_t op, uint32_t frames, const KZIOCycleInfo* cycle,
                    void* main, void* secondary) {
    KZRef<PluginObject> p = plugin();
    KZTypeRef o = objectFor(p.get(), streamID);
    const KZHALAudioClassTable* t = KZHALAudioGetClassTable(o);
    if (!t || !t->stream || !t->stream->doIOOperation) return kKZHALBadDeviceError;
    return t->stream->doIOOperation(o, op, frames, cycle, main, secondary);
}

void driverTeardown(const void*) {
    PluginObject* p = nullptr;
    {
        std::lock_guard guard(pluginLock());
        // Emptying the slot under the lock makes later driver calls find no plug-in, and a second
        // teardown returns at once. Calls already running hold their own reference.
        std::swap(p, currentPlugin());
    }
    if (!p) return;
    // The centre does not retain its listeners, so the registration has to go before the reference
    // is released. The null name and object match every registration of this plug-in.
    KZNotificationCenterRemoveWeakListener(KZNotificationCenterGetLocalCenter(), p, nullptr, nullptr);
    KZRelease(p);
}

// Filled by position, so the order must match KZHALDriverInterface. Several neighbours, such as
// start and stop or perform and abort, have the same signature, and swapping them would still
// compile.
const KZHALDriverInterface kDriver{&driverInitialize, &driverCopyDeviceIDs, &driverHasProperty,
                                   &driverIsPropertySettable, &driverGetPropertyDataSize, &driverGetPropertyData,
                                   &driverSetPropertyData, &driverPerform, &driverAbort, &driverStartIO,
                                   &driverStopIO, &driverGetZeroTimeStamp, &driverWillDo, &driverBegin,
                                   &driverDoIO, &driverEnd, &driverTeardown};

}  // namespace

const KZHALDriverInterface* ZanthHALPluginDriverGetInterface() { return &kDriver; }

// Only installs the object; the callbacks are first used when the driver is initialized. A plug-in
// that was current before is replaced, its listener removed and the slot's reference to it
// released.
KZStatus ZanthHALAudioCreateEndpointCentricPluginObject(KZAllocatorRef, KZHALObjectMapperRef mapper,
                                                        KZHALEndpointManagerCallback managerCallback,
                                                        KZHALDeviceCreationCallback deviceCallback, KZTypeRef* out) {
    if (!mapperOf(mapper) || !managerCallback || !deviceCallback || !out) return kKZParamErr;
    auto* p = new PluginObject(mapper, managerCallback, deviceCallback);
    PluginObject* previous = nullptr;
    {
        std::lock_guard guard(pluginLock());
        previous = currentPlugin();
        // The slot gets a reference of its own, separate from the one the caller receives, so the
        // caller may release its reference while the driver goes on using the object.
        currentPlugin() = static_cast<PluginObject*>(KZRetain(p));
    }
    if (previous) {
        KZNotificationCenterRemoveWeakListener(KZNotificationCenterGetLocalCenter(), previous, nullptr, nullptr);
        KZRelease(previous);
    }
    *out = p;
    return 0;
}
