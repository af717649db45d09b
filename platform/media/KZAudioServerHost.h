#pragma once

// A stand-in for the audio server: loads an audio-server plug-in bundle
// through the bundle runtime (or takes a factory already in the process),
// calls its factory with the plug-in type, initialises the driver with a host
// of its own that records announcements and configuration-change requests,
// and makes the audio server's calls on chosen threads: property calls,
// configuration-change performs, start and stop of IO, will-do, begin, do and
// end of IO operations, zero time stamps, and the final release.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/KZHALToolbox.h"

// Manifest keys of an audio-server plug-in bundle (kind "audio-server").
inline constexpr const char* KQBundleKindAudioServer = "audio-server";
inline constexpr const char* KZAudioServerFactoryKey = "KZAudioServerFactory";
inline constexpr const char* KZAudioServerPluginTypeKey = "KZAudioServerPluginType";

class KZAudioServerHost {
public:
    // Which thread makes each kind of call. Caller runs it on the calling
    // thread; the others on a worker thread of that name.
    enum class Thread { Caller, Property, Configuration, IO };
    enum class Calls { Property, Configuration, IO, Release };

    // false and a message when the bundle cannot be loaded, names no factory
    // or another plug-in type, or the factory answers null.
    static std::unique_ptr<KZAudioServerHost> loadBundle(const std::string& path, std::string* error);
    static std::unique_ptr<KZAudioServerHost> withFactory(KZAudioServerPluginFactory factory,
                                                          const std::string& pluginType, std::string* error);
    ~KZAudioServerHost();

    void setThread(Calls calls, Thread thread);
    const KZHALDriverInterface* driver() const { return driver_; }
    const void* driverReference() const { return reference_; }

    KZStatus initialize();
    std::vector<uint32_t> deviceIDs();

    bool hasProperty(uint32_t objectID, const KZPropertyAddress& address);
    bool isPropertySettable(uint32_t objectID, const KZPropertyAddress& address);
    uint32_t propertyDataSize(uint32_t objectID, const KZPropertyAddress& address, uint32_t qualifierSize = 0,
                              const void* qualifier = nullptr);
    KZStatus getProperty(uint32_t objectID, const KZPropertyAddress& address, uint32_t bufferSize, uint32_t* dataSize,
                         void* data, uint32_t qualifierSize = 0, const void* qualifier = nullptr);
    template <class T>
    KZStatus getValue(uint32_t objectID, const KZPropertyAddress& address, T* value) {
        uint32_t size = 0;
        return getProperty(objectID, address, sizeof(T), &size, value);
    }
    KZStatus setProperty(uint32_t objectID, const KZPropertyAddress& address, uint32_t dataSize, const void* data);

    struct ConfigRequest {
        uint32_t deviceID;
        uint64_t action;
        KZHALConfigChangeRecord* record;
    };
    struct Announcement {
        uint32_t objectID;
        KZPropertyAddress address;
    };
    std::vector<ConfigRequest> pendingConfigChanges();
    // Performs every pending request in order; the first failure, else 0.
    KZStatus performPendingConfigChanges();
    void abortPendingConfigChanges();
    std::vector<Announcement> announcements();
    void clearAnnouncements();

    KZStatus startIO(uint32_t deviceID);
    KZStatus stopIO(uint32_t deviceID);
    KZStatus zeroTimeStamp(uint32_t deviceID, double* sampleTime, uint64_t* hostTime, uint64_t* seed);
    KZStatus willDoIOOperation(uint32_t deviceID, uint32_t operation, bool* willDo, bool* inPlace);
    KZStatus beginIOOperation(uint32_t deviceID, uint32_t operation, uint32_t frames, const KZIOCycleInfo& cycle);
    KZStatus doIOOperation(uint32_t deviceID, uint32_t streamID, uint32_t operation, uint32_t frames,
                           const KZIOCycleInfo& cycle, void* buffer);
    KZStatus endIOOperation(uint32_t deviceID, uint32_t operation, uint32_t frames, const KZIOCycleInfo& cycle);

    // Tears the driver down (on the release thread); later calls fail.
    void release();

private:
    KZAudioServerHost() = default;
    bool finishLoad(void* reference, std::string* error);
    void run(Calls calls, const std::function<void()>& work);

    class Worker;
    std::unique_ptr<Worker> workers_[3];
    Thread threads_[4] = {Thread::Caller, Thread::Caller, Thread::Caller, Thread::Caller};
    KZHALHost host_{};
    const void* reference_ = nullptr;
    const KZHALDriverInterface* driver_ = nullptr;
    std::mutex lock_;
    std::vector<ConfigRequest> requests_;
    std::vector<Announcement> announcements_;
};
